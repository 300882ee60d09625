#include "support/pty_session.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kSafetyTimeout = std::chrono::seconds(10);
constexpr auto kCheckInterval = milliseconds(5);
// Consecutive quiet checks that must all find the program asleep in a read on the terminal.
constexpr int kQuietChecks = 3;
// Under wine: wine starts in seconds, with its processes asleep while they wait for each other, and
// a key travels from the console to the program through wine's server. A wait for keys is only
// trusted after the program's first drawing and a longer quiet.
constexpr auto kWineSafetyTimeout = std::chrono::seconds(30);
constexpr int kWineQuietChecks = 20;

[[noreturn]] void ChildFail(const char* what) {
  const char* reason = strerror(errno);
  dprintf(STDERR_FILENO, "pty_session: %s: %s\n", what, reason);
  _exit(127);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 32 || c == 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// ---- the child of a session ----

struct Pipe {
  int read = -1;
  int write = -1;
};

bool OpenPipes(Pipe& out, Pipe& err) {
  int ends[2][2];
  if (pipe2(ends[0], O_CLOEXEC) != 0 || pipe2(ends[1], O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << strerror(errno);
    return false;
  }
  out = {ends[0][0], ends[0][1]};
  err = {ends[1][0], ends[1][1]};
  return true;
}

// The test process's environment, with the session's entries over it and, unless the session names
// them, the defaults of a UTF-8 terminal.
std::vector<std::string> ChildEnvironment(std::vector<std::string> entries) {
  auto named = [&](const std::string& entry) {
    for (const auto& own : entries) {
      const auto name = own.substr(0, own.find('=')) + "=";
      if (entry.compare(0, name.size(), name) == 0) return true;
    }
    return false;
  };
  for (const std::string fallback : {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}) {
    if (!named(fallback)) entries.emplace_back(fallback);
  }
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!named(*e)) environment.emplace_back(*e);
  }
  // An entry without "=" only removes the variable.
  std::erase_if(entries,
                [](const std::string& entry) { return entry.find('=') == std::string::npos; });
  environment.insert(environment.end(), entries.begin(), entries.end());
  return environment;
}

// The program and its arguments; a Windows program runs under wine.
std::vector<std::string> ChildArguments(const SessionOptions& options, bool underWine) {
  std::vector<std::string> arguments;
  if (underWine) arguments.emplace_back(LOTTO_WINE_RUN);
  arguments.push_back(options.program);
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  return arguments;
}

// The strings as execve takes them, ended by a null.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Account {
  uid_t uid;
  gid_t gid;
};

// Everything the child needs, made before the fork: after it, the child only makes system calls.
struct ChildPlan {
  std::vector<std::string> environment{};
  std::vector<std::string> arguments{};
  std::vector<char*> envp{};
  std::vector<char*> argv{};
  std::string directory{};
  std::optional<Account> account{};
  int terminal = -1;  // the slave side
  Pipe out{}, err{};
  // Wine's console draws only when standard output or standard error is the terminal.
  bool stderrOnTerminal = false;
};

// Fills `plan` in place: its pointers point into its own strings.
bool PlanChild(const SessionOptions& options, bool underWine, ChildPlan& plan) {
  const std::string& user = options.user;
  if (!user.empty() && user.find_first_not_of("0123456789") == std::string::npos) {
    const auto id = static_cast<uid_t>(std::stoul(user));
    plan.account = Account{id, id};
  } else if (!user.empty()) {
    const passwd* account = getpwnam(options.user.c_str());
    if (account == nullptr) {
      ADD_FAILURE() << "no user " << options.user;
      return false;
    }
    plan.account = Account{account->pw_uid, account->pw_gid};
  }
  plan.environment = ChildEnvironment(options.environment);
  plan.arguments = ChildArguments(options, underWine);
  plan.envp = Pointers(plan.environment);
  plan.argv = Pointers(plan.arguments);
  plan.directory = options.directory.string();
  plan.stderrOnTerminal = underWine && !options.noTerminal;
  return true;
}

// A new session whose controlling terminal is the slave side.
void TakeTerminal(const SessionOptions& options, const ChildPlan& plan) {
  if (setsid() < 0) ChildFail("setsid");
  if (!options.noTerminal && ioctl(plan.terminal, TIOCSCTTY, 0) != 0) ChildFail("TIOCSCTTY");
}

