#include "textio/text_stream.h"

#include "textio/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "textio/io_error.h"
#include "textio/number_token.h"
#include "unit_support.h"

namespace textio {
namespace {

namespace fs = std::filesystem;
using unit::PendingIoErrorAfter;
using unit::ScratchDir;

// Success paths: they must leave no error behind.
class TextStreamTest : public testing::Test {
 protected:
  void TearDown() override { ASSERT_EQ(errors_.record().Pending(), 0); }
  // The numbers of a file whose bytes straddle the block that ends at byte `blockEnd`.
  void ExpectBlockEndNotSeen(size_t blockEnd);

  unit::FreshIoErrors errors_;
  ScratchDir dir_;
};

struct FlushCase {
  size_t bytes;
  uintmax_t onDiskBeforeClose;
};

// What the system has taken of a file open for writing (the new file that replaces the old one).
uintmax_t BytesWrittenTo(const TextStream& stream) {
  struct stat status {};
  EXPECT_EQ(fstat(static_cast<int>(stream.handle), &status), 0);
  return static_cast<uintmax_t>(status.st_size);
}

std::vector<std::string> NamesIn(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class TextStreamFlushTest : public TextStreamTest, public testing::WithParamInterface<FlushCase> {};

TEST_P(TextStreamFlushTest, WritesOutFullBuffersAndTheRestAtClose) {
  const FlushCase& c = GetParam();
  const std::string name = dir_ / "out";
  for (const bool byteByByte : {true, false}) {
    SCOPED_TRACE(byteByByte ? "PutChar" : "PutText");
    TextStream stream;
    OpenWrite(stream, name);
    if (byteByByte) {
      for (size_t i = 0; i < c.bytes; ++i) PutChar(stream, static_cast<uint8_t>('a' + i % 26));
    } else {
      PutText(stream, std::string(c.bytes, 'z'));
    }
    EXPECT_EQ(BytesWrittenTo(stream), c.onDiskBeforeClose);
    CloseStream(stream);
    EXPECT_EQ(fs::file_size(name), c.bytes);
    EXPECT_EQ(stream.mode, StreamMode::kClosed);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextStreamFlushTest,
                         testing::Values(FlushCase{0, 0}, FlushCase{1, 0}, FlushCase{127, 0},
                                         FlushCase{128, 128}, FlushCase{129, 128},
                                         FlushCase{255, 128}, FlushCase{256, 256},
                                         FlushCase{300, 256}));

// A number's digits go out with the buffer they fill, the digits past its end with the next one.
struct NumberAtBufferEndCase {
  size_t before;  // bytes already in the buffer
  int32_t value;
  uintmax_t onDiskBeforeClose;
};

class NumberAtBufferEndTest : public TextStreamTest,
                              public testing::WithParamInterface<NumberAtBufferEndCase> {};

TEST_P(NumberAtBufferEndTest, FillsTheBufferAsItsDigitsReachItsEnd) {
  const NumberAtBufferEndCase& c = GetParam();
  TextStream stream;
  OpenWrite(stream, dir_ / "out");
  PutText(stream, std::string(c.before, 'x'));
  PutNumber(stream, c.value);
  EXPECT_EQ(BytesWrittenTo(stream), c.onDiskBeforeClose);
  CloseStream(stream);
  EXPECT_EQ(dir_.Read("out"), std::string(c.before, 'x') + std::to_string(c.value));
}

INSTANTIATE_TEST_SUITE_P(Places, NumberAtBufferEndTest,
                         testing::Values(NumberAtBufferEndCase{116, INT32_MIN, 0},
                                         NumberAtBufferEndCase{117, INT32_MIN, 128},
                                         NumberAtBufferEndCase{118, INT32_MIN, 128},
                                         NumberAtBufferEndCase{125, 123456, 128},
                                         NumberAtBufferEndCase{126, 12, 128},
                                         NumberAtBufferEndCase{126, 7, 0},
                                         NumberAtBufferEndCase{127, 7, 128}));

TEST_F(TextStreamTest, WritesNumbersTextsAndLineEnds) {
  TextStream stream;
  OpenWrite(stream, dir_ / "out");
  for (const int32_t value : {0, 7, -1, 255, 300, INT32_MAX, INT32_MIN}) {
    PutNumber(stream, value);
    PutChar(stream, ' ');
  }
  PutLineEnd(stream);
  PutText(stream, "sz\xA0m");
  CloseStream(stream);
  EXPECT_EQ(dir_.Read("out"), "0 7 -1 255 300 2147483647 -2147483648 \r\nsz\xA0m");
}

TEST_F(TextStreamTest, OpenWriteEmptiesALongerFile) {
  dir_.Write("out", std::string(1000, 'o'));
  TextStream stream;
  OpenWrite(stream, dir_ / "out");
  PutText(stream, "new");
  CloseStream(stream);
  EXPECT_EQ(dir_.Read("out"), "new");
}

// The old file is replaced at the close, whole: until then it keeps its bytes.
TEST_F(TextStreamTest, TheOldFileKeepsItsBytesUntilTheNewOneIsClosed) {
  dir_.Write("out", "old");
  TextStream stream;
  OpenWrite(stream, dir_ / "out");
  PutText(stream, std::string(300, 'n'));
  EXPECT_EQ(BytesWrittenTo(stream), 256u);
  EXPECT_EQ(dir_.Read("out"), "old");
  CloseStream(stream);
  EXPECT_EQ(dir_.Read("out"), std::string(300, 'n'));
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"out"});
}

TEST_F(TextStreamTest, ReadsNumbersAcrossBufferRefills) {
  std::string text;
  for (int i = 1; i <= 400; ++i) text += std::to_string(i) + (i % 7 == 0 ? "\r\n" : " \t ");
  dir_.Write("in", text);
  TextStream stream;
  OpenRead(stream, dir_ / "in");
  for (int i = 1; i <= 400; ++i) ASSERT_EQ(GetNumber(stream), i);
  CloseStream(stream);
}

// Two regular files open for reading at once, read in turns over many refills: each stream reads
// its own file's numbers.
TEST_F(TextStreamTest, TwoFilesReadAtOnceEachReadTheirOwnNumbers) {
  std::string first, second;
  for (int i = 1; i <= 3000; ++i) {
    first += std::to_string(i) + " ";
    second += std::to_string(100000 + i) + "\r\n";
  }
  dir_.Write("first", first);
  dir_.Write("second", second);
  TextStream one, two;
  OpenRead(one, dir_ / "first");
  OpenRead(two, dir_ / "second");
  for (int i = 1; i <= 3000; ++i) {
    ASSERT_EQ(GetNumber(one), i);
    ASSERT_EQ(GetNumber(two), 100000 + i);
  }
  CloseStream(one);
  CloseStream(two);
}

TEST_F(TextStreamTest, ATokenStraddlingTheBufferEndIsReadWhole) {
  dir_.Write("in", std::string(126, ' ') + "123456 7");
  TextStream stream;
  OpenRead(stream, dir_ / "in");
  EXPECT_EQ(GetNumber(stream), 123456);
  EXPECT_EQ(GetNumber(stream), 7);
  CloseStream(stream);
}

// Runs of every separator byte, of every length up to past a buffer, before a token, a Ctrl-Z,
// the end of the file, or a byte above 127 that begins a token (here the token's only byte, which
// reads as malformed, seen in a child).
TEST_F(TextStreamTest, SeparatorsOfAnyRunLengthEndWhereTheirBytesDo) {
  std::string separators;
  for (int byte = 0; byte <= 32; ++byte) {
    if (byte != kCtrlZ) separators += static_cast<char>(byte);
  }
  for (size_t length = 0; length <= 140; ++length) {
    std::string run;
    for (size_t i = 0; i < length; ++i) run += separators[(i * 7) % separators.size()];
    SCOPED_TRACE(length);
    for (const std::string& after :
         {std::string("12 3"), std::string("\x1a") + "12", std::string()}) {
      dir_.Write("in", run + after);
      TextStream stream;
      OpenRead(stream, dir_ / "in");
      EXPECT_EQ(GetNumber(stream), after.starts_with("12") ? 12 : 0);
      EXPECT_EQ(GetNumber(stream), after.starts_with("12") ? 3 : 0);
      CloseStream(stream);
    }
    if (length > 16) continue;  // every place in the first two words of eight bytes
    dir_.Write("in", run + "\xC8");
    TextStream stream;
    EXPECT_EQ(PendingIoErrorAfter([&] {
                OpenRead(stream, dir_ / "in");
                GetNumber(stream);
              }),
              kInvalidNumber);
    unit::CloseLeftOpen(stream);
  }
}

// A regular file is read a block at a time, and its bytes where the block holds them: a token, a
// run of separators, a token split at its 32nd character, a Ctrl-Z and a line across the end of a
// block read as within one.
TEST_F(TextStreamTest, TheEndOfABlockIsNotSeen) {
  // The end of the first block, and of the second.
  for (const size_t blockEnd : {kFirstBlockSize, kFirstBlockSize + kReadAheadSize}) {
    SCOPED_TRACE(blockEnd);
    ExpectBlockEndNotSeen(blockEnd);
  }
}

void TextStreamTest::ExpectBlockEndNotSeen(size_t blockEnd) {
  struct BlockCase {
    std::string data;
    std::vector<int32_t> values;  // read in turn
    bool skipLineFirst = false;
  };
  const auto blanks = [](size_t count) { return std::string(count, ' '); };
  const BlockCase cases[] = {
      {blanks(blockEnd - 3) + "123456 7", {123456, 7, 0}},
      {blanks(blockEnd - 1) + "$1F", {31, 0}},
      {blanks(blockEnd) + "5", {5, 0}},
      {std::string(2 * blockEnd + 100, '\n') + "9", {9, 0}},
      {blanks(blockEnd - 32) + std::string(34, '0') + "12", {0, 12, 0}},
      {blanks(blockEnd - 1) + "5\x1a 7", {5, 0, 0}},
      {"1" + std::string(blockEnd, 'x') + "\r\n2", {2, 0}, true},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.data.substr(c.data.find_first_not_of(" \n")).substr(0, 40));
    dir_.Write("in", c.data);
    TextStream stream;
    OpenRead(stream, dir_ / "in");
    if (c.skipLineFirst) SkipLine(stream);
    for (const int32_t value : c.values) EXPECT_EQ(GetNumber(stream), value);
    CloseStream(stream);
  }
}

// The read system calls made by this process so far.
// A count of the process's reads so far, from /proc/self/io: "syscr:" the calls, "rchar:" the
// bytes (this file's own reads among them).
long ReadsSoFar(const std::string& field) {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value = -1;
  while (io >> name >> value && name != field) {
  }
  return value;
}

long ReadCallsSoFar() {
  return ReadsSoFar("syscr:");
}

// One system call a block: a megabyte of separators takes 16 and a few, not the 8192 that a
// buffer at a time would.
TEST_F(TextStreamTest, ARegularFileIsReadABlockACall) {
  dir_.Write("in", std::string(1 << 20, ' ') + "42");
  TextStream stream;
  OpenRead(stream, dir_ / "in");
  const long before = ReadCallsSoFar();
  EXPECT_EQ(GetNumber(stream), 42);
  const long calls = ReadCallsSoFar() - before;
  EXPECT_GE(calls, 16);
  EXPECT_LE(calls, 20);
  CloseStream(stream);
}

// The first block is small: the numbers at the head of a long file are read without a whole
// block's pages filled and copied.
TEST_F(TextStreamTest, TheFirstBlockOfAFileIsSmall) {
  dir_.Write("in", "7 8" + std::string(1 << 20, ' ') + "9");
  TextStream stream;
  OpenRead(stream, dir_ / "in");
  const long before = ReadsSoFar("rchar:");
  EXPECT_EQ(GetNumber(stream), 7);
  EXPECT_EQ(GetNumber(stream), 8);
  const long read = ReadsSoFar("rchar:") - before;
  EXPECT_GE(read, static_cast<long>(kFirstBlockSize));
  EXPECT_LT(read, static_cast<long>(kReadAheadSize));
  EXPECT_EQ(GetNumber(stream), 9);
  CloseStream(stream);
}

// A named pipe is read no further than the 128-byte buffer asks: what no read needed yet stays in
// the pipe.
TEST_F(TextStreamTest, ANamedPipeIsReadNoFurtherThanTheBufferAsks) {
  const std::string name = dir_ / "pipe";
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  const int pipe = open(name.c_str(), O_RDWR | O_CLOEXEC);  // a writer, so that the open waits not
  ASSERT_GE(pipe, 0);
  const std::string data = "7" + std::string(1000, ' ') + "8";
  ASSERT_EQ(write(pipe, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  TextStream stream;
  OpenRead(stream, name);
  EXPECT_EQ(GetNumber(stream), 7);
  int left = 0;
  ASSERT_EQ(ioctl(pipe, FIONREAD, &left), 0);
  EXPECT_EQ(left, static_cast<int>(data.size() - kStreamBufferSize));
  close(pipe);  // the end of the data once the pipe is empty
  EXPECT_EQ(GetNumber(stream), 8);
  EXPECT_EQ(GetNumber(stream), 0);
  CloseStream(stream);
}

// Whether an open calls the console's paint first: not for a regular file of 64 KiB at most read,
// whose open and reads are over at once; for anything else, and for a file written.
struct PaintCase {
  const char* name;
  StreamMode mode;
  std::function<std::string(const ScratchDir&)> file;  // the name to open
  int paints;
};

class OpenPaintTest : public testing::TestWithParam<PaintCase> {
 protected:
  static void CountPaint() { ++paints_; }
  static inline int paints_ = 0;
  unit::FreshIoErrors errors_;
  ScratchDir dir_;
};

TEST_P(OpenPaintTest, PaintsFirstWhereTheOpenOrTheReadsMayWait) {
  paints_ = 0;
  const std::string name = GetParam().file(dir_);
  // A writer holds a pipe open, so that its open for reading waits not.
  const int writer = open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  TextStream stream;
  OpenFileStream(stream, name, GetParam().mode, CountPaint);
  EXPECT_EQ(paints_, GetParam().paints);
  if (stream.mode != StreamMode::kClosed) CloseStream(stream);
  if (writer >= 0) close(writer);
}

// A regular file of these bytes.
std::function<std::string(const ScratchDir&)> RegularFile(const std::string& bytes) {
  return [bytes](const ScratchDir& d) {
    d.Write("file", bytes);
    return d / "file";
  };
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenPaintTest,
    testing::Values(PaintCase{"ARegularFileRead", StreamMode::kReading, RegularFile("1"), 0},
                    PaintCase{"ARegularFileOfMoreThanABlockRead", StreamMode::kReading,
                              RegularFile(std::string(kReadAheadSize, ' ') + "1"), 1},
                    PaintCase{"ARegularFileWritten", StreamMode::kWriting, RegularFile("1"), 1},
                    PaintCase{"ANamedPipeRead", StreamMode::kReading,
                              [](const ScratchDir& d) {
                                EXPECT_EQ(mkfifo((d / "pipe").c_str(), 0600), 0);
                                return d / "pipe";
                              },
                              1},
                    PaintCase{"ADeviceRead", StreamMode::kReading,
                              [](const ScratchDir&) { return std::string("/dev/null"); }, 1},
                    PaintCase{"AMissingFileRead", StreamMode::kReading,
                              [](const ScratchDir& d) { return d / "missing"; }, 1},
                    PaintCase{"ADirectoryRead", StreamMode::kReading,
                              [](const ScratchDir& d) { return d / ""; }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextStreamTest, TheEndOfTheDataYieldsZeroEveryTime) {
  for (const std::string data : {"", "5", "5\x1a 7", " 5 \x1a"}) {
    SCOPED_TRACE(data);
    dir_.Write("in", data);
    TextStream stream;
    OpenRead(stream, dir_ / "in");
    EXPECT_EQ(GetNumber(stream), data.empty() ? 0 : 5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetNumber(stream), 0);
    CloseStream(stream);
  }
}

TEST_F(TextStreamTest, SkipLineDiscardsThroughTheNextLineEnd) {
  dir_.Write("in", "1 2\r\n3\r4\n5");
  TextStream stream;
  OpenRead(stream, dir_ / "in");
  EXPECT_EQ(GetNumber(stream), 1);
  SkipLine(stream);
  EXPECT_EQ(GetNumber(stream), 3);
  SkipLine(stream);  // a CR alone ends the line
  EXPECT_EQ(GetNumber(stream), 4);
  SkipLine(stream);  // a LF alone does not: the end of the file stops the skip
  EXPECT_EQ(GetNumber(stream), 0);
  SkipLine(stream);
  CloseStream(stream);
}

// Error cases run in a child: the first error stays recorded for the rest of the process. Each
// gets a closed stream and a directory holding the file "in".
struct ErrorCase {
  const char* name;
  std::function<void(const ScratchDir&, TextStream&)> work;
  int code;
  // The work changes the process's limits: it runs in a child.
  bool inAChild = false;
};
constexpr bool kInAChild = true;

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) {
  return out << c.name;
}

class TextStreamErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(TextStreamErrorTest, RecordsTheCode) {
  ScratchDir dir;
  dir.Write("in", "12 5a 7");
  TextStream stream;
  const auto work = [&] { GetParam().work(dir, stream); };
  EXPECT_EQ(GetParam().inAChild ? unit::PendingIoErrorInAChild(work) : PendingIoErrorAfter(work),
            GetParam().code);
  unit::CloseLeftOpen(stream);
}

void OpenReadOf(const std::string& name) {
  TextStream stream;
  OpenRead(stream, name);
}
void OpenWriteOf(const std::string& name) {
  TextStream stream;
  OpenWrite(stream, name);
}
void WriteAndClose(const std::string& name, size_t bytes) {
  TextStream stream;
  OpenWrite(stream, name);
  PutText(stream, std::string(bytes, 'w'));
  CloseStream(stream);
}
void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

using Dir = const ScratchDir&;
using Stream = TextStream&;

INSTANTIATE_TEST_SUITE_P(
    Files, TextStreamErrorTest,
    testing::Values(
        ErrorCase{"MissingFile", [](Dir d, Stream s) { OpenRead(s, d / "missing"); }, 2},
        ErrorCase{"FileUsedAsADirectory", [](Dir d, Stream s) { OpenRead(s, d / "in/file"); }, 3},
        ErrorCase{"TooManyOpenFiles",
                  [](Dir d, Stream s) {
                    const rlimit none{0, 0};
                    setrlimit(RLIMIT_NOFILE, &none);
                    OpenRead(s, d / "in");
                  },
                  4, kInAChild},
        ErrorCase{"ReadADirectory", [](Dir d, Stream s) { OpenRead(s, d / ""); }, 5},
        ErrorCase{"WriteADirectory", [](Dir d, Stream s) { OpenWrite(s, d / ""); }, 5},
        ErrorCase{"DiskFullAtClose", [](Dir, Stream) { WriteAndClose("/dev/full", 10); }, 101},
        ErrorCase{"DiskFullWhenTheBufferFills",
                  [](Dir, Stream s) {
                    OpenWrite(s, "/dev/full");
                    PutText(s, std::string(128, 'w'));
                    EXPECT_NE(PendingIoError(), 0) << "not only at close";
                  },
                  101},
        ErrorCase{"WriteAcceptedInPart",
                  [](Dir d, Stream) {
                    LimitFileSize(100);
                    WriteAndClose(d / "out", 128);
                  },
                  101, kInAChild},
        // Read where the data is needed, not at the open: the first block of the process's
        // memory at address 0 cannot be read.
        ErrorCase{"ReadFault",
                  [](Dir, Stream s) {
                    OpenRead(s, "/proc/self/mem");
                    EXPECT_EQ(PendingIoError(), 0) << "not at the open";
                    GetNumber(s);
                  },
                  161},
        ErrorCase{"MalformedToken",
                  [](Dir d, Stream s) {
                    OpenRead(s, d / "in");
                    EXPECT_EQ(GetNumber(s), 12);
                    EXPECT_EQ(GetNumber(s), 0);
                  },
                  106}));

INSTANTIATE_TEST_SUITE_P(
    StreamModes, TextStreamErrorTest,
    testing::Values(ErrorCase{"CloseAClosedStream", [](Dir, Stream s) { CloseStream(s); }, 103},
                    ErrorCase{"ReadAStreamOpenForWriting",
                              [](Dir d, Stream s) {
                                OpenWrite(s, d / "out");
                                EXPECT_EQ(GetNumber(s), 0);
                              },
                              104},
                    ErrorCase{"SkipLineOnAClosedStream", [](Dir, Stream s) { SkipLine(s); }, 104},
                    ErrorCase{"WriteAStreamOpenForReading",
                              [](Dir d, Stream s) {
                                OpenRead(s, d / "in");
                                PutText(s, "x");
                              },
                              105},
                    ErrorCase{"WriteAClosedStream", [](Dir, Stream s) { PutNumber(s, 1); }, 105},
                    ErrorCase{"LaterFailuresDoNotReplaceTheFirst",
                              [](Dir d, Stream s) {
                                OpenRead(s, d / "missing");
                                CloseStream(s);
                                SetIoError(106);
                              },
                              2}));

TEST(TextStreamErrorTest, WhileAnErrorIsPendingNothingHappens) {
  ScratchDir dir;
  dir.Write("in", "42 43");
  TextStream good;
  const int code = PendingIoErrorAfter([&] {
    OpenRead(good, dir / "in");
    OpenReadOf(dir / "missing");
    EXPECT_EQ(GetNumber(good), 0);
    SkipLine(good);
    CloseStream(good);
    EXPECT_EQ(good.mode, StreamMode::kReading);
    OpenWriteOf(dir / "new");
  });
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(fs::exists(dir / "new"));
  unit::CloseLeftOpen(good);
}

// The new file goes, and the old one stays whole.
TEST(TextStreamErrorTest, AFullDiskKeepsTheOldFileWhole) {
  ScratchDir dir;
  dir.Write("out", "old");
  const int code = unit::PendingIoErrorInAChild([&] {
    LimitFileSize(200);
    WriteAndClose(dir / "out", 300);
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(dir.Read("out"), "old");
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"out"});
}

// Root passes every permission check: as root the streams run as an unprivileged user, in a
// directory that user may enter.
class TextStreamPermissionTest : public testing::Test {
 protected:
  void SetUp() override { chmod(dir_.path().c_str(), 0755); }
  static int PendingIoErrorAsUser(const std::function<void()>& work) {
    return unit::PendingIoErrorInAChild(work, true);
  }
  ScratchDir dir_;
};

TEST_F(TextStreamPermissionTest, AReadOnlyFileIsNotReplaced) {
  dir_.Write("lotto52.ki", "old");
  chmod((dir_ / "lotto52.ki").c_str(), 0444);
  EXPECT_EQ(PendingIoErrorAsUser([&] { WriteAndClose(dir_ / "lotto52.ki", 5); }), 5);
  EXPECT_EQ(dir_.Read("lotto52.ki"), "old");
}

TEST_F(TextStreamPermissionTest, ADirectoryWithoutWritePermission) {
  chmod(dir_.path().c_str(), 0555);
  EXPECT_EQ(PendingIoErrorAsUser([&] { OpenWriteOf(dir_ / "lotto52.ki"); }), 5);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "lotto52.ki"));
}

TEST_F(TextStreamPermissionTest, AnUnreadableFile) {
  dir_.Write("lottosz.dat", "1");
  chmod((dir_ / "lottosz.dat").c_str(), 0);
  EXPECT_EQ(PendingIoErrorAsUser([&] { OpenReadOf(dir_ / "lottosz.dat"); }), 5);
}

}  // namespace
}  // namespace textio
