#include "testsupport/child_reports.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace sb::test {
namespace fs = std::filesystem;

namespace {

fs::path& Folder() {
  static fs::path folder;
  return folder;
}

std::string Marker() { return std::string(kChildReportsVariable) + "=" + Folder().string(); }

// With the system's calls, not a stream: a file of /proc whose process ends
// while it is read fails the read (ESRCH), which a file stream would throw.
// What could not be read is left out.
std::string ReadAll(const fs::path& file) {
  std::string content;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

// The option lists are split at ':' and blanks; a quoted value keeps a
// folder name with such characters whole.
void AddLogPath(const char* variable, const fs::path& prefix) {
  std::string options;
  if (const char* old = std::getenv(variable)) options = old;
  if (!options.empty()) options += ':';
  options += "log_path='" + prefix.string() + "'";
  setenv(variable, options.c_str(), 1);
}

// The process group of a process from /proc/PID/stat ("PID (NAME) STATE
// PPID PGRP ..."; the name may hold blanks and parentheses); -1 when gone.
pid_t ProcessGroupOf(pid_t pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  char state = 0;
  long parent = 0, group = -1;
  if (std::sscanf(stat.c_str() + name_end + 1, " %c %ld %ld", &state, &parent, &group) != 3) return -1;
  return static_cast<pid_t>(group);
}

// Only processes of this program's process group are looked into (what it
// starts stays in it, servers included, unless it leaves on purpose); the
// environments of the machine's other processes are none of its business.
// A process that has ended (a zombie included) has no readable environment.
bool OfRun(pid_t pid, const std::string& marker) {
  if (ProcessGroupOf(pid) != ::getpgrp()) return false;
  const std::string environment = ReadAll("/proc/" + std::to_string(pid) + "/environ");
  for (std::size_t at = 0; at < environment.size();) {
    std::size_t end = environment.find('\0', at);
    if (end == std::string::npos) end = environment.size();
    if (environment.compare(at, end - at, marker) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The processes other than this one whose environment holds the marker.
std::vector<pid_t> ProcessesOfRun(const std::string& marker) {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  // Stepped with error codes: processes come and go while /proc is listed.
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid != self && OfRun(pid, marker)) found.push_back(pid);
  }
  return found;
}

// Through a process descriptor, checked once it is held: the number may have
// gone to another process since the scan (pids wrap quickly on a busy
// machine), and only a process of the run is signalled.
void SignalIfOfRun(pid_t pid, const std::string& marker, int signal) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return;
  if (OfRun(pid, marker)) (void)::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0);
  ::close(fd);
}

// Waits until none of the run's processes is left or the time is up; the
// ones left.
std::vector<pid_t> WaitForProcesses(const std::string& marker, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<pid_t> left = ProcessesOfRun(marker);
    if (left.empty() || std::chrono::steady_clock::now() >= deadline) return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string CommandLine(pid_t pid) {
  std::string line = ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
  std::replace(line.begin(), line.end(), '\0', ' ');
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return std::to_string(pid) + " " + line;
}

}  // namespace

void BeginChildReports() {
  fs::path& folder = Folder();
  if (!folder.empty()) {
    fs::create_directories(folder);  // again, after EndChildReports (a repeated run)
    return;
  }
  std::string name = (fs::temp_directory_path() / "sbreports-XXXXXX").string();
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed for the child reports folder");
  folder = name;
  setenv(kChildReportsVariable, folder.c_str(), 1);
  // The sanitizers add ".PID" to the prefix; the file appears only when the
  // process has something to report.
  for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
    AddLogPath(variable, folder / "report");
}

std::vector<ChildReport> TakeChildReports(std::chrono::milliseconds grace, std::vector<std::string>* lingering) {
  const fs::path& folder = Folder();
  if (folder.empty()) return {};
  const std::string marker = Marker();
  std::vector<pid_t> left = WaitForProcesses(marker, grace);
  if (!left.empty()) {
    for (pid_t pid : left) {
      if (lingering) lingering->push_back(CommandLine(pid));
      SignalIfOfRun(pid, marker, SIGTERM);
    }
    for (pid_t pid : WaitForProcesses(marker, std::chrono::seconds(10))) SignalIfOfRun(pid, marker, SIGKILL);
    (void)WaitForProcesses(marker, std::chrono::seconds(5));
  }
  std::vector<ChildReport> reports;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    reports.push_back({entry.path(), ReadAll(entry.path())});
    fs::remove(entry.path(), ec);
  }
  std::sort(reports.begin(), reports.end(), [](const ChildReport& a, const ChildReport& b) { return a.file < b.file; });
  return reports;
}

void EndChildReports() {
  if (Folder().empty()) return;
  std::error_code ec;
  fs::remove_all(Folder(), ec);
}

}  // namespace sb::test