// A process of the session in a group of its own, as a job-control shell is, whose child joins
// the group of the caller (the program) and sleeps there with SIGURG blocked: the program's group
// is then not orphaned, and a SIGURG sent to the group stays pending at the child. Both go when
// their parent does. Returns once the child is in the group.
void JoinAJobControlSession() {
  const pid_t program = getpid();
  int joined[2];
  if (pipe(joined) != 0) ChildFail("pipe");
  const pid_t shell = fork();
  if (shell < 0) ChildFail("fork");
  if (shell == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, 0);
    const bool inTheGroup = fork() == 0;
    if (inTheGroup) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      sigset_t urgent;
      sigemptyset(&urgent);
      sigaddset(&urgent, SIGURG);
      sigprocmask(SIG_BLOCK, &urgent, nullptr);
      setpgid(0, program);
    }
    close_range(0, ~0U, 0);  // the pipe's end too: the program waits for both to close it
    for (;;) pause();
  }
  close(joined[1]);
  char byte;
  while (read(joined[0], &byte, 1) > 0) {
  }
  close(joined[0]);
}

// Standard input, output and error as the session asks; no other descriptor is inherited.
void ConnectStandardStreams(const SessionOptions& options, const ChildPlan& plan) {
  int input = plan.terminal;
  if (options.noTerminal || options.stdinFromNull) {
    input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0) ChildFail("open /dev/null");
  }
  const bool onTerminal = options.streamsOnTerminal && !options.noTerminal;
  int output = onTerminal ? plan.terminal : plan.out.write;
  if (!options.stdoutFile.empty()) {
    output = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) ChildFail("open the file of standard output");
  }
  const int error = onTerminal || plan.stderrOnTerminal ? plan.terminal : plan.err.write;
  if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
      dup2(error, STDERR_FILENO) < 0) {
    ChildFail("dup2");
  }
  close_range(3, ~0U, 0);
}

void DropToAccount(const Account& account) {
  if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) {
    ChildFail("dropping to the user");
  }
}

void SetLimit(int resource, long long value, const char* what) {
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  if (value >= 0 && setrlimit(resource, &limit) != 0) ChildFail(what);
}

// Nothing that the test process ignores or blocks is inherited, but what the session asks for.
void ResetSignals(const std::vector<int>& ignored, const std::vector<int>& blocked) {
  for (int number = 1; number <= SIGRTMAX; ++number) signal(number, SIG_DFL);
  for (const int number : ignored) signal(number, SIG_IGN);
  sigset_t mask;
  sigemptyset(&mask);
  for (const int number : blocked) sigaddset(&mask, number);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

[[noreturn]] void RunChild(const SessionOptions& options, const ChildPlan& plan) {
  TakeTerminal(options, plan);
  if (options.jobControl) JoinAJobControlSession();
  ConnectStandardStreams(options, plan);
  if (chdir(plan.directory.c_str()) != 0) ChildFail("chdir");
  if (plan.account) DropToAccount(*plan.account);
  SetLimit(RLIMIT_FSIZE, options.fileSizeLimit, "limiting the file size");
  ResetSignals(options.ignoredSignals, options.blockedSignals);
  for (const int fd : options.closedDescriptors) close(fd);
  // Last: no descriptor is opened after it.
  SetLimit(RLIMIT_NOFILE, options.openFilesLimit, "limiting the open files");
  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  ChildFail("execve");
}

}  // namespace

// ---- WorkDir ----

WorkDir::WorkDir() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lotto-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << strerror(errno);
  }
  path_ = pattern;
}

WorkDir::~WorkDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WorkDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "could not write " << (path_ / name);
}

std::optional<std::string> WorkDir::Read(const std::string& name) const {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path_ / name, error)) return std::nullopt;
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WorkDir::Exists(const std::string& name) const {
  std::error_code error;
  return std::filesystem::symlink_status(path_ / name, error).type() !=
         std::filesystem::file_type::not_found;
}

// ---- helpers ----

std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << "(column " << position.column << ", row " << position.row << ")";
}

