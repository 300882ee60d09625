/* The floor for the benchmark: lotto's whole job done with the least work, as a C program with no
 * heap, no stdio, no screen model and no signal handling. It opens /dev/tty and enters raw mode,
 * draws the first screen's texts, reads the five numbers of week 52 and N as typed lines, reads
 * "lottosz.dat" in 64 KiB blocks, shows week N and the two statistics, writes "lotto52.ki" the
 * durable way (a new file written in one call, fsync, rename over the old one, fsync of the
 * directory), waits for an Enter, reads the year file back, draws the second screen, waits for two
 * more Enters and restores the terminal.
 *
 * Output gathers in one buffer that is written before each read of the terminal and at the end.
 * Keys are edited a read at a time: printable keys and Backspace change the line, and what the
 * read changed is echoed at once (nothing, for a key typed and erased in the same read); Enter
 * echoes CR LF. Numbers are decimal tokens separated by blanks and line ends, as in lotto's files
 * and lines. The screens are those of a UTF-8 terminal of 80 by 25. Any failure ends it with
 * status 1. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

enum { kWeeks = 52, kNumbersPerWeek = 5, kHighestNumber = 90, kLongestLine = 126 };

static int tty = -1;
static struct termios saved;

static char out[16384];
static size_t outLength;

static unsigned char keys[4096];
static ssize_t keyCount, keyAt;

static unsigned char line[kLongestLine];
static size_t lineLength;
static size_t shownLength; /* the line's bytes that the terminal shows */
static size_t lowestSince; /* the shortest the line was since the last echo */

/* The numbers of the last line typed, and whether its end is still to be passed. */
static uint32_t typed[kLongestLine / 2 + 1];
static size_t typedCount, typedAt;
static int lineOpen;

static unsigned char block[64 * 1024];
static uint8_t table[kWeeks + 1][kNumbersPerWeek + 1];

static void Fail(void) {
  if (tty >= 0) tcsetattr(tty, TCSANOW, &saved);
  _exit(1);
}

static void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t done = write(fd, bytes, length);
    if (done <= 0) Fail();
    bytes += done;
    length -= (size_t)done;
  }
}

static void Put(const char* bytes, size_t length) {
  if (outLength + length > sizeof out) Fail();
  for (size_t i = 0; i < length; ++i) out[outLength++] = bytes[i];
}

#define PUT_TEXT(text) Put(text, sizeof text - 1)

static void PutByteRepeated(char byte, size_t count) {
  while (count-- > 0) Put(&byte, 1);
}

static void PutNumber(unsigned value) {
  char digits[10];
  size_t length = 0;
  do {
    digits[sizeof digits - ++length] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Put(digits + sizeof digits - length, length);
}

static void MoveTo(unsigned column, unsigned row) {
  PUT_TEXT("\x1b[");
  PutNumber(row);
  PUT_TEXT(";");
  PutNumber(column);
  PUT_TEXT("H");
}

static void Flush(void) {
  WriteAll(tty, out, outLength);
  outLength = 0;
}

/* Brings the terminal's copy of the line up to date: back to where the line first differs, the
 * new bytes, and blanks over what is no longer there. */
static void EchoChanges(void) {
  if (lowestSince < shownLength) PutByteRepeated('\b', shownLength - lowestSince);
  Put((const char*)line + lowestSince, lineLength - lowestSince);
  if (lineLength < shownLength) {
    PutByteRepeated(' ', shownLength - lineLength);
    PutByteRepeated('\b', shownLength - lineLength);
  }
  shownLength = lowestSince = lineLength;
}

static void ReadKeys(void) {
  EchoChanges();
  Flush();
  keyCount = read(tty, keys, sizeof keys);
  if (keyCount <= 0) Fail();
  keyAt = 0;
}

/* One typed line into `line`, echoed; Enter echoes CR LF. */
static void ReadLine(void) {
  lineLength = shownLength = lowestSince = 0;
  for (;;) {
    if (keyAt == keyCount) ReadKeys();
    const unsigned char key = keys[keyAt++];
    if (key == '\r') {
      EchoChanges();
      PUT_TEXT("\r\n");
      return;
    }
    if (key == 127 || key == 8) {
      if (lineLength > 0 && --lineLength < lowestSince) lowestSince = lineLength;
    } else if (key >= 32 && lineLength < kLongestLine) {
      line[lineLength++] = key;
    }
  }
}

/* The decimal tokens of `bytes`, through `into`; a token may go on in the next call. False on a
 * byte that is neither a digit nor a separator. */
struct Tokens {
  uint32_t value;
  int inToken;
};

static int ScanTokens(const unsigned char* bytes, size_t length, struct Tokens* tokens,
                      void (*take)(uint32_t)) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char byte = bytes[i];
    if (byte >= '0' && byte <= '9') {
      tokens->value = tokens->value * 10 + (uint32_t)(byte - '0');
      tokens->inToken = 1;
    } else if (byte <= ' ') {
      if (tokens->inToken) take(tokens->value);
      tokens->value = 0;
      tokens->inToken = 0;
    } else {
      return 0;
    }
  }
  return 1;
}

