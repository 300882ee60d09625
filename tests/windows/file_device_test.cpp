// The Windows build's disk files, through the Win32 calls themselves (under wine in the tests).
#include "textio/file_device.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textio/io_error.h"

namespace textio {
namespace {

// The bytes of a path, UTF-8 as the program's names are.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return {bytes.begin(), bytes.end()};
}

// The path of the file or directory, its links followed, as the system names it, without the
// "\\?\" that it may begin with.
std::wstring FinalPathOf(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  std::wstring found(32768, L'\0');
  found.resize(GetFinalPathNameByHandleW(handle, found.data(), static_cast<DWORD>(found.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS));
  CloseHandle(handle);
  return found.starts_with(L"\\\\?\\") ? found.substr(4) : found;
}

// The system's number of the file itself, which a replacement changes and a write in place keeps.
uint64_t FileIndexOf(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// The number of this run of the tests, which the process of a death test takes from the one that
// starts it: both see the same directory.
std::string RunNumber() {
  char number[16] = {};
  if (GetEnvironmentVariableA("LOTTO_FILE_TEST_RUN", number, sizeof number) == 0) {
    SetEnvironmentVariableA("LOTTO_FILE_TEST_RUN", std::to_string(GetCurrentProcessId()).c_str());
    GetEnvironmentVariableA("LOTTO_FILE_TEST_RUN", number, sizeof number);
  }
  return number;
}

class FileDeviceTest : public testing::Test {
 protected:
  FileDeviceTest() {
    directory_ = std::filesystem::temp_directory_path() / ("lotto-files-" + RunNumber());
    std::filesystem::create_directories(directory_);
  }
  ~FileDeviceTest() override {
    std::filesystem::current_path(startDirectory_);
    std::filesystem::remove_all(directory_);
  }

  std::string Path(const std::string& name) const { return Utf8(directory_ / name); }
  std::filesystem::path Wide(const std::string& name) const { return directory_ / name; }

  void PutFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
  }
  std::string BytesOf(const std::filesystem::path& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names(const std::filesystem::path& folder = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_ / folder)) {
      names.push_back(Utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Opens the file `name` for writing, writes the bytes and closes it: the codes of the open (when
  // it fails), of the write (when it fails) or of the close.
  static uint16_t SaveAs(const std::string& name, const uint8_t* bytes, size_t length) {
    FileHandle handle = 0;
    bool regular = false;
    const uint16_t opened = OpenDiskFile(name.c_str(), true, handle, regular);
    if (opened != 0) return opened;
    const uint16_t written = WriteDiskFile(handle, bytes, length);
    const uint16_t closed = CloseDiskFile(handle);  // after a failure, as the run's end closes it
    return written != 0 ? written : closed;
  }
  static uint16_t SaveAs(const std::string& name, const std::string& bytes) {
    return SaveAs(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // The year file in the directory of the test.
  uint16_t Save(const std::string& bytes) const { return SaveAs(Path("lotto52.ki"), bytes); }

  std::filesystem::path directory_;
  const std::filesystem::path startDirectory_ = std::filesystem::current_path();
};

TEST_F(FileDeviceTest, WrittenBytesReadBackThenTheEnd) {
  FileHandle handle = 0;
  bool regular = false;
  ASSERT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), true, handle, regular), 0);
  const uint8_t bytes[] = {'1', ' ', '\r', '\n', 0x1A};
  EXPECT_EQ(WriteDiskFile(handle, bytes, sizeof bytes), 0);
  EXPECT_EQ(CloseDiskFile(handle), 0);

  ASSERT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), false, handle, regular), 0);
  uint8_t read[16] = {};
  size_t got = 0;
  EXPECT_EQ(ReadDiskFile(handle, read, sizeof read, got), 0);
  EXPECT_EQ(std::string(read, read + got), std::string(bytes, bytes + sizeof bytes));
  EXPECT_EQ(ReadDiskFile(handle, read, sizeof read, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(CloseDiskFile(handle), 0);
}

// A disk file is read ahead in blocks; a pipe and a device are not.
TEST_F(FileDeviceTest, OnlyADiskFileIsRegular) {
  PutFile("lottosz.dat", "1 2 3");
  FileHandle handle = 0;
  bool regular = false;
  ASSERT_EQ(OpenDiskFile(Path("lottosz.dat").c_str(), false, handle, regular), 0);
  EXPECT_TRUE(regular);
  EXPECT_EQ(CloseDiskFile(handle), 0);
  ASSERT_EQ(OpenDiskFile("NUL", false, handle, regular), 0);
  EXPECT_FALSE(regular);
  EXPECT_EQ(CloseDiskFile(handle), 0);
  const char* const pipeName = "\\\\.\\pipe\\lotto-regular-test";
  const HANDLE pipe =
      CreateNamedPipeA(pipeName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  ASSERT_EQ(OpenDiskFile(pipeName, false, handle, regular), 0);
  EXPECT_FALSE(regular);
  EXPECT_EQ(CloseDiskFile(handle), 0);
  CloseHandle(pipe);
}

// A read takes as much as asked for, a block of 64 KiB at once.
TEST_F(FileDeviceTest, AReadTakesAWholeBlock) {
  const std::string bytes(100000, '7');
  PutFile("lottosz.dat", bytes);
  FileHandle handle = 0;
  bool regular = false;
  ASSERT_EQ(OpenDiskFile(Path("lottosz.dat").c_str(), false, handle, regular), 0);
  static uint8_t block[64 * 1024];
  size_t got = 0;
  EXPECT_EQ(ReadDiskFile(handle, block, sizeof block, got), 0);
  EXPECT_EQ(got, sizeof block);
  EXPECT_EQ(ReadDiskFile(handle, block, sizeof block, got), 0);
  EXPECT_EQ(got, bytes.size() - sizeof block);
  EXPECT_EQ(CloseDiskFile(handle), 0);
}

TEST_F(FileDeviceTest, WritingEmptiesALongerFile) {
  PutFile("lotto52.ki", "a longer file of old bytes");
  FileHandle handle = 0;
  bool regular = false;
  ASSERT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), true, handle, regular), 0);
  EXPECT_EQ(WriteDiskFile(handle, reinterpret_cast<const uint8_t*>("new"), 3), 0);
  EXPECT_EQ(CloseDiskFile(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(Path("lotto52.ki")), 3u);
}

TEST_F(FileDeviceTest, FailuresGiveTheSystemsCodes) {
  FileHandle handle = 0;
  bool regular = false;
  EXPECT_EQ(OpenDiskFile(Path("lottosz.dat").c_str(), false, handle, regular), kFileNotFound);
  EXPECT_EQ(OpenDiskFile(Path("no/lottosz.dat").c_str(), false, handle, regular), kPathNotFound);
  std::filesystem::create_directory(Path("lotto52.ki"));
  EXPECT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), true, handle, regular), kAccessDenied);
  EXPECT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), false, handle, regular), kAccessDenied);
}

