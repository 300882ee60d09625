// PtySession's control from outside: signals, stops, the window's size, and the terminal's
// character set.
#include <iconv.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "support/pty_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
// Bounds WaitForStop and PumpUntil, which return as soon as their condition holds, so only a
// failing test waits this long.
constexpr auto kStopTimeout = std::chrono::seconds(10);

// The text converted between two iconv character sets; a character that the target lacks, or a
// malformed byte, becomes "?". With `cut`, a character that the text ends inside is left there
// instead, for the next piece.
std::string Convert(std::string_view text, const std::string& to, const std::string& from,
                    std::string* cut = nullptr) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert from " << from << " to " << to;
    return std::string(text);
  }
  std::string out;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char buffer[256];
    char* toPtr = buffer;
    size_t room = sizeof buffer;
    // Even when it fails, iconv moves `in` and `toPtr` past what it did convert, so that output is
    // kept before the error is looked at. E2BIG only means that the 256 bytes are full, and the
    // loop goes on.
    const size_t done = iconv(converter, &in, &inLeft, &toPtr, &room);
    out.append(buffer, static_cast<size_t>(toPtr - buffer));
    if (done == static_cast<size_t>(-1) && errno == EINVAL && cut != nullptr) {
      cut->assign(in, inLeft);
      break;
    }
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // Stepping over one byte for each "?" makes sure that the loop ends.
      out += '?';
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return out;
}

}  // namespace

void PtySession::Signal(int signal) {
  // kill takes 0 or a negative pid as a whole group or more, and the pid of a reaped child may
  // belong to another process by now.
  if (pid_ <= 0 || reaped_ || kill(pid_, signal) != 0) {
    ADD_FAILURE() << "could not send " << strsignal(signal) << " to the program";
  }
}

bool PtySession::WaitForStop() {
  const auto deadline = Clock::now() + kStopTimeout;
  while (Clock::now() < deadline) {
    // Output is read while waiting, or a program blocked on a full terminal might never get as far
    // as stopping.
    Pump(std::chrono::milliseconds(5));
    if (Reap(WNOHANG)) {
      DrainAfterExit();
      ADD_FAILURE() << "the program ended instead of stopping\n" << Dump();
      return false;
    }
    // Only a stop is reported and taken here; an end is left for Reap.
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 when there is nothing to report, and si_pid then stays
    // 0. A stop is consumed here, so a second call needs a new one.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG) == 0 &&
        info.si_pid == pid_) {
      return true;
    }
  }
  ADD_FAILURE() << "the program did not stop within the safety timeout\n" << Dump();
  return false;
}

void PtySession::Resize(int columns, int rows) {
  Pump(std::chrono::milliseconds(0));  // what was drawn before lands on the old screen
  options_.columns = columns;
  options_.rows = rows;
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Last, because the kernel answers a changed size with SIGWINCH: what the program redraws must
  // find the emulated screen already resized.
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << strerror(errno);
}

int PtySession::TerminatingSignal() const {
  // Before the child is reaped status_ means nothing, so 0 stands for a running program as well as
  // for a normal exit.
  return reaped_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

termios PtySession::CurrentTerminalSettings() const {
  termios settings{};
  if (tcgetattr(slave_, &settings) != 0) ADD_FAILURE() << "tcgetattr: " << strerror(errno);
  return settings;
}

int PtySession::UnreadInput() const {
  int queued = 0;
  if (ioctl(slave_, FIONREAD, &queued) != 0) ADD_FAILURE() << "FIONREAD: " << strerror(errno);
  return queued;
}

bool PtySession::SignalReachedTheGroup(int signal) const {
  // Signal n is bit n-1 of the masks in /proc: signal 23 is 0x400000.
  const unsigned long long bit = 1ULL << (signal - 1);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(pid_))
      continue;
    // The child called setsid, so its pid is also its group's id. A process that has gone
    // meanwhile gives -1 and is passed over.
    if (getpgid(std::stoi(name)) != pid_) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      const bool pending = line.starts_with("SigPnd:") || line.starts_with("ShdPnd:");
      if (pending && (std::stoull(line.substr(7), nullptr, 16) & bit) != 0) return true;
    }
  }
  return false;
}

void PtySession::WriteToScreen(std::string_view bytes) {
  if (write(slave_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ADD_FAILURE() << "writing to the terminal's screen failed";
  }
}

void PtySession::HangUp() {
  // Losing the master side hangs up the terminal. The -1 keeps Pump and the destructor off the
  // closed descriptor, and makes Type fail.
  close(master_);
  master_ = -1;
}

void PtySession::StopOutput() {
  if (tcflow(slave_, TCOOFF) != 0) ADD_FAILURE() << "tcflow TCOOFF: " << strerror(errno);
}

void PtySession::StartOutput() {
  if (tcflow(slave_, TCOON) != 0) ADD_FAILURE() << "tcflow TCOON: " << strerror(errno);
}

bool PtySession::PumpUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kStopTimeout;
  while (Clock::now() < deadline) {
    if (done()) return true;
    Pump(std::chrono::milliseconds(1));
  }
  // Asked once more, since the last Pump may have brought what was awaited.
  return done();
}

bool PtySession::WaitForSystemCall(long number) {
  const std::string proc = "/proc/" + std::to_string(pid_);
  const bool found = PumpUntil([&] {
    // An ended program also stops the polling; reaped_ tells the two cases apart below.
    if (reaped_ || Reap(WNOHANG)) return true;
    std::ifstream syscall(proc + "/syscall");
    long now = -1;
    std::ifstream stat(proc + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may itself hold a parenthesis: in "42 (a) b) S 1" only the last one leads
    // to the state, two characters on.
    const size_t paren = line.rfind(')');
    const bool asleep =
        paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'S';
    // For a running process the file holds "running" instead of a number, so the extraction fails
    // and nothing matches.
    return asleep && syscall >> now && now == number;
  });
  if (found && !reaped_) return true;
  ADD_FAILURE() << "the program did not sleep in system call " << number
                << (reaped_ ? ": it ended" : " within the safety timeout") << "\n"
                << Dump();
  return false;
}

bool PtySession::WaitForText(std::string_view text) {
  const bool shown = PumpUntil([&] {
    for (const std::string& row : Screen()) {
      // Rows are searched one by one and without their trailing blanks, so text that wraps onto
      // the next row is not found.
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  });
  if (!shown) ADD_FAILURE() << "the screen did not show \"" << text << "\"\n" << Dump();
  return shown;
}

// A multibyte character that the program's write was cut inside of waits for the rest.
void PtySession::FeedScreen(std::string_view bytes) {
  std::string utf8(bytes);
  if (!options_.charset.empty()) {
    // Convert sets screenCut_ only when a piece ends inside a character, so it must be emptied
    // here or old bytes would be fed again. If E2 82 was kept and AC follows, the three are
    // converted together.
    const std::string whole = std::exchange(screenCut_, {}) + utf8;
    utf8 = Convert(whole, "UTF-8", options_.charset, &screenCut_);
  }
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

std::string PtySession::InTerminalCharset(std::string_view text) const {
  return options_.charset.empty() ? std::string(text) : Convert(text, options_.charset, "UTF-8");
}

}  // namespace e2e
