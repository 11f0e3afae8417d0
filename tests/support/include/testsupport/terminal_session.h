#pragma once
// The host program at a terminal: a pseudo-terminal for its input and
// output, so that the host reads a person's lines as at a real terminal --
// its timer and the module's sink keep running while a prompt waits -- and
// the test sees each prompt when it is shown, before it types the answer.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace sb::test {

class TerminalSession {
 public:
  // Starts `program` with `args` (no shell) on a new terminal; TERM=dumb
  // keeps the line editor's output plain.
  TerminalSession(const std::filesystem::path& program, const std::vector<std::string>& args);
  // Ends a program still running: the terminal is closed, then the program
  // is killed when it does not end within a few seconds.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool started() const { return pid_ > 0; }

  // Types `line` and Enter.
  void Type(const std::string& line);
  // Reads what the program shows until `text` has appeared `count` times in
  // all of it; false when `limit` passes first or the program ends.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit, std::size_t count = 1);
  // Everything shown so far.
  const std::string& output() const { return output_; }
  // Reads the rest until the program ends; its exit status, or -1 when it
  // is still running after `limit` (it is killed then).
  int WaitEnd(std::chrono::milliseconds limit);

 private:
  // Reads what is there within `ms`; false at the end of the output.
  bool ReadSome(int ms);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// How often `what` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& what);

}  // namespace sb::test
