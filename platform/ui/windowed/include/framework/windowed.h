#pragma once
// The windowed backend: a person sits at real windows. A modal dialog
// becomes a window of the toolkit with one widget per control at the
// control's place; the person's mouse and keys reach the framework as its
// input messages (through the pointer and key paths the scripted backend
// uses), and the widgets show the framework's state after each of them.
// Message boxes, popup menus and file dialogs are the toolkit's own.
//
// Nothing here names a toolkit type: product code and the programs choose
// the backend through these calls; framework/windowed_qt.h is for code that is a
// window itself (the host's main window, tests).
//
// Layout: the framework places controls in pixels from its dialog units
// (framework/gdi.h: a dialog unit is a quarter of a 7-pixel character wide and an
// eighth of a 16-pixel line high); the widgets keep those pixels and their
// text is set in a face whose average character matches that width.
//
// Threads: the toolkit's windows live on the thread that made the first of
// them (the host's main thread); every call here is for that thread.
#include <memory>

#include "framework/backend.h"

namespace sb::ui {

// Whether windows can be shown: a display is named (DISPLAY or
// WAYLAND_DISPLAY) or the toolkit is told where to draw (QT_QPA_PLATFORM,
// "offscreen" in tests).
bool WindowsAvailable();

// Makes the toolkit's application object once (later calls do nothing);
// false when the toolkit cannot start (no display it can open).
bool StartToolkit();

// The windowed backend (StartToolkit must have succeeded). Installing it
// also makes message boxes the toolkit's; the headless or scripted backend
// installed after it takes them back.
std::shared_ptr<Backend> MakeWindowedBackend();

}  // namespace sb::ui