static void EndTokens(struct Tokens* tokens, void (*take)(uint32_t)) {
  if (tokens->inToken) take(tokens->value);
  tokens->value = 0;
  tokens->inToken = 0;
}

static void TakeTyped(uint32_t value) {
  typed[typedCount++] = value;
}

/* The next number typed; lines without one are passed. */
static uint32_t TypedNumber(void) {
  while (typedAt == typedCount) {
    ReadLine();
    struct Tokens tokens = {0, 0};
    typedCount = typedAt = 0;
    if (!ScanTokens(line, lineLength, &tokens, TakeTyped)) Fail();
    EndTokens(&tokens, TakeTyped);
  }
  lineOpen = 1;
  return typed[typedAt++];
}

/* Passes the rest of the line a number was taken from, or else the next line typed. */
static void SkipTypedLine(void) {
  if (!lineOpen) ReadLine();
  lineOpen = 0;
  typedCount = typedAt = 0;
}

/* The file's tokens, through `take`, read 64 KiB at a time until `wanted` are taken. */
static unsigned taken;
static void ReadNumbers(const char* name, void (*take)(uint32_t), unsigned wanted) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail();
  struct Tokens tokens = {0, 0};
  ssize_t got = 0;
  taken = 0;
  while (taken < wanted && (got = read(fd, block, sizeof block)) > 0) {
    if (!ScanTokens(block, (size_t)got, &tokens, take)) Fail();
  }
  if (got < 0 || close(fd) != 0) Fail();
  EndTokens(&tokens, take);
  if (taken < wanted) Fail();
}

static void TakeDrawn(uint32_t value) {
  if (taken < (kWeeks - 1) * kNumbersPerWeek) {
    table[taken / kNumbersPerWeek + 1][taken % kNumbersPerWeek + 1] = (uint8_t)value;
  }
  ++taken;
}

static unsigned frequencies[256];
static void TakeCounted(uint32_t value) {
  ++frequencies[value & 0xff];
  ++taken;
}

static void ShowWeek(const uint8_t* week) {
  for (int i = 1; i <= kNumbersPerWeek; ++i) {
    PutNumber(week[i]);
    PUT_TEXT("  ");
  }
}

static void EnterLastWeek(uint8_t* week) {
  PUT_TEXT("\x1b[2J\x1b[1;10HAdja meg az 52. h\xc3\xa9t lott\xc3\xb3sz\xc3\xa1mait!");
  for (unsigned i = 1; i <= kNumbersPerWeek; ++i) {
    MoveTo(10, 2 * i + 1);
    PutNumber(i);
    PUT_TEXT(". sz\xc3\xa1m = ");
    week[i] = (uint8_t)TypedNumber();
  }
  for (int i = 1; i < kNumbersPerWeek; ++i) {
    for (int j = i + 1; j <= kNumbersPerWeek; ++j) {
      if (week[i] > week[j]) {
        const uint8_t greater = week[i];
        week[i] = week[j];
        week[j] = greater;
      }
    }
  }
  MoveTo(10, 13);
  ShowWeek(week);
}

