// Another program that holds a file open for reading, for the tests of the Windows disk files:
//   file_holder.exe PATH SHARING
// opens PATH with the sharing given (FILE_SHARE_* bits, in decimal), writes "held" on its standard
// output, waits for the end of its standard input, and then writes what it reads through its
// handle from the file's start. Its status is 1 when the file cannot be opened.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, std::wcstoul(argv[2], nullptr, 10),
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD done = 0;
  WriteFile(out, "held", 4, &done, nullptr);
  char bytes[4096];
  while (ReadFile(in, bytes, sizeof bytes, &done, nullptr) && done > 0) {
  }
  while (ReadFile(file, bytes, sizeof bytes, &done, nullptr) && done > 0) {
    DWORD written = 0;
    WriteFile(out, bytes, done, &written, nullptr);
  }
  return 0;
}
