// The cases of cases/*.case, each replayed on a real terminal: the data file, the keys typed when
// the program asks, the whole screens and the cursor, the year file, the end. The format is in
// docs/testing.md ("The replayed cases").
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/lotto_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = LOTTO_E2E_CASES;

// One line of a case: a command and its argument, with the text block of the lines below it.
struct Step {
  std::string command;
  std::string argument;
  std::vector<std::string> block;
};

struct Case {
  std::string name;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
  std::vector<Step> steps;
};

std::vector<std::string> LinesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << file;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "< FILE" begins the block with the lines of FILE, named from the directory of the cases.
void ReadIncluded(Step& step) {
  if (!step.argument.starts_with("< ")) return;
  step.block = LinesOf(kCases / step.argument.substr(2));
  step.argument.clear();
}

Case ReadCase(const fs::path& file) {
  Case c{file.stem().string(), {}};
  for (const std::string& line : LinesOf(file)) {
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with('|')) {
      if (c.steps.empty())
        ADD_FAILURE() << file << ": a text line before any command";
      else
        c.steps.back().block.push_back(line.substr(1));
      continue;
    }
    const size_t blank = line.find(' ');
    Step step{line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1), {}};
    ReadIncluded(step);
    c.steps.push_back(std::move(step));
  }
  return c;
}

std::vector<Case> AllCases() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kCases)) {
    if (entry.path().extension() == ".case") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Case> cases;
  for (const fs::path& file : files) cases.push_back(ReadCase(file));
  return cases;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view end) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(end);
  return text;
}

// The steps that set up the run, whatever their place: the terminal's rows and the data file.
SessionOptions OptionsOf(const Case& c) {
  SessionOptions options;
  for (const Step& step : c.steps) {
    if (step.command == "rows") options.rows = std::stoi(step.argument);
  }
  return options;
}

RunFiles FilesOf(const Case& c) {
  RunFiles files{.lottosz = std::nullopt};
  for (const Step& step : c.steps) {
    if (step.command == "data") files.lottosz = Joined(step.block, "\n");
  }
  return files;
}

// The screen as a case writes it: its rows down to the last one that is not blank.
std::string AsBlock(const std::vector<std::string>& screen) {
  size_t rows = screen.size();
  while (rows > 0 && screen[rows - 1].empty()) --rows;
  std::string block = "screen\n";
  for (size_t i = 0; i < rows; ++i) block += "|" + screen[i] + "\n";
  return block;
}

// Waits until the program asks for keys or has ended.
void Settle(PtySession& s) {
  if (!s.Exited() && !s.WaitForInputOrExit()) s.WaitForExit();
}

void Replay(LottoRun& s, const Step& step) {
  SCOPED_TRACE(step.command + " " + step.argument);
  if (step.command == "type") {
    ASSERT_TRUE(s.WaitForInput());
    s.Type(step.argument + "\r");
  } else if (step.command == "screen") {
    Settle(s);
    std::vector<std::string> expected = step.block;
    expected.resize(static_cast<size_t>(s.Rows()));
    EXPECT_TRUE(ScreenIs(s, expected)) << "the screen as a case writes it:\n"
                                       << AsBlock(s.Screen());
  } else if (step.command == "cursor") {
    Position at;
    std::istringstream(step.argument) >> at.column >> at.row;
    const Position cursor = s.Cursor();
    EXPECT_EQ(cursor, at) << "the cursor as a case writes it: cursor " << cursor.column << " "
                          << cursor.row;
  } else if (step.command == "year") {
    EXPECT_EQ(s.Dir().Read("lotto52.ki"), Joined(step.block, "\r\n"));
  } else if (step.command == "replace-year") {
    s.Dir().Write("lotto52.ki", Joined(step.block, "\r\n"));
  } else if (step.command == "exit") {
    EXPECT_EQ(s.WaitForExit(), std::stoi(step.argument));
    EXPECT_EQ(s.Stdout(), "");
    EXPECT_EQ(s.Stderr(), "");
    EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  } else if (step.command != "rows" && step.command != "data") {
    ADD_FAILURE() << "no such command";
  }
}

class ReplayTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReplayTest, Case) {
  const Case& c = GetParam();
  LottoRun s(OptionsOf(c), FilesOf(c));
  for (const Step& step : c.steps) {
    Replay(s, step);
    if (HasFatalFailure()) return;
  }
}

// "report-sample-year.case" is ReportSampleYear.
std::string TestName(const std::string& fileName) {
  std::string name;
  bool wordStart = true;
  for (const char c : fileName) {
    if (c == '-') {
      wordStart = true;
    } else {
      name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      wordStart = false;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return TestName(info.param.name); });

}  // namespace
}  // namespace e2e
