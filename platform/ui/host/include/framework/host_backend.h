#pragma once
// The framework inside the CAD host (sbcad): dialogs read their person's
// actions from the host's input, serve the host's messages while they wait,
// and own their boxes by the host's main window.
//
//   sbcad -b script.scr   the scripted backend over the script's "~" lines
//                         (printed after a prompt naming the open dialog,
//                         menu, file dialog or box as they are read); the
//                         line that closes a dialog as Enter goes back to
//                         the command line; a refused line ends the run
//                         with status 1 and the dialogs open are cancelled;
//   sbcad (interactive)   the console backend: the dialog is printed and the
//                         person types the actions at 'Dialog "TITLE"> '
//                         (the "~" may be left out; an empty line is Enter,
//                         Esc and Ctrl+C cancel what is open, help lists
//                         the actions); a message box of the dialog is
//                         printed and, when it offers a choice, answered
//                         there too ("yes", "n", ...).
//
// Loading this library already makes boxes without a dialog belong to the
// host's main window and modal loops serve the host's messages (unloading
// takes both back). A module that shows dialogs calls InstallHostBackend
// once it is loaded (the host's options are known by then) for the dialogs'
// input; calling it again re-installs.
//
// A host that shows windows (sbcad with a display) names the windowed
// backend beforehand; an interactive session then takes it instead of the
// console one. A batch run never does.
#include <functional>
#include <memory>

namespace sb::ui {
class Backend;
void InstallHostBackend();
void SetHostWindowedBackend(std::function<std::shared_ptr<Backend>()> make);
}
