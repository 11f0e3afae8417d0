#pragma once
// Backends: where a modal dialog's person sits. The framework asks the
// installed backend for each action; there are three:
//
//   headless  (the default): no one; a modal dialog ends at once with
//             IDCANCEL after OnInitDialog, a popup menu and a file dialog
//             are dismissed. Tests install a scripted backend instead.
//   scripted  the "~" lines of a script, read through an ActionSource:
//             ~click ID, ~check ID 0|1, ~text ID TEXT, ~select ID I...,
//             ~focus ID I, ~rclick ID, ~menu CMD (0: dismiss), ~tab N,
//             ~spin ID +N|-N, ~key F1, ~file PATH / ~file, ~answer
//             IDOK|IDYES|IDNO|IDCANCEL, ~ok, ~cancel, ~show, and
//             ~hover ID (the pointer rests on the control) / ~hover (the
//             pointer leaves the dialog). Clicks and ~hover move the
//             pointer as a person's mouse does (ui/pointer.h).
//             A line that does not begin with "~" while a dialog is open
//             closes it with OK (Enter) and is left for the command line.
//   console   the same actions typed at a "Dialog>" prompt, the dialog
//             shown first as ~show prints it; a message box is printed
//             and, when it offers a choice, waits there for its ~answer
//             (an empty line takes its default button).
//
// A windowed backend implements the same interface later.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/afxdefs.h"

class CDialog;
class CMenu;
class CFileDialog;
class CWnd;

namespace sb::ui {

class Backend {
 public:
  virtual ~Backend() = default;
  // Runs the open modal dialog until it has ended (EndDialog). Serves the
  // thread's messages meanwhile (ServeMessages).
  virtual void RunModal(CDialog& dialog) = 0;
  // The command chosen in a popup menu (0: dismissed).
  virtual UINT ChoosePopupCommand(CMenu& menu, CWnd* owner) = 0;
  // The path chosen in a file dialog; nullopt: cancelled.
  virtual std::optional<std::wstring> ChooseFile(CFileDialog& dialog) = 0;
};

// The installed backend (never null: the headless one by default). Installing
// null puts the headless one back. Answers the previous one.
std::shared_ptr<Backend> SetBackend(std::shared_ptr<Backend> backend);
Backend& CurrentBackend();

// Where a scripted backend reads its lines.
class ActionSource {
 public:
  enum class Kind { Line, Wait, End };
  virtual ~ActionSource() = default;
  // The next line without taking it. Wait: nothing yet (the loop serves
  // messages and asks again); End: no more input will come.
  virtual Kind Peek(std::wstring& line) = 0;
  virtual void Take() = 0;
  // A line taken from the source that the dialog did not use (the line that
  // closed it with OK) goes back for the command line.
  virtual void GiveBack(const std::wstring& /*line*/) {}
  // A dialog's run ended (outermost: no other modal dialog runs under it).
  virtual void EndOfDialog(bool /*outermost*/) {}
  // Output (~show, error notes).
  virtual void Print(const std::wstring& text) = 0;
};

// Lines from a list (tests); Print goes to `out` when given.
std::unique_ptr<ActionSource> LinesSource(std::vector<std::wstring> lines,
                                          std::function<void(const std::wstring&)> out = {});

// The scripted backend over a source. interactive: the console form (shows
// the dialog and prompts "Dialog>" before each action; a wrong line is
// reported and asked again instead of being skipped).
std::shared_ptr<Backend> MakeScriptedBackend(std::shared_ptr<ActionSource> source, bool interactive = false);

// How the modal loop serves messages while it waits: for at most `timeout`,
// until a message arrives. The default uses the Windows stand-in's queue of
// the calling thread (MsgWaitForMultipleObjects, then dispatching every
// message); the CAD host installs its own pump.
using MessagePump = std::function<void(std::chrono::milliseconds timeout)>;
void SetMessagePump(MessagePump pump);
void ServeMessages(std::chrono::milliseconds timeout);

// The owner of boxes and dialogs without a parent (the host's main window).
void SetMainWindowSource(HWND (*source)());
HWND MainWindow();

// The text ~show prints for a dialog: one line for the dialog ("dialog 131
// \"Choose blocks\""), then one line per control in template order:
// "  1005 listview \"\" enabled items: [x]Block1 [ ]Block2 focus 0". For a
// tabbed dialog the active page's controls follow, indented.
std::wstring DescribeDialog(CDialog& dialog);

// Runs one scripted action line on the dialog ("~click 1"). Answers false
// with the reason in `message` for a line it cannot run (unknown action or
// control, a disabled control); for ~show answers true with the text to
// print in `message`. This is the scripted backend's step, usable on its
// own by tests.
bool RunAction(CDialog& dialog, const std::wstring& line, std::wstring& message);

// The dialog running modally now (innermost), or null.
CDialog* ActiveModalDialog();

}  // namespace sb::ui