// The old file keeps its bytes until the new one, whole and flushed, takes its place at the close.
TEST_F(FileDeviceTest, TheOldFileStaysWholeUntilTheNewOneIsMovedIn) {
  PutFile("lotto52.ki", "a longer file of old bytes");
  FileHandle handle = 0;
  bool regular = false;
  ASSERT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), true, handle, regular), 0);
  EXPECT_EQ(WriteDiskFile(handle, reinterpret_cast<const uint8_t*>("new"), 3), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "a longer file of old bytes");
  EXPECT_EQ(CloseDiskFile(handle), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

TEST_F(FileDeviceTest, TheReplacedFileKeepsItsAttributes) {
  PutFile("lotto52.ki", "old");
  ASSERT_TRUE(SetFileAttributesW(Wide("lotto52.ki").c_str(), FILE_ATTRIBUTE_HIDDEN));
  const uint64_t before = FileIndexOf(Wide("lotto52.ki"));
  EXPECT_EQ(Save("new"), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "new");
  EXPECT_NE(FileIndexOf(Wide("lotto52.ki")), before);
  EXPECT_NE(GetFileAttributesW(Wide("lotto52.ki").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

// As the system refuses to write or replace it, for every user.
TEST_F(FileDeviceTest, AReadOnlyFileIsAccessDeniedAndKeepsItsBytes) {
  PutFile("lotto52.ki", "old");
  ASSERT_TRUE(SetFileAttributesW(Wide("lotto52.ki").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Save("new"), kAccessDenied);
  EXPECT_EQ(BytesOf("lotto52.ki"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
  SetFileAttributesW(Wide("lotto52.ki").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A new file moved over the name would leave the other link on the old bytes. Written in place, a
// hidden or a system file stays so.
class InPlaceAttributesTest : public FileDeviceTest, public testing::WithParamInterface<DWORD> {};

TEST_P(InPlaceAttributesTest, AFileWithAnotherHardLinkIsWrittenInPlace) {
  PutFile("lotto52.ki", "a longer file of old bytes");
  ASSERT_TRUE(SetFileAttributesW(Wide("lotto52.ki").c_str(), GetParam()));
  ASSERT_TRUE(CreateHardLinkW(Wide("copy.ki").c_str(), Wide("lotto52.ki").c_str(), nullptr));
  EXPECT_EQ(Save("new"), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "new");
  EXPECT_EQ(BytesOf("copy.ki"), "new");
  EXPECT_EQ(GetFileAttributesW(Wide("lotto52.ki").c_str()) & GetParam(), GetParam());
  EXPECT_EQ((Names()), (std::vector<std::string>{"copy.ki", "lotto52.ki"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlaceAttributesTest,
                         testing::Values(FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN,
                                         FILE_ATTRIBUTE_SYSTEM,
                                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

// Another program holds the year file open and shares it with no one: it is locked.
TEST_F(FileDeviceTest, ALockedFileIsAccessDeniedAndKeepsItsBytes) {
  PutFile("lotto52.ki", "old");
  const HANDLE held = CreateFileW(Wide("lotto52.ki").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Save("new"), kAccessDenied);
  CloseHandle(held);
  EXPECT_EQ(BytesOf("lotto52.ki"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

// Another program, file_holder.exe, that holds the file open for reading with the sharing given
// until Release, and tells then what it reads through its handle.
class FileHolder {
 public:
  FileHolder(const std::filesystem::path& file, DWORD sharing) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    CreatePipe(&childIn, &toChild_, &inherited, 0);
    CreatePipe(&fromChild_, &childOut, &inherited, 0);
    SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + HolderProgram().wstring() + L"\" \"" + file.wstring() + L"\" " +
                           std::to_wstring(sharing);
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &process_) != 0;
    CloseHandle(childIn);
    CloseHandle(childOut);
  }
  ~FileHolder() {
    Release();
    CloseHandle(fromChild_);
    if (started_) {
      WaitForSingleObject(process_.hProcess, INFINITE);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }
  // Whether it holds the file now.
  bool Holds() { return started_ && ReadAll(4) == "held"; }
  // Lets it go, and what it read of the file through its handle.
  std::string Release() {
    if (toChild_ == nullptr) return "";
    CloseHandle(toChild_);
    toChild_ = nullptr;
    return ReadAll(1 << 20);
  }

 private:
  static std::filesystem::path HolderProgram() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    return std::filesystem::path(self).parent_path() / "file_holder.exe";
  }
  std::string ReadAll(size_t most) {
    std::string bytes;
    char block[256];
    DWORD got = 0;
    while (bytes.size() < most &&
           ReadFile(fromChild_, block,
                    static_cast<DWORD>(std::min(sizeof block, most - bytes.size())), &got,
                    nullptr) &&
           got > 0) {
      bytes.append(block, got);
    }
    return bytes;
  }

  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// Another program (an indexer, a virus scanner, a sync client) reads the file, and lets it be
// written, even deleted, but a file open cannot be replaced: it is written in place, and the
// reader sees the new bytes. Nothing is left beside it, and a hidden file stays hidden.
class HeldFileTest : public FileDeviceTest, public testing::WithParamInterface<DWORD> {};

TEST_P(HeldFileTest, IsWrittenInPlace) {
  PutFile("lotto52.ki", "a longer file of old bytes");
  ASSERT_TRUE(SetFileAttributesW(Wide("lotto52.ki").c_str(), FILE_ATTRIBUTE_HIDDEN));
  FileHolder holder(Wide("lotto52.ki"), GetParam());
  ASSERT_TRUE(holder.Holds());
  EXPECT_EQ(Save("new"), 0);
  EXPECT_EQ(holder.Release(), "new");
  EXPECT_EQ(BytesOf("lotto52.ki"), "new");
  EXPECT_NE(GetFileAttributesW(Wide("lotto52.ki").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldFileTest,
                         testing::Values(FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));

// Another program holds the file open and shares it with no one.
TEST_F(FileDeviceTest, AFileHeldByAnotherIsAccessDenied) {
  const HANDLE held = CreateFileW(Wide("lottosz.dat").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  FileHandle handle = 0;
  bool regular = false;
  EXPECT_EQ(OpenDiskFile(Path("lottosz.dat").c_str(), false, handle, regular), kAccessDenied);
  EXPECT_EQ(OpenDiskFile(Path("lottosz.dat").c_str(), true, handle, regular), kAccessDenied);
  CloseHandle(held);
}

// A failed write (here, bytes the system may not read) leaves the old file, or none, as it was,
// and no new file beside it.
TEST_F(FileDeviceTest, AFailedWriteLeavesNoNewFile) {
  void* const unreadable = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(unreadable, nullptr);
  EXPECT_NE(SaveAs(Path("lotto52.ki"), static_cast<const uint8_t*>(unreadable), 4096), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{});
  PutFile("lotto52.ki", "old");
  EXPECT_NE(SaveAs(Path("lotto52.ki"), static_cast<const uint8_t*>(unreadable), 4096), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
  VirtualFree(unreadable, 0, MEM_RELEASE);
}

// The process ended by another (TerminateProcess, as the Task Manager ends it) while it writes the
// year file: the old file stays as it was, or, where there was none, none is left.
TEST_F(FileDeviceTest, AProcessEndedDuringTheWritesLeavesNoNewFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto endedWhileWriting = [this] {
    FileHandle handle = 0;
    bool regular = false;
    if (OpenDiskFile(Path("lotto52.ki").c_str(), true, handle, regular) == 0) {
      WriteDiskFile(handle, reinterpret_cast<const uint8_t*>("new"), 3);
    }
    TerminateProcess(GetCurrentProcess(), 9);
  };
  EXPECT_EXIT(endedWhileWriting(), testing::ExitedWithCode(9), "");
  EXPECT_EQ(Names(), std::vector<std::string>{});
  PutFile("lotto52.ki", "old");
  EXPECT_EXIT(endedWhileWriting(), testing::ExitedWithCode(9), "");
  EXPECT_EQ(BytesOf("lotto52.ki"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

// The program saves by the name alone, in the current directory. Its second save replaces the
// file through the path that the system gives: in a folder whose name the ANSI code page lacks,
// that path must not be best-fitted to a sibling's ("lotto" for "lottő"), nor fail.
class FolderNameTest : public FileDeviceTest, public testing::WithParamInterface<const char8_t*> {};

TEST_P(FolderNameTest, TheSecondSaveReplacesTheFileInItsOwnFolder) {
  const std::filesystem::path folder = GetParam();
  std::filesystem::create_directory(directory_ / folder);
  std::filesystem::create_directory(directory_ / "lotto");
  PutFile("lotto/lotto52.ki", "another folder's year");
  std::filesystem::current_path(directory_ / folder);
  EXPECT_EQ(SaveAs("lotto52.ki", "first"), 0);
  const uint64_t first = FileIndexOf(directory_ / folder / "lotto52.ki");
  EXPECT_EQ(SaveAs("lotto52.ki", "second"), 0);
  EXPECT_EQ(BytesOf(folder / "lotto52.ki"), "second");
  EXPECT_NE(FileIndexOf(directory_ / folder / "lotto52.ki"), first);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"lotto52.ki"});
  EXPECT_EQ(BytesOf("lotto/lotto52.ki"), "another folder's year");
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderNameTest, testing::Values(u8"lottő", u8"抽奖"));

// A final path of `GetParam()` characters, from just below MAX_PATH (the new file's name, 8 more,
// is then longer than MAX_PATH) to just above it: each save replaces the file.
class LongPathTest : public FileDeviceTest, public testing::WithParamInterface<size_t> {};

TEST_P(LongPathTest, EverySaveReplacesTheFile) {
  const std::wstring base = FinalPathOf(directory_);
  const size_t length = GetParam();
  const std::wstring tail = L"\\lotto52.ki";
  const std::filesystem::path folder =
      directory_ / std::wstring(length - base.size() - 1 - tail.size(), L'd');
  std::filesystem::create_directory(folder);
  std::filesystem::current_path(folder);
  EXPECT_EQ(SaveAs("lotto52.ki", "first"), 0);
  ASSERT_EQ(FinalPathOf(folder / "lotto52.ki").size(), length);
  for (const char* bytes : {"second", "third"}) {
    const uint64_t before = FileIndexOf(folder / "lotto52.ki");
    EXPECT_EQ(SaveAs("lotto52.ki", bytes), 0);
    EXPECT_EQ(BytesOf(folder / "lotto52.ki"), bytes);
    EXPECT_NE(FileIndexOf(folder / "lotto52.ki"), before);
  }
  EXPECT_EQ(Names(folder), std::vector<std::string>{"lotto52.ki"});
}

INSTANTIATE_TEST_SUITE_P(Cases, LongPathTest, testing::Range<size_t>(252, 257));

// A symbolic link to no file: the file is made where it leads, and the link stays.
TEST_F(FileDeviceTest, ALinkToNoFileHasItsTargetMade) {
  CreateSymbolicLinkW(Wide("lotto52.ki").c_str(), L"year.ki", 0);
  if (GetFileAttributesW(Wide("lotto52.ki").c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetLastError() == ERROR_FILE_NOT_FOUND && Names().empty()) {
    GTEST_SKIP() << "this system makes no symbolic links (wine 8 says it did, and made none)";
  }
  EXPECT_EQ(Save("new"), 0);
  EXPECT_EQ(BytesOf("year.ki"), "new");
  EXPECT_NE(GetFileAttributesW(Wide("lotto52.ki").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ((Names()), (std::vector<std::string>{"lotto52.ki", "year.ki"}));
}

}  // namespace
}  // namespace textio
