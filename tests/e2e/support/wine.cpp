/*
 * Tells from /proc whether a program run under wine has gone idle, and whether its session still
 * has processes. Processes are found by listing /proc and matching the session number in their
 * stat file; the prefix's server is matched by its working directory instead. Nothing is kept
 * between calls: each one takes a new look, so a caller has to ask repeatedly to see a lasting
 * state.
 */
#include "support/wine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

// The state letter and the session of /proc/ID/stat or /proc/ID/task/TID/stat.
struct TaskStat {
  // These defaults stand for a stat file that could not be read: '?' is not 'S', so the task
  // counts as awake, and -1 matches no real session.
  char state = '?';
  long session = -1;
};

// Read with the system's calls: a process that ends while it is read makes the read fail, which a
// file stream would report by throwing.
std::string ReadProcFile(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[4096];
  const ssize_t got = read(fd, text, sizeof text);
  close(fd);
  return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
}

TaskStat ReadTaskStat(const std::filesystem::path& file) {
  TaskStat result;
  const std::string stat = ReadProcFile(file);
  const size_t paren = stat.rfind(')');  // the command name may hold blanks and parentheses
  if (paren == std::string::npos) return result;
  // Skips the parenthesis and the blank after it: "7 (a) b) S 1 7 7" leaves "S 1 7 7", so state S
  // and session 7.
  std::istringstream fields(stat.substr(paren + 2));
  long parent = 0, group = 0;
  fields >> result.state >> parent >> group >> result.session;
  return result;
}

// The /proc directories of the processes.
std::vector<std::filesystem::path> Processes() {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) found.push_back(entry.path());
  }
  return found;
}

std::vector<std::filesystem::path> SessionProcesses(pid_t session) {
  std::vector<std::filesystem::path> found;
  for (const auto& process : Processes()) {
    if (ReadTaskStat(process / "stat").session == session) found.push_back(process);
  }
  return found;
}

// The prefix's server works in a directory named after the prefix directory's device and inode.
bool IsServerOf(const std::filesystem::path& process, const std::string& prefix) {
  // A prefix match, since comm ends with a line feed.
  if (ReadProcFile(process / "comm").rfind("wineserver", 0) != 0) return false;
  struct stat status;
  if (stat(prefix.c_str(), &status) != 0) return false;
  char suffix[64];
  // Both numbers in hexadecimal: device 2049 and inode 6699 give "/server-801-1a2b".
  std::snprintf(suffix, sizeof suffix, "/server-%llx-%llx",
                static_cast<unsigned long long>(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  std::error_code error;
  const std::string directory = std::filesystem::read_symlink(process / "cwd", error).string();
  return directory.size() >= std::strlen(suffix) &&
         directory.compare(directory.size() - std::strlen(suffix), std::string::npos, suffix) == 0;
}

bool AllTasksAsleep(const std::filesystem::path& process) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
    // Only an interruptible sleep counts; a running, stopped or zombie task makes the process
    // awake.
    if (ReadTaskStat(task.path() / "stat").state != 'S') return false;
  }
  return true;
}

}  // namespace

bool IsWindowsProgram(std::string_view program) {
  return program.size() > 4 && program.substr(program.size() - 4) == ".exe";
}

std::string WinePrefixOf(pid_t process) {
  const std::string environment =
      ReadProcFile(std::filesystem::path("/proc") / std::to_string(process) / "environ");
  constexpr std::string_view kName = "WINEPREFIX=";
  for (size_t at = 0; at < environment.size(); at = environment.find('\0', at) + 1) {
    // Compared only at the start of an entry, so a longer name that ends in WINEPREFIX does not
    // match.
    if (environment.compare(at, kName.size(), kName) == 0) {
      return environment.substr(at + kName.size(), environment.find('\0', at) - at - kName.size());
    }
    // After a last entry without its NUL, npos + 1 would wrap to 0 and the scan would start over
    // endlessly.
    if (environment.find('\0', at) == std::string::npos) break;
  }
  return {};
}

bool SessionAsleep(pid_t session, const std::string& prefix) {
  bool found = false;
  for (const auto& process : Processes()) {
    // The server counts whatever its session, as a key may still be on its way through it.
    if (ReadTaskStat(process / "stat").session != session && !IsServerOf(process, prefix)) continue;
    if (!AllTasksAsleep(process)) return false;
    found = true;
  }
  return found;
}

bool SessionAlive(pid_t session) {
  return !SessionProcesses(session).empty();
}

}  // namespace e2e