::testing::AssertionResult SameTerminalSettings(const termios& expected, const termios& actual) {
  // Field by field: the padding between them is not part of the settings, and a copy of the
  // structure need not carry it.
  bool same = true;
  auto result = ::testing::AssertionFailure() << "terminal settings differ:";
  auto field = [&](const char* name, unsigned long a, unsigned long b) {
    if (a == b) return;
    same = false;
    result << std::hex << " " << name << " 0x" << a << " -> 0x" << b << std::dec;
  };
  field("c_iflag", expected.c_iflag, actual.c_iflag);
  field("c_oflag", expected.c_oflag, actual.c_oflag);
  field("c_cflag", expected.c_cflag, actual.c_cflag);
  field("c_lflag", expected.c_lflag, actual.c_lflag);
  field("c_line", expected.c_line, actual.c_line);
  for (size_t i = 0; i < NCCS; ++i) {
    if (expected.c_cc[i] != actual.c_cc[i]) {
      same = false;
      result << " c_cc[" << i << "] " << int{expected.c_cc[i]} << " -> " << int{actual.c_cc[i]};
    }
  }
  field("ispeed", cfgetispeed(&expected), cfgetispeed(&actual));
  field("ospeed", cfgetospeed(&expected), cfgetospeed(&actual));
  return same ? ::testing::AssertionSuccess() : result;
}

// ---- PtySession ----

PtySession::PtySession(SessionOptions options) : options_(std::move(options)) {
  vt_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen, 1);
  Start();
}

PtySession::~PtySession() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
  for (int fd : {master_, slave_, stdoutFd_, stderrFd_}) {
    if (fd >= 0) close(fd);
  }
  vterm_free(vt_);
}

// The pseudo-terminal of the window's size, its master side read without waiting.
bool PtySession::OpenTerminal() {
  winsize size{};
  if (!options_.windowSizeUnknown) {
    size.ws_row = static_cast<unsigned short>(options_.rows);
    size.ws_col = static_cast<unsigned short>(options_.columns);
  }
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << strerror(errno);
    return false;
  }
  ioctl(slave_, TIOCSWINSZ, &size);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(master_);
  slaveName_ = ttyname(slave_) ? ttyname(slave_) : "";
  tcgetattr(slave_, &initialSettings_);
  const std::string& early = options_.typedBeforeStart;
  if (write(master_, early.data(), early.size()) != static_cast<ssize_t>(early.size())) {
    ADD_FAILURE() << "typing before the start failed";
  }
  return true;
}

void PtySession::Start() {
  Pipe out, err;
  if (!OpenPipes(out, err)) return;
  if (!options_.noTerminal && !OpenTerminal()) return;
  underWine_ = IsWindowsProgram(options_.program);
  ChildPlan plan{.terminal = slave_, .out = out, .err = err};
  if (!PlanChild(options_, underWine_, plan)) return;
  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
    return;
  }
  if (pid_ == 0) RunChild(options_, plan);
  close(out.write);
  close(err.write);
  if (options_.stdoutReaderGone) {
    close(out.read);
    out.read = -1;
  }
  stdoutFd_ = out.read;
  stderrFd_ = err.read;
  if (stdoutFd_ >= 0) SetNonBlocking(stdoutFd_);
  SetNonBlocking(stderrFd_);
}

// Reads what is there on `fd` now. Returns false at its end (the descriptor is then closed).
bool PtySession::ReadAvailable(int& fd, std::string& sink, bool toScreen) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      sink.append(buf, static_cast<size_t>(n));
      if (toScreen) FeedScreen({buf, static_cast<size_t>(n)});
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    close(fd);  // end of file, or EIO on a master whose slave side is closed
    fd = -1;
    return false;
  }
}

void PtySession::Pump(milliseconds timeout) {
  struct Source {
    int* fd;
    std::string* sink;
    bool toScreen;
  } sources[] = {
      {&master_, &output_, true}, {&stdoutFd_, &stdout_, false}, {&stderrFd_, &stderr_, false}};
  pollfd fds[3];
  Source* which[3];
  nfds_t count = 0;
  for (auto& s : sources) {
    if (*s.fd < 0) continue;
    fds[count] = {*s.fd, POLLIN, 0};
    which[count++] = &s;
  }
  if (count == 0) {
    usleep(static_cast<useconds_t>(timeout.count()) * 1000);
    return;
  }
  int ready = poll(fds, count, static_cast<int>(timeout.count()));
  if (ready <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents != 0) ReadAvailable(*which[i]->fd, *which[i]->sink, which[i]->toScreen);
  }
}

