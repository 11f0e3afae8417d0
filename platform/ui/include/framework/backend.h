#pragma once
// Backends: where a modal dialog's person sits. The framework asks the
// installed backend for each action; there are three:
//
//   headless  (the default): no one; a modal dialog ends at once with
//             IDCANCEL after OnInitDialog, a popup menu and a file dialog
//             are dismissed. Tests install a scripted backend instead.
//   scripted  the "~" lines of a script, read through an ActionSource:
//             ~click ID, ~check ID 0|1, ~text ID TEXT, ~select ID I...,
//             ~focus ID I, ~rclick ID, ~tab N, ~spin ID +N|-N, ~key F1,
//             ~ok, ~cancel, ~show, ~help, and ~hover ID (the pointer rests
//             on the control) / ~hover (the pointer leaves the dialog);
//             actions in any case. A popup menu takes ~menu CMD (or ~CMD;
//             0 or an empty line closes it), a file dialog ~file PATH (~file
//             cancels, an empty line takes the suggested name), a message
//             box ~answer BUTTON (IDYES, Yes, y, ...). A "~" line of another
//             action closes the menu or file dialog and goes to the dialog.
//             Clicks and ~hover move the pointer as a person's mouse does
//             (framework/pointer.h). A line that does not begin with "~" while a
//             dialog is open closes it with OK (Enter) and is left for the
//             command line. A line the dialog refuses goes to the source's
//             Refuse (a batch host stops the run: the dialog is cancelled).
//   console   the same actions typed at a prompt naming what is open, the
//             "~" left out; the dialog is shown first as ~show prints it,
//             and again after each action that changes it. A menu or file
//             dialog takes every line: an id, a path, Enter (closes the
//             menu, takes the suggested name) or cancel (Esc). A message
//             box is printed with its kind and, when it offers a choice,
//             waits for its answer (an empty line takes its default).
//
// The windowed backend (ui/windowed) implements the same interface with real
// windows.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "framework/afxdefs.h"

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
  enum class Kind { Line, Wait, End, Stop };
  virtual ~ActionSource() = default;
  // The next line without taking it. Wait: nothing yet (the loop serves
  // messages and asks again); End: no more input will come (a dialog still
  // open gets Enter); Stop: the run was stopped (what is open is cancelled).
  virtual Kind Peek(std::wstring& line) = 0;
  virtual void Take() = 0;
  // A line taken from the source that the dialog did not use (the line that
  // closed it with OK) goes back for the command line.
  virtual void GiveBack(const std::wstring& /*line*/) {}
  // A dialog's run ended (outermost: no other modal dialog runs under it).
  virtual void EndOfDialog(bool /*outermost*/) {}
  // Output (~show, error notes).
  virtual void Print(const std::wstring& text) = 0;
  // The prompt for the next line: what is open ("Dialog \"Options\"> ").
  virtual void SetPrompt(const std::wstring& /*prompt*/) {}
  // A line the dialog, menu, file dialog or box refused, with the reason.
  // By default it is printed and the next line is read.
  virtual void Refuse(const std::wstring& reason) { Print(L"Dialog: " + reason + L"\n"); }
};

// Lines from a list (tests); Print goes to `out` when given.
std::unique_ptr<ActionSource> LinesSource(std::vector<std::wstring> lines,
                                          std::function<void(const std::wstring&)> out = {});

// The scripted backend over a source. interactive: the console form (shows
// the dialog, and the lines may leave out the "~").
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

// What one action line did: done, with the text to print (~show and
// ~help; empty for the others), or refused, with the reason.
using ActionOutcome = sb::Result<std::wstring>;

// Runs one scripted action line ("~click 1") on the dialog. This is the
// scripted backend's step, usable on its own by tests.
ActionOutcome RunAction(CDialog& dialog, const std::wstring& line);

// The dialog running modally now (innermost), or null.
CDialog* ActiveModalDialog();

}  // namespace sb::ui
