#pragma once
// The host session: the editor, the documents, the loaded applications, the
// menus and the main loop, on the main thread. One Host per process (Get()).
//
// Extension points for the pieces built on the host:
//   PrimaryInput()   the source of the person's or the script's lines (a
//                    dialog in a script reads its "~" lines from it);
//   PumpMessages()   in message_pump.h, for nested modal loops;
//   Console()        the command line's output.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/host/command_progress.h"
#include "cad/host/console.h"
#include "cad/host/drawing.h"
#include "cad/host/input_source.h"
#include "cad/host/keywords.h"
#include "cad/host/lisp_reader.h"
#include "cad/host/sysvars.h"

namespace sb::cad::host {

class Document;
class DocumentManager;
class AppLoader;
class MenuManager;
class CommandStack;

struct HostOptions {
  std::vector<std::string> load;        // --load
  std::optional<std::string> script;    // -b
  std::vector<std::string> drawings;
  bool startup_lists = true;            // false with --no-startup
  // Where an interactive session's lines come from instead of the terminal
  // (the host's window); unused for a script.
  std::function<std::unique_ptr<InputSource>()> input;
};

// What the editor answers a prompt with.
struct Answer {
  // Wake: only at "Command: " -- queued work arrived while waiting.
  enum class Kind { Text, Cancel, End, Wake } kind = Kind::Text;
  std::wstring text;
  bool sent = false;  // input a module sent to the drawing (not the person's)
};

class Host {
 public:
  static Host& Get();

  // Runs a whole session: startup lists, --load modules, drawings, then the
  // command line until QUIT or the end of input. Answers the exit status:
  // 0, or 1 when a script input was refused or a batch run failed (see
  // NoteFailure).
  int Run(const HostOptions& options);

  // ---- the editor ----
  // Asks with the prompt and answers from the queued inputs or the person.
  Answer Ask(const std::wstring& prompt);
  // Keyword list and control bits for the next input call (acedInitGet).
  void SetInitGet(int bits, std::optional<KeywordList> keywords);
  int TakeInitGetBits();
  std::optional<KeywordList> TakeInitGetKeywords();
  // Reports input the host refuses. In a script run the run ends with status
  // 1 and the reason on standard error; interactively only the message shows.
  // printed: the message is on the command line already.
  void Refuse(const std::wstring& message, bool printed = false);
  bool stopping() const { return stopping_; }
  // A drawing the session was asked to open or save and could not (the
  // message is on the command line already). The session goes on, as a
  // person's would, since no later input is misread for it; a batch run
  // then ends with status 1 and names the failure on standard error, so that
  // whoever runs it does not take lost work for saved. A module named by
  // --load that does not load counts too; one loaded by a startup list or
  // APPLOAD does not (the host goes on without it, and a script that needs
  // its commands is refused at the first of them).
  void NoteFailure(const std::wstring& message);
  // Input queued as if typed (commands' rest of line, menu macros, sent
  // strings). echo prints it after its prompt.
  void QueueInput(const std::wstring& text, bool echo, bool front = false);
  void QueueMacro(const std::wstring& macro);
  // acedCommand: runs a command with its answers; RTNORM, RTCAN or RTERROR.
  int RunCommandWithArgs(const std::vector<std::wstring>& args);
  // Starts the command of that name as typed at "Command: " (prefixes
  // applied). Answers false for an unknown name (the message printed).
  bool RunCommandByName(const std::wstring& name);
  // Evaluates a LISP call; prints the result when print_result.
  void EvalLisp(const std::wstring& text, bool print_result);
  // Calls a defined function of the current drawing (key: upper-case name).
  // Answers false (message printed) when it is not defined.
  bool CallLispFunction(const std::wstring& key, const std::vector<LispAtom>& args,
                        bool print_result);
  bool Idle() const { return command_depth_ == 0 && !prompting_; }
  bool prompting() const { return prompting_; }
  int command_depth() const { return command_depth_; }
  void NoteCancel() { cancelled_ = true; }
  // How far the running command has got (command_progress.h).
  CommandProgress& progress() { return progress_; }
  // Escape pressed while a command runs (the window takes no other input
  // then). A command hears of it where the host's rules let it: its next
  // prompt answers as cancelled, and acedUsrBrk answers true; a command
  // that does neither runs to its end. Forgotten when the command ends.
  void RequestBreak() {
    if (command_depth_ > 0) break_requested_ = true;
  }
  bool break_requested() const { return break_requested_; }
  // acedUsrBrk: whether a break was asked for, once.
  bool TakeBreak() { return std::exchange(break_requested_, false); }
  // DELAY: the session counts as idle and serves messages and queued input
  // until then.
  void DelayUntil(std::chrono::steady_clock::time_point t) { delay_until_ = t; }
  void RequestQuit() { quit_requested_ = true; }
  // Pushes a script (SCRIPT); its lines are read before the current source's.
  void PushScript(std::unique_ptr<InputSource> script);
  InputSource& PrimaryInput();
  // The next line of the person or the script for a dialog running in a
  // command (a scripted "~" line): past queued input, straight from the
  // source, a finished SCRIPT giving way to the one that started it. End
  // when no input will come.
  Input ReadDialogInput(const std::wstring& prompt);
  bool IsBatch() const { return batch_; }