bool PtySession::Reap(int flags) {
  if (reaped_ || pid_ <= 0) return reaped_;
  for (;;) {
    pid_t r = waitpid(pid_, &status_, flags);
    if (r == pid_) {
      reaped_ = true;
      if (slave_ >= 0) {
        tcgetattr(slave_, &finalSettings_);
        ioctl(slave_, FIONREAD, &unreadAtExit_);
      }
      return true;
    }
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
}

// Once the child is gone: closing the parent's slave makes the master report the end of the data
// only after everything the child wrote has been delivered, so nothing is lost to timing. Under
// wine the console draws and restores the terminal until it ends, a moment after the program.
void PtySession::DrainAfterExit() {
  if (underWine_) {
    const auto consoleDeadline = Clock::now() + std::chrono::seconds(5);
    while (SessionAlive(pid_) && Clock::now() < consoleDeadline) Pump(milliseconds(10));
    if (slave_ >= 0) {
      tcgetattr(slave_, &finalSettings_);
      ioctl(slave_, FIONREAD, &unreadAtExit_);
    }
  }
  if (slave_ >= 0) {
    close(slave_);
    slave_ = -1;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while ((master_ >= 0 || stdoutFd_ >= 0 || stderrFd_ >= 0) && Clock::now() < deadline) {
    Pump(milliseconds(20));
  }
}

std::optional<long long> PtySession::BytesReadByChild() const {
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

bool PtySession::AsleepInTerminalRead() const {
  int queued = 0;
  if (ioctl(slave_, FIONREAD, &queued) != 0 || queued != 0) return false;
  if (unreadTyped_ > 0) {
    auto readNow = BytesReadByChild();
    if (readNow && *readNow - readBase_ < unreadTyped_) return false;
  }
  const std::string proc = "/proc/" + std::to_string(pid_);
  std::string stat = ReadWholeFile(proc + "/stat");
  auto paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'S') {
    return false;
  }
  std::istringstream syscall(ReadWholeFile(proc + "/syscall"));
  long number = -1;
  std::string fdText;
  if (!(syscall >> number >> fdText) || number != SYS_read) return false;
  // The read must be on the terminal (its own name, or /dev/tty: the child's controlling
  // terminal is this one), not on a file. A child in a mount namespace of its own may show the
  // terminal under another name: then the device tells (that of /dev/tty, or this terminal's).
  const std::string fdLink = proc + "/fd/" + std::to_string(std::stol(fdText, nullptr, 16));
  char target[256];
  ssize_t n = readlink(fdLink.c_str(), target, sizeof target - 1);
  if (n <= 0 || slaveName_.empty()) return true;
  const std::string_view file(target, static_cast<size_t>(n));
  if (file == slaveName_ || file == "/dev/tty") return true;
  struct ::stat readFrom {
  }, terminal{};
  if (::stat(fdLink.c_str(), &readFrom) != 0 || !S_ISCHR(readFrom.st_mode)) return false;
  return readFrom.st_rdev == makedev(5, 0) ||
         (fstat(slave_, &terminal) == 0 && readFrom.st_rdev == terminal.st_rdev);
}

PtySession::WaitResult PtySession::Wait() {
  if (reaped_ || pid_ <= 0 || slave_ < 0) return WaitResult::kExited;
  const auto deadline = Clock::now() + SafetyTimeout();
  int quiet = 0;
  size_t seen = 0;
  while (Clock::now() < deadline) {
    Pump(kCheckInterval);
    if (Reap(WNOHANG)) {
      DrainAfterExit();
      return WaitResult::kExited;
    }
    const size_t total = output_.size() + stdout_.size() + stderr_.size();
    if (underWine_ ? WaitsUnderWine() : AsleepInTerminalRead()) {
      quiet = (total == seen) ? quiet + 1 : 1;
    } else {
      quiet = 0;
    }
    seen = total;
    if (quiet >= QuietChecksNeeded()) {
      unreadTyped_ = 0;
      return WaitResult::kInput;
    }
  }
  return WaitResult::kTimedOut;
}

bool PtySession::WaitForInput() {
  switch (Wait()) {
    case WaitResult::kInput:
      return true;
    case WaitResult::kExited:
      ADD_FAILURE() << "the program ended (" << DescribeStatus(status_)
                    << ") instead of waiting for keys\n"
                    << Dump();
      return false;
    case WaitResult::kTimedOut:
      break;
  }
  ADD_FAILURE() << "the program did not wait for keys within the safety timeout\n" << Dump();
  return false;
}

bool PtySession::WaitForInputOrExit() {
  switch (Wait()) {
    case WaitResult::kInput:
      return true;
    case WaitResult::kExited:
      return false;
    case WaitResult::kTimedOut:
      break;
  }
  ADD_FAILURE() << "the program neither waited for keys nor ended within the safety timeout\n"
                << Dump();
  return false;
}

void PtySession::Type(std::string_view bytes) {
  if (master_ < 0 || reaped_) {
    ADD_FAILURE() << "typing \"" << Printable(bytes) << "\" with no program running";
    return;
  }
  if (unreadTyped_ == 0) readBase_ = BytesReadByChild().value_or(0);
  const std::string typed = InTerminalCharset(bytes);
  unreadTyped_ += static_cast<long long>(typed.size());
  std::string_view left = typed;
  const auto deadline = Clock::now() + SafetyTimeout();
  while (!left.empty()) {
    const ssize_t n = write(master_, left.data(), left.size());
    if (n > 0) {
      left.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "writing to the terminal failed: " << strerror(errno);
      return;
    } else if (Reap(WNOHANG)) {
      return;  // the program ended: the rest would never be read
    } else if (Clock::now() > deadline) {
      ADD_FAILURE() << "the terminal took no more keys within the safety timeout: " << left.size()
                    << " of " << typed.size() << " bytes not typed\n"
                    << Dump();
      return;
    } else {
      // The terminal's input queue is full until the program reads; what it writes meanwhile is
      // read, so that it never waits for the screen.
      Pump(milliseconds(1));
    }
  }
}

// After the first drawing the program runs in the prefix that the session's environment names.
bool PtySession::WaitsUnderWine() {
  if (output_.empty()) return false;
  if (winePrefix_.empty()) winePrefix_ = WinePrefixOf(pid_);
  return SessionAsleep(pid_, winePrefix_) && UnreadInput() == 0;
}

std::chrono::seconds PtySession::SafetyTimeout() const {
  return underWine_ ? kWineSafetyTimeout : kSafetyTimeout;
}

int PtySession::QuietChecksNeeded() const {
  return underWine_ ? kWineQuietChecks : kQuietChecks;
}

int PtySession::WaitForExit() {
  if (pid_ <= 0) return -1;
  const auto deadline = Clock::now() + SafetyTimeout();
  while (!Reap(WNOHANG) && Clock::now() < deadline) Pump(milliseconds(10));
  if (!reaped_) {
    kill(pid_, SIGKILL);
    Reap(0);
    ADD_FAILURE() << "the program did not end within the safety timeout and was killed\n" << Dump();
  }
  DrainAfterExit();
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

std::string PtySession::Row(int row) const {
  VTermScreen* screen = vterm_obtain_screen(vt_);
  std::string text;
  size_t kept = 0;  // length up to the last non-blank cell
  for (int col = 0; col < options_.columns; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, col}, &cell);
    if (cell.chars[0] == 0 || cell.chars[0] == ' ') {
      text += ' ';
      continue;
    }
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide character
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(text, cell.chars[i]);
    }
    kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::vector<std::string> PtySession::Screen() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= options_.rows; ++row) rows.push_back(Row(row));
  return rows;
}

Position PtySession::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
}

std::string PtySession::Dump() const {
  std::ostringstream out;
  out << "screen (" << options_.columns << "x" << options_.rows << "), cursor " << Cursor()
      << ":\n";
  for (int row = 1; row <= options_.rows; ++row) {
    char label[16];
    snprintf(label, sizeof label, "%2d |", row);
    out << label << Row(row) << "\n";
  }
  out << "stdout: \"" << Printable(stdout_) << "\"\n";
  out << "stderr: \"" << Printable(stderr_) << "\"\n";
  out << (reaped_ ? DescribeStatus(status_) : std::string("still running")) << "\n";
  return out.str();
}

}  // namespace e2e