static void ShowStatistics(void) {
  int drawn[kHighestNumber + 1] = {0};
  unsigned odd = 0;
  for (int week = 1; week < kWeeks; ++week) {
    for (int i = 1; i <= kNumbersPerWeek; ++i) {
      const uint8_t number = table[week][i];
      if (number >= 1 && number <= kHighestNumber) drawn[number] = 1;
      odd += number % 2;
    }
  }
  int undrawn = 0;
  for (int number = 1; number <= kHighestNumber; ++number) undrawn |= !drawn[number];
  MoveTo(10, 19);
  if (undrawn) {
    PUT_TEXT("Van olyan sz\xc3\xa1m, amit nem h\xc3\xbaztak ki.");
  } else {
    PUT_TEXT("Nincs olyan sz\xc3\xa1m, amit nem h\xc3\xbaztak ki.");
  }
  MoveTo(10, 21);
  PutNumber(odd);
  PUT_TEXT(" alkalommal h\xc3\xbaztak p\xc3\xa1ratlan sz\xc3\xa1mot.");
}

/* The year as 52 lines of five numbers, each followed by a blank, ended by CR LF: a new file,
 * flushed to the disk, renamed over the old one, and the directory flushed. */
static void SaveYear(void) {
  static char text[kWeeks * (kNumbersPerWeek * 4 + 2)];
  size_t length = 0;
  for (int week = 1; week <= kWeeks; ++week) {
    for (int i = 1; i <= kNumbersPerWeek; ++i) {
      unsigned value = table[week][i];
      if (value >= 100) text[length++] = (char)('0' + value / 100);
      if (value >= 10) text[length++] = (char)('0' + value / 10 % 10);
      text[length++] = (char)('0' + value % 10);
      text[length++] = ' ';
    }
    text[length++] = '\r';
    text[length++] = '\n';
  }
  int fd = open(".lotto52.ki.floor", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) Fail();
  WriteAll(fd, text, length);
  if (fsync(fd) != 0 || close(fd) != 0) Fail();
  if (rename(".lotto52.ki.floor", "lotto52.ki") != 0) Fail();
  int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || fsync(directory) != 0 || close(directory) != 0) Fail();
}

static void ShowFrequencies(void) {
  static const uint8_t kPrimes[] = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,
                                    41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89};
  PUT_TEXT("\x1b[2J\x1b[2;10HA kih\xc3\xbazott sz\xc3\xa1mok gyakoris\xc3\xa1ga.");
  ReadNumbers("lotto52.ki", TakeCounted, kWeeks * kNumbersPerWeek);
  for (unsigned number = 1; number <= kHighestNumber; ++number) {
    MoveTo(3 * ((number - 1) % 15) + 8, 2 * ((number - 1) / 15) + 7);
    PutNumber(frequencies[number]);
  }
  PUT_TEXT("\x1b[22;10HA k\xc3\xb6vetkez\xc3\xb4 pr\xc3\xadmeket nem h\xc3\xbazt\xc3\xa1k ki.");
  MoveTo(10, 24);
  for (size_t i = 0; i < sizeof kPrimes; ++i) {
    if (frequencies[kPrimes[i]] == 0) {
      PutNumber(kPrimes[i]);
      PUT_TEXT("   ");
    }
  }
}

int main(void) {
  tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0 || tcgetattr(tty, &saved) != 0) return 1;
  struct termios raw = saved;
  cfmakeraw(&raw);
  if (tcsetattr(tty, TCSANOW, &raw) != 0) return 1;

  EnterLastWeek(table[kWeeks]);
  MoveTo(10, 15);
  PUT_TEXT("Adjon meg egy sz\xc3\xa1mot 1-51 k\xc3\xb6z\xc3\xb6tt! N = ");
  const uint32_t chosen = TypedNumber() & 0xff;
  SkipTypedLine();
  ReadNumbers("lottosz.dat", TakeDrawn, (kWeeks - 1) * kNumbersPerWeek);
  MoveTo(10, 17);
  if (chosen >= 1 && chosen <= kWeeks) ShowWeek(table[chosen]);
  ShowStatistics();
  SaveYear();
  PUT_TEXT(
      "\x1b[23;10HA f\xc3\xa1jl ki\xc3\xadr\xc3\xa1sa befejez\xc3\xb4"
      "d\xc3\xb6tt");
  SkipTypedLine();
  ShowFrequencies();
  SkipTypedLine();
  SkipTypedLine();
  Flush();
  tcsetattr(tty, TCSANOW, &saved);
  return 0;
}
