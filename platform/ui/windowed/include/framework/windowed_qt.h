#pragma once
// The windowed backend's widgets, for code that is a window itself: tests
// that click and take pictures, the host's main window that owns the
// dialogs.
#include <functional>

#include "framework/afxdefs.h"

class QWidget;
class QImage;

namespace sb::ui {

// The widget that shows the framework window (a dialog, a page, a
// control), or null while none does.
QWidget* WidgetOf(HWND hwnd);

// Called with each modal dialog once its window is shown, before the person
// acts (tests act and take pictures from here; null removes it).
void SetDialogShownHook(std::function<void(HWND dialog, QWidget* window)> hook);

// The window as it is shown now, painted afresh.
QImage Picture(QWidget* window);

// The widget that owns the toolkit's dialogs and menus when no framework
// window is given (the host's main window); null: none.
void SetToolkitOwner(QWidget* owner);
QWidget* ToolkitOwner();

}  // namespace sb::ui
