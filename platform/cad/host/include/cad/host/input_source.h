#pragma once
// Where the command line's answers come from when nothing is queued: the
// person at the terminal, a script (sbcad -b, SCRIPT), or a pipe. A dialog
// of the window framework that runs in a script reads its scripted lines
// ("~" lines) through Host::PrimaryInput() with the same interface.
#include <memory>
#include <string>

#include "base/status.h"

namespace sb::cad::host {

struct Input {
  enum class Kind {
    Text,    // an answer (empty text: Enter)
    Cancel,  // Escape / Ctrl+C, or a script line "^C"
    End,     // no more input will come (end of the script or of the pipe), or
             // Ctrl+D at the terminal
    Wake,    // nothing typed yet, but queued work arrived (terminal only):
             // the caller runs it and asks again
  };
  Kind kind = Kind::Text;
  std::wstring text;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Shows the prompt (the source decides how: a terminal shows it before the
  // cursor, a script prints it with the line it answers) and reads one
  // answer. wake_on_work: return Wake as soon as queued work arrives.
  virtual Input Read(const std::wstring& prompt, bool wake_on_work) = 0;
  // Script semantics: the first refused input ends the run.
  virtual bool IsScript() const = 0;
  // End means no input will ever come (a script's or a pipe's end); at a
  // terminal it is the person's Ctrl+D, a wish to end the session.
  virtual bool EndsForGood() const { return true; }
  // "script.scr, line 12" for messages about the last answer read.
  virtual std::wstring Position() const = 0;
};

// A script file: one answer per line (UTF-8, LF or CRLF); an empty line is
// Enter, a line starting with ";" is a comment, a line holding only "^C" (or
// the Escape character) cancels. Each answer is printed after its prompt.
// The reason when the file cannot be read.
sb::Result<std::unique_ptr<InputSource>> OpenScript(const std::string& path);
// Standard input that is not a terminal: like a script without comments.
std::unique_ptr<InputSource> StdinLines();
// The terminal: a line editor with history; while it waits for a key the
// main thread's messages are served (see message_pump.h).
std::unique_ptr<InputSource> TerminalInput();

}  // namespace sb::cad::host
