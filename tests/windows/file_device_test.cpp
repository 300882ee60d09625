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

class FileDeviceTest : public testing::Test {
 protected:
  FileDeviceTest() {
    directory_ = std::filesystem::temp_directory_path() /
                 ("lotto-files-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(directory_);
  }
  ~FileDeviceTest() override { std::filesystem::remove_all(directory_); }

  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

  void PutFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string BytesOf(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Opens the year file for writing, writes the bytes and closes it: the codes of the open (when
  // it fails) or of the close.
  uint16_t Save(const std::string& bytes) const {
    FileHandle handle = 0;
    const uint16_t opened = OpenDiskFile(Path("lotto52.ki").c_str(), true, handle);
    if (opened != 0) return opened;
    const uint16_t written =
        WriteDiskFile(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const uint16_t closed = CloseDiskFile(handle);
    return written != 0 ? written : closed;
  }

  std::filesystem::path directory_;
};

TEST_F(FileDeviceTest, WrittenBytesReadBackThenTheEnd) {
  FileHandle handle = 0;
  ASSERT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), true, handle), 0);
  const uint8_t bytes[] = {'1', ' ', '\r', '\n', 0x1A};
  EXPECT_EQ(WriteDiskFile(handle, bytes, sizeof bytes), 0);
  EXPECT_EQ(CloseDiskFile(handle), 0);

  ASSERT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), false, handle), 0);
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
  std::ofstream(Path("lottosz.dat"), std::ios::binary) << "1 2 3";
  FileHandle handle = 0;
  ASSERT_EQ(OpenDiskFile(Path("lottosz.dat").c_str(), false, handle), 0);
  EXPECT_TRUE(IsRegularFile(handle));
  EXPECT_EQ(CloseDiskFile(handle), 0);
  ASSERT_EQ(OpenDiskFile("NUL", false, handle), 0);
  EXPECT_FALSE(IsRegularFile(handle));
  EXPECT_EQ(CloseDiskFile(handle), 0);
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  EXPECT_FALSE(IsRegularFile(reinterpret_cast<FileHandle>(reader)));
  CloseHandle(reader);
  CloseHandle(writer);
}

// A read takes as much as asked for, a block of 64 KiB at once.
TEST_F(FileDeviceTest, AReadTakesAWholeBlock) {
  const std::string bytes(100000, '7');
  std::ofstream(Path("lottosz.dat"), std::ios::binary) << bytes;
  FileHandle handle = 0;
  ASSERT_EQ(OpenDiskFile(Path("lottosz.dat").c_str(), false, handle), 0);
  static uint8_t block[64 * 1024];
  size_t got = 0;
  EXPECT_EQ(ReadDiskFile(handle, block, sizeof block, got), 0);
  EXPECT_EQ(got, sizeof block);
  EXPECT_EQ(ReadDiskFile(handle, block, sizeof block, got), 0);
  EXPECT_EQ(got, bytes.size() - sizeof block);
  EXPECT_EQ(CloseDiskFile(handle), 0);
}

TEST_F(FileDeviceTest, WritingEmptiesALongerFile) {
  std::ofstream(Path("lotto52.ki"), std::ios::binary) << "a longer file of old bytes";
  FileHandle handle = 0;
  ASSERT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), true, handle), 0);
  EXPECT_EQ(WriteDiskFile(handle, reinterpret_cast<const uint8_t*>("new"), 3), 0);
  EXPECT_EQ(CloseDiskFile(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(Path("lotto52.ki")), 3u);
}

TEST_F(FileDeviceTest, FailuresGiveTheSystemsCodes) {
  FileHandle handle = 0;
  EXPECT_EQ(OpenDiskFile(Path("lottosz.dat").c_str(), false, handle), kFileNotFound);
  EXPECT_EQ(OpenDiskFile(Path("no/lottosz.dat").c_str(), false, handle), kPathNotFound);
  std::filesystem::create_directory(Path("lotto52.ki"));
  EXPECT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), true, handle), kAccessDenied);
  EXPECT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), false, handle), kAccessDenied);
}

// The old file keeps its bytes until the new one, whole and flushed, takes its place at the close.
TEST_F(FileDeviceTest, TheOldFileStaysWholeUntilTheNewOneIsMovedIn) {
  PutFile("lotto52.ki", "a longer file of old bytes");
  FileHandle handle = 0;
  ASSERT_EQ(OpenDiskFile(Path("lotto52.ki").c_str(), true, handle), 0);
  EXPECT_EQ(WriteDiskFile(handle, reinterpret_cast<const uint8_t*>("new"), 3), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "a longer file of old bytes");
  EXPECT_EQ(CloseDiskFile(handle), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

TEST_F(FileDeviceTest, TheReplacedFileKeepsItsAttributes) {
  PutFile("lotto52.ki", "old");
  ASSERT_TRUE(SetFileAttributesA(Path("lotto52.ki").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Save("new"), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "new");
  EXPECT_NE(GetFileAttributesA(Path("lotto52.ki").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

// As the system refuses to write or replace it, for every user.
TEST_F(FileDeviceTest, AReadOnlyFileIsAccessDeniedAndKeepsItsBytes) {
  PutFile("lotto52.ki", "old");
  ASSERT_TRUE(SetFileAttributesA(Path("lotto52.ki").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Save("new"), kAccessDenied);
  EXPECT_EQ(BytesOf("lotto52.ki"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
  SetFileAttributesA(Path("lotto52.ki").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A new file moved over the name would leave the other link on the old bytes.
TEST_F(FileDeviceTest, AFileWithAnotherHardLinkIsWrittenInPlace) {
  PutFile("lotto52.ki", "old");
  ASSERT_TRUE(CreateHardLinkA(Path("copy.ki").c_str(), Path("lotto52.ki").c_str(), nullptr));
  EXPECT_EQ(Save("new"), 0);
  EXPECT_EQ(BytesOf("lotto52.ki"), "new");
  EXPECT_EQ(BytesOf("copy.ki"), "new");
  EXPECT_EQ((Names()), (std::vector<std::string>{"copy.ki", "lotto52.ki"}));
}

// Another program holds the year file open and shares it with no one: it is locked.
TEST_F(FileDeviceTest, ALockedFileIsAccessDeniedAndKeepsItsBytes) {
  PutFile("lotto52.ki", "old");
  const HANDLE held = CreateFileA(Path("lotto52.ki").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Save("new"), kAccessDenied);
  CloseHandle(held);
  EXPECT_EQ(BytesOf("lotto52.ki"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

// Another program reads it, and lets it be written but not replaced: it is written in place.
TEST_F(FileDeviceTest, AFileThatAnotherProgramReadsIsWrittenInPlace) {
  PutFile("lotto52.ki", "old");
  const HANDLE held =
      CreateFileA(Path("lotto52.ki").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Save("new"), 0);
  CloseHandle(held);
  EXPECT_EQ(BytesOf("lotto52.ki"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"lotto52.ki"});
}

// Another program holds the file open and shares it with no one.
TEST_F(FileDeviceTest, AFileHeldByAnotherIsAccessDenied) {
  const std::string name = Path("lottosz.dat");
  const HANDLE held =
      CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  FileHandle handle = 0;
  EXPECT_EQ(OpenDiskFile(name.c_str(), false, handle), kAccessDenied);
  EXPECT_EQ(OpenDiskFile(name.c_str(), true, handle), kAccessDenied);
  CloseHandle(held);
}

}  // namespace
}  // namespace textio