  Console& console() { return console_; }
  SysVars& sysvars() { return *sysvars_; }
  DocumentManager& documents() { return *documents_; }
  AppLoader& apps() { return *apps_; }
  MenuManager& menus() { return *menus_; }
  CommandStack& commands() { return *commands_; }

  // Closes every drawing and unloads every application (QUIT and the end of
  // input). save_prompt: ask about unsaved changes (interactive);
  // otherwise unsaved changes are discarded with a message. Answers false
  // when the person cancelled.
  bool Shutdown(bool save_prompt);

 private:
  Host();
  void Init();
  void RunPendingWork();
  void ServeDelay();
  // person: typed by the person or the script, so that Enter repeats it.
  void ExecuteCommandLine(const std::wstring& line, bool person = true);
  // Ctrl+D at the terminal: QUIT, asking about unsaved changes. Answers
  // true when the session ends.
  bool EndAsked();
  // The command depth with what goes with the outermost command: its
  // progress and its break.
  void EnterCommand();
  void LeaveCommand();
  void RunCommandFunction(const std::wstring& name, void (*fn)(), bool lisp_command,
                          const std::wstring& lisp_name);
  bool ExecuteResolved(const std::wstring& typed, bool remember = true);

  struct Queued {
    std::wstring text;
    bool echo;
    bool cancel = false;  // "^C" of a macro
    bool sent = false;    // sent to the drawing by a module
  };
  struct ArgFeed {
    std::vector<std::wstring> args;
    size_t next = 0;
    bool exhausted = false;
  };

  Console console_;
  std::unique_ptr<SysVars> sysvars_;
  std::unique_ptr<DocumentManager> documents_;
  std::unique_ptr<AppLoader> apps_;
  std::unique_ptr<MenuManager> menus_;
  std::unique_ptr<CommandStack> commands_;
  std::vector<std::unique_ptr<InputSource>> sources_;  // back() is read first
  std::deque<Queued> queued_;
  std::vector<ArgFeed> arg_feeds_;
  int initget_bits_ = 0;
  std::optional<KeywordList> initget_keywords_;
  int command_depth_ = 0;
  bool prompting_ = false;
  bool cancelled_ = false;
  bool break_requested_ = false;
  CommandProgress progress_;
  bool stopping_ = false;
  bool failed_ = false;  // NoteFailure in a batch run
  bool quit_requested_ = false;
  bool batch_ = false;
  bool input_ended_ = false;
  bool end_typed_ = false;  // Ctrl+D at the terminal, not yet acted on
  std::wstring last_command_;
  std::optional<std::chrono::steady_clock::time_point> delay_until_;
};

// Formats like swprintf into a wide text.
std::wstring Format(const wchar_t* format, ...);

}  // namespace sb::cad::host
