#include "textio/new_file_name.h"

#include <cstring>

namespace textio {
namespace {

constexpr size_t kLongestNamePart = 200;
constexpr std::string_view kLetterPlaces = ".XXXXXX";
constexpr size_t kLetterCount = kLetterPlaces.size() - 1;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

bool AppendToPath(char* path, size_t room, size_t& used, std::string_view text) {
  if (used + text.size() >= room) return false;
  std::memcpy(path + used, text.data(), text.size());
  used += text.size();
  path[used] = '\0';
  return true;
}

size_t DirectoryLength(const char* path, std::string_view separators) {
  const size_t last = std::string_view(path).find_last_of(separators);
  return last == std::string_view::npos ? 0 : last + 1;
}

// No substr here: its check for a position past the end would bring in the C++ runtime's
// exceptions, which the program is built without.
bool NameNewFileBeside(const char* target, std::string_view separators, char* name, size_t room) {
  const size_t directory = DirectoryLength(target, separators);
  std::string_view ownName(target + directory);
  if (ownName.size() > kLongestNamePart) ownName.remove_suffix(ownName.size() - kLongestNamePart);
  size_t used = 0;
  return AppendToPath(name, room, used, {target, directory}) &&
         AppendToPath(name, room, used, ".") && AppendToPath(name, room, used, ownName) &&
         AppendToPath(name, room, used, kLetterPlaces);
}

void ChooseNewLetters(char* name, uint64_t& state) {
  char* const letters = name + std::strlen(name) - kLetterCount;
  for (size_t i = 0; i < kLetterCount; ++i) {
    // A linear congruential step; its high bits are the most random.
    state = state * 6364136223846793005u + 1442695040888963407u;
    letters[i] = kLetters[static_cast<size_t>((state >> 33) % kLetters.size())];
  }
}

}  // namespace textio
