// Runs a program on a pseudo-terminal of its own, as a user at a terminal meets it, and measures
// it: the time to its first prompt, the echo latency of keys typed at that prompt, the time to
// echo a paste of keys, and whole scripted runs (wall time, CPU time, bytes written to the
// terminal, peak resident memory). Prints its figures as "name=value" lines for scripts/bench.sh.
//
//   pty_driver [options] startup RUNS -- command...
//   pty_driver [options] echo PAIRS -- command...
//   pty_driver [options] paste PAIRS -- command...
//   pty_driver [options] run RUNS -- command...
//
// Options:
//   --size COLSxROWS   the terminal's size (default 80x25)
//   --dir DIR          working directory of the program
//   --env NAME=VALUE   set for the program only (repeatable)
//   --keys BYTES       the key script of a run, typed once the first prompt is drawn (\r, \xHH
//                      and \\ escapes are understood)
//   --save FILE        the terminal bytes of the first run
//   --samples FILE     appends every sample, in microseconds, one a line, so that batches run
//                      apart can be taken together
//   --marker TEXT      what shows that the first prompt is drawn
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSafetyTimeoutMs = 20000;
// Both programs draw this, the start of their first prompt, in the write that ends their start-up.
constexpr char kFirstPromptMarker[] = "1. sz\xc3\xa1m =";
constexpr char kDigit = '5';
constexpr char kBackspace = 127;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "pty_driver: %s\n", what.c_str());
  std::exit(2);
}

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  size_t index = static_cast<size_t>(fraction * static_cast<double>(samples.size()));
  return samples[std::min(index, samples.size() - 1)];
}
double Median(const std::vector<double>& samples) {
  return Percentile(samples, 0.5);
}

