// The toolkit's application object and the look every window shares.
#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <cstdlib>
#include <cstring>

#include "framework/windowed.h"
#include "framework/windowed_qt.h"
#include "widgets.h"

namespace sb::ui {

namespace {
QWidget* g_owner = nullptr;
}

bool WindowsAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

bool StartToolkit() {
  if (QApplication::instance()) return qobject_cast<QApplication*>(QApplication::instance()) != nullptr;
  if (!WindowsAvailable()) return false;
  // The application object lives to the end of the process, as the
  // toolkit's windows may be made and dropped at any time; its arguments
  // must outlive it.
  static int argc = 1;
  static char name[] = "sheetbond";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  // One look wherever it runs, so the pictures the tests compare do not
  // follow the desktop's theme.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setPalette(QApplication::style()->standardPalette());
  QApplication::setFont(DialogFont(8, false, false));
  return true;
}

QFont DialogFont(int points, bool bold, bool underline) {
  // A face whose average character at 12 pixels is the framework's
  // 7-pixel cell; sizes scale from the dialog's 8 points.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(std::max(6, points * 3 / 2));
  font.setBold(bold);
  font.setUnderline(underline);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

void SetToolkitOwner(QWidget* owner) { g_owner = owner; }
QWidget* ToolkitOwner() { return g_owner; }

}  // namespace sb::ui

#if defined(__SANITIZE_ADDRESS__)
// The font configuration library and the desktop bus the X11 platform
// talks to keep their caches to the end of the process on purpose; the
// leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif
