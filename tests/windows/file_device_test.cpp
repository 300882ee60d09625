// The Windows build's disk files, through the Win32 calls themselves (under wine in the tests).
#include "textio/file_device.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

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
