// Draw tables for the tests of the program's logic: built from lists, and carried as bytes out
// of the children that run on a console.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "draws/draws.h"
#include "unit_support.h"

namespace unit {

// Weeks 1 to 51 from `entries` in week order, the rest 0; week 52 as given.
inline draws::DrawTable TableOf(const std::vector<int>& entries,
                                draws::WeekDraw week52 = draws::WeekDraw{}) {
  draws::DrawTable table{};
  for (size_t i = 0; i < entries.size() && i < 255; ++i) {
    table[static_cast<int>(i / 5) + 1][static_cast<int>(i % 5) + 1] =
        static_cast<draws::DrawNumber>(entries[i]);
  }
  table[52] = week52;
  return table;
}

// The 255 entries of weeks 1 to 51 running through 1 to 90 again and again.
inline std::vector<int> EveryNumberInTurn() {
  std::vector<int> entries;
  for (int i = 0; i < 255; ++i) entries.push_back(i % 90 + 1);
  return entries;
}

template <class Table>
std::string BytesOf(const Table& table) {
  return {reinterpret_cast<const char*>(table.items), sizeof table.items};
}

template <class Table>
Table FromBytes(const std::string& bytes) {
  Table table{};
  if (bytes.size() != sizeof table.items) {
    ADD_FAILURE() << "expected a table of " << sizeof table.items << " bytes, got " << bytes.size();
    return table;
  }
  std::memcpy(table.items, bytes.data(), bytes.size());
  return table;
}

template <class Table>
struct TableRun {
  ConsoleRun run;
  Table table;  // what the work returned, when it returned
};

// Writes `bytes` as the file `name` in a scratch directory and runs `work` there on a console.
template <class Table>
TableRun<Table> RunWithFile(const std::string& name, const std::string& bytes,
                            const std::function<Table()>& work) {
  ScratchDir dir;
  dir.Write(name, bytes);
  const ConsoleRun run = RunOnConsole(dir.path(), [&] { return BytesOf(work()); });
  return {run, run.status == 0 ? FromBytes<Table>(run.output) : Table{}};
}

}  // namespace unit
