#include "textio/new_file_name.h"

#include <cstring>

namespace textio {
namespace {

constexpr size_t kLongestNamePart = 200;
constexpr std::string_view kLetterPlaces = ".XXXXXX";
constexpr size_t kLetterCount = kLetterPlaces.size() - 1;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The paths of both widths, narrow on POSIX and UTF-16 on Windows, are made by the same steps.
template <typename Char>
bool Append(Char* path, size_t room, size_t& used, std::basic_string_view<Char> text) {
  if (used + text.size() >= room) return false;
  std::memcpy(path + used, text.data(), text.size() * sizeof(Char));
  used += text.size();
  path[used] = Char{};
  return true;
}

// The characters of an ASCII text, widened one by one.
template <typename Char>
bool AppendAscii(Char* path, size_t room, size_t& used, std::string_view ascii) {
  if (used + ascii.size() >= room) return false;
  for (const char c : ascii) path[used++] = static_cast<Char>(c);
  path[used] = Char{};
  return true;
}

template <typename Char>
size_t DirectoryPart(const Char* path, std::basic_string_view<Char> separators) {
  const size_t last = std::basic_string_view<Char>(path).find_last_of(separators);
  return last == std::basic_string_view<Char>::npos ? 0 : last + 1;
}

// No substr here: its check for a position past the end would bring in the C++ runtime's
// exceptions, which the program is built without.
template <typename Char>
bool NameBeside(const Char* target, std::basic_string_view<Char> separators, Char* name,
                size_t room) {
  const size_t directory = DirectoryPart(target, separators);
  std::basic_string_view<Char> ownName(target + directory);
  if (ownName.size() > kLongestNamePart) ownName.remove_suffix(ownName.size() - kLongestNamePart);
  size_t used = 0;
  return Append(name, room, used, std::basic_string_view<Char>(target, directory)) &&
         AppendAscii(name, room, used, ".") && Append(name, room, used, ownName) &&
         AppendAscii(name, room, used, kLetterPlaces);
}

template <typename Char>
void ChooseLetters(Char* name, uint64_t& state) {
  Char* const letters = name + std::basic_string_view<Char>(name).size() - kLetterCount;
  for (size_t i = 0; i < kLetterCount; ++i) {
    // A linear congruential step; its high bits are the most random.
    state = state * 6364136223846793005u + 1442695040888963407u;
    letters[i] = static_cast<Char>(kLetters[static_cast<size_t>((state >> 33) % kLetters.size())]);
  }
}

}  // namespace

bool AppendToPath(char* path, size_t room, size_t& used, std::string_view text) {
  return Append(path, room, used, text);
}

bool AppendToPath(wchar_t* path, size_t room, size_t& used, std::wstring_view text) {
  return Append(path, room, used, text);
}

size_t DirectoryLength(const char* path, std::string_view separators) {
  return DirectoryPart(path, separators);
}

bool NameNewFileBeside(const char* target, std::string_view separators, char* name, size_t room) {
  return NameBeside(target, separators, name, room);
}

bool NameNewFileBeside(const wchar_t* target, std::wstring_view separators, wchar_t* name,
                       size_t room) {
  return NameBeside(target, separators, name, room);
}

void ChooseNewLetters(char* name, uint64_t& state) {
  ChooseLetters(name, state);
}

void ChooseNewLetters(wchar_t* name, uint64_t& state) {
  ChooseLetters(name, state);
}

}  // namespace textio
