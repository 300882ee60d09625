// The name of the new file that replaces a file being written (file_device.h): ".NAME.XXXXXX" in
// the file's own directory, NAME the file's own name (its first 200 characters at most) and
// XXXXXX letters and digits, chosen anew for each try to make it: a name that says what the file
// is, and that a plain listing leaves out. Pure: the disk files of both platforms use it, the
// wide forms for the UTF-16 paths of Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textio {

// Puts `text` at `used` in the path of `room` characters, which is then terminated, and advances
// `used`; false when it does not fit.
bool AppendToPath(char* path, size_t room, size_t& used, std::string_view text);
bool AppendToPath(wchar_t* path, size_t room, size_t& used, std::wstring_view text);
// The length of the directory part of `path`, up to and with its last separator (any of
// `separators`); 0 when it has none.
size_t DirectoryLength(const char* path, std::string_view separators);
// Puts the new file's name for `target` in `name`, of `room` characters with its terminating zero;
// false when it does not fit.
bool NameNewFileBeside(const char* target, std::string_view separators, char* name, size_t room);
bool NameNewFileBeside(const wchar_t* target, std::wstring_view separators, wchar_t* name,
                       size_t room);
// Chooses other letters and digits for the name that NameNewFileBeside made, from `state`, which
// it advances.
void ChooseNewLetters(char* name, uint64_t& state);
void ChooseNewLetters(wchar_t* name, uint64_t& state);

}  // namespace textio