size_t CountOccurrences(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

struct Options {
  int columns = 80;
  int rows = 25;
  std::string directory = ".";
  std::string keys;
  std::string saveFile;
  std::string samplesFile;
  std::string marker = kFirstPromptMarker;
  std::vector<std::string> environment;
  std::string mode;
  int count = 0;
  std::vector<char*> command;
};

// One program on a new pseudo-terminal of the options' size that starts in the usual cooked mode;
// the terminal is its controlling terminal and its standard input, output and error.
class Session {
 public:
  Session(const Options& options) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) Fail("openpty failed");
    start_ = NowNs();
    pid_ = fork();
    if (pid_ < 0) Fail("fork failed");
    if (pid_ == 0) RunChild(options, slave);
    close(slave);
  }
  ~Session() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int64_t start() const { return start_; }
  const std::string& output() const { return output_; }

  void Type(std::string_view keys) {
    while (!keys.empty()) {
      const ssize_t done = write(master_, keys.data(), keys.size());
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) Fail("cannot type on the terminal");
      keys.remove_prefix(static_cast<size_t>(done));
    }
  }

  // Types all of `keys` while reading what the program writes meanwhile, as a paste into a
  // terminal does: a program that echoes as it reads would otherwise block on a full terminal.
  void TypeWhileReading(std::string_view keys) {
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    while (!keys.empty()) {
      pollfd ready{master_, POLLIN | POLLOUT, 0};
      if (poll(&ready, 1, kSafetyTimeoutMs) <= 0) Fail("the program stopped reading");
      if (ready.revents & POLLIN) ReadSome(0);
      if (!(ready.revents & POLLOUT)) continue;
      const ssize_t done = write(master_, keys.data(), keys.size());
      if (done < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (done <= 0) Fail("cannot type on the terminal");
      keys.remove_prefix(static_cast<size_t>(done));
    }
    fcntl(master_, F_SETFL, flags);
  }

  // Reads until the output holds `count` bytes; returns when the last of them arrived.
  int64_t ReadUntilLength(size_t count) {
    while (output_.size() < count) {
      if (!ReadSome(kSafetyTimeoutMs)) Fail("the program stopped writing");
    }
    return NowNs();
  }

  // Reads until `text` shows in the output from `searchFrom` on; returns when the bytes that
  // completed it arrived.
  int64_t ReadUntil(std::string_view text, size_t searchFrom = 0) {
    while (output_.find(text, searchFrom) == std::string::npos) {
      if (output_.size() >= text.size())
        searchFrom = std::max(searchFrom, output_.size() - text.size());
      if (!ReadSome(kSafetyTimeoutMs)) {
        std::string message = "\"";
        message.append(text).append("\" never came");
        Fail(message);
      }
    }
    return NowNs();
  }

  // Reads until nothing comes for `quietMs`.
  void ReadUntilQuiet(int quietMs) {
    while (ReadSome(quietMs)) {
    }
  }

  // Reads to the end of the output and reaps the program.
  int64_t Finish(rusage& usage, int& status) {
    while (ReadSome(kSafetyTimeoutMs)) {
    }
    if (wait4(pid_, &status, 0, &usage) != pid_) Fail("wait4 failed");
    pid_ = -1;
    return NowNs();
  }

 private:
  [[noreturn]] static void RunChild(const Options& options, int slave) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    if (chdir(options.directory.c_str()) != 0) _exit(126);
    // The same terminal type and character set on every machine: xterm, UTF-8.
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    for (const std::string& entry : options.environment) putenv(const_cast<char*>(entry.c_str()));
    execvp(options.command[0], options.command.data());
    _exit(127);
  }

  // False at the end of the output or when nothing came within the timeout.
  bool ReadSome(int timeoutMs) {
    pollfd ready{master_, POLLIN, 0};
    for (;;) {
      const int events = poll(&ready, 1, timeoutMs);
      if (events < 0 && errno == EINTR) continue;
      if (events <= 0) return false;
      char chunk[65536];
      const ssize_t got = read(master_, chunk, sizeof chunk);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return false;  // EIO: the program closed the terminal
      output_.append(chunk, static_cast<size_t>(got));
      return true;
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int64_t start_ = 0;
  std::string output_;
};

int64_t TimeNs(const timeval& time) {
  return int64_t{time.tv_sec} * 1000000000 + int64_t{time.tv_usec} * 1000;
}

double Microseconds(int64_t ns) {
  return static_cast<double>(ns) / 1000.0;
}

void AppendSamples(const Options& options, const std::vector<double>& samples) {
  if (options.samplesFile.empty()) return;
  std::ofstream out(options.samplesFile, std::ios::app);
  for (const double sample : samples) out << sample << '\n';
}

void MeasureStartup(const Options& options) {
  std::vector<double> samples;
  for (int run = 0; run < options.count; ++run) {
    Session session(options);
    samples.push_back(Microseconds(session.ReadUntil(options.marker) - session.start()));
  }
  std::printf("startup_median_us=%.1f\nstartup_p90_us=%.1f\nstartup_runs=%zu\n", Median(samples),
              Percentile(samples, 0.9), samples.size());
  AppendSamples(options, samples);
}

// Types a digit and Backspace in turn at the first prompt and times each echo: the echo of a key
// is complete when as many bytes have come as the same key's echo took when it was first typed.
void MeasureEcho(const Options& options) {
  Session session(options);
  session.ReadUntil(options.marker);
  session.ReadUntilQuiet(100);
  size_t before = session.output().size();
  session.Type(std::string(1, kDigit));
  session.ReadUntilQuiet(50);
  const std::string digitEcho = session.output().substr(before);
  before = session.output().size();
  session.Type(std::string(1, kBackspace));
  session.ReadUntilQuiet(50);
  const std::string backspaceEcho = session.output().substr(before);
  if (digitEcho.empty() || backspaceEcho.empty()) Fail("no echo");

  std::vector<double> samples;
  for (int pair = 0; pair < options.count; ++pair) {
    for (const auto& [key, echo] : {std::pair{kDigit, &digitEcho}, {kBackspace, &backspaceEcho}}) {
      const size_t from = session.output().size();
      const int64_t typed = NowNs();
      session.Type(std::string(1, key));
      samples.push_back(Microseconds(session.ReadUntilLength(from + echo->size()) - typed));
      if (session.output().compare(from, std::string::npos, *echo) != 0) {
        Fail("an echo differed from the first echo of the same key");
      }
    }
  }
  AppendSamples(options, samples);
  std::printf("echo_median_us=%.1f\necho_p99_us=%.1f\necho_keys=%zu\n", Median(samples),
              Percentile(samples, 0.99), samples.size());
  std::printf("echo_digit_bytes=%zu\necho_backspace_bytes=%zu\n", digitEcho.size(),
              backspaceEcho.size());
}

// Pastes digit and Backspace pairs and an Enter at the first prompt, all at once, and times them
// from the first byte typed to the arrival of the Enter's echo, CR LF, which nothing else echoes.
// The screen is then as before the paste, with the cursor a row further down.
void MeasurePaste(const Options& options) {
  Session session(options);
  session.ReadUntil(options.marker);
  session.ReadUntilQuiet(100);
  std::string keys;
  for (int pair = 0; pair < options.count; ++pair) keys += {kDigit, kBackspace};
  keys += '\r';
  const size_t from = session.output().size();
  const int64_t typed = NowNs();
  session.TypeWhileReading(keys);
  const int64_t echoed = session.ReadUntil("\r\n", from);
  std::printf("paste_us=%.1f\npaste_bytes=%zu\n", Microseconds(echoed - typed),
              session.output().size() - from);
  AppendSamples(options, {Microseconds(echoed - typed)});
}

void MeasureRuns(const Options& options) {
  std::vector<double> wallTimes;
  std::vector<double> cpuTimes;
  std::vector<double> peakMemory;
  std::string firstOutput;
  int status = 0;
  bool outputsAlike = true;
  for (int run = 0; run < options.count; ++run) {
    Session session(options);
    session.ReadUntil(options.marker);
    session.Type(options.keys);
    rusage usage{};
    const int64_t end = session.Finish(usage, status);
    wallTimes.push_back(Microseconds(end - session.start()));
    cpuTimes.push_back(Microseconds(TimeNs(usage.ru_utime) + TimeNs(usage.ru_stime)));
    peakMemory.push_back(static_cast<double>(usage.ru_maxrss));
    if (run == 0) {
      firstOutput = session.output();
    } else if (session.output() != firstOutput) {
      outputsAlike = false;
    }
  }
  AppendSamples(options, wallTimes);
  if (!options.saveFile.empty()) {
    std::ofstream(options.saveFile, std::ios::binary) << firstOutput;
  }
  std::printf("run_median_us=%.1f\nrun_cpu_median_us=%.1f\nrun_runs=%zu\npeak_rss_kb=%.0f\n",
              Median(wallTimes), Median(cpuTimes), wallTimes.size(), Median(peakMemory));
  std::printf("output_bytes=%zu\noutputs_alike=%d\nclears_sent=%zu\nexit_status=%d\n",
              firstOutput.size(), outputsAlike ? 1 : 0, CountOccurrences(firstOutput, "\x1b[2J"),
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// "\r", "\x7f" style escapes, so that a key script fits on a command line.
std::string Unescape(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    const char kind = text[++i];
    if (kind == 'r') {
      bytes += '\r';
    } else if (kind == 'x' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      bytes += kind;
    }
  }
  return bytes;
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--size") {
      if (std::sscanf(argv[i + 1], "%dx%d", &options.columns, &options.rows) != 2)
        Fail("--size takes COLUMNSxROWS");
    } else if (name == "--dir") {
      options.directory = argv[i + 1];
    } else if (name == "--env") {
      options.environment.push_back(argv[i + 1]);
    } else if (name == "--keys") {
      options.keys = Unescape(argv[i + 1]);
    } else if (name == "--save") {
      options.saveFile = argv[i + 1];
    } else if (name == "--samples") {
      options.samplesFile = argv[i + 1];
    } else if (name == "--marker") {
      options.marker = argv[i + 1];
    } else {
      Fail("unknown option " + std::string(name));
    }
  }
  if (i + 3 >= argc || std::strcmp(argv[i + 2], "--") != 0) {
    Fail("usage: pty_driver [options] startup|echo|paste|run COUNT -- command...");
  }
  options.mode = argv[i];
  options.count = std::atoi(argv[i + 1]);
  for (int arg = i + 3; arg < argc; ++arg) options.command.push_back(argv[arg]);
  options.command.push_back(nullptr);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const Options options = ParseArguments(argc, argv);
  if (options.mode == "startup") {
    MeasureStartup(options);
  } else if (options.mode == "echo") {
    MeasureEcho(options);
  } else if (options.mode == "paste") {
    MeasurePaste(options);
  } else if (options.mode == "run") {
    MeasureRuns(options);
  } else {
    Fail("unknown mode " + options.mode);
  }
}
