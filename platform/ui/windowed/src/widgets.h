#pragma once
// The windowed backend's own pieces: the canvas the framework's contexts
// draw onto, the widget of one framework window, and the view of a whole
// dialog with the person's input.
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

#include "framework/gdi.h"
#include "window_state.h"

class QPainter;
class QLineEdit;
class QTabBar;
class QScrollBar;

namespace sb::ui {

QFont DialogFont(int points, bool bold, bool underline);
QColor ColourOf(COLORREF colour);
QString ToQt(const std::wstring& text);
std::wstring FromQt(const QString& text);

// The framework's drawing calls on a painter.
class PainterCanvas : public Canvas {
 public:
  PainterCanvas(QPainter& painter, QWidget* widget) : painter_(painter), widget_(widget) {}
  void Line(const CDC& dc, POINT from, POINT to) override;
  void Text(const CDC& dc, const std::wstring& text, const RECT& rect, UINT format) override;
  void FrameControl(const CDC& dc, const RECT& rect, UINT type, UINT state) override;
  void FocusRect(const CDC& dc, const RECT& rect) override;
  void FillRect(const CDC& dc, const RECT& rect, COLORREF colour) override;

 private:
  QPainter& painter_;
  QWidget* widget_;
};

// The widget of one framework window: it paints what the window's record
// holds (the toolkit's look for standard controls; the framework's own
// paint through the canvas for statics and owner-drawn buttons).
class ControlView : public QWidget {
 public:
  ControlView(HWND hwnd, QWidget* parent);
  HWND Hwnd() const { return hwnd_; }
  // Puts place, visibility and contents right; true when the window still
  // exists.
  bool Sync();
  // The list's first shown item (list views scroll).
  int TopItem() const { return top_; }
  void SetTopItem(int top);
  int ItemAt(QPoint point) const;  // -1: none
  static constexpr int kItemHeight = 17;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int HeaderHeight() const;
  int VisibleItems() const;
  void PaintList(QPainter& p, WindowState* s);
  void PaintSpin(QPainter& p, WindowState* s);

  HWND hwnd_;
  int top_ = 0;
  QLineEdit* edit_ = nullptr;     // edits
  QTabBar* tabs_ = nullptr;       // tab strips
  QScrollBar* scroll_ = nullptr;  // list views
  std::wstring shownText_;
};

// The window of one modal dialog with its pages and controls.
class DialogView : public QWidget {
 public:
  DialogView(HWND dialog, QWidget* owner);
  ~DialogView() override;
  HWND Dialog() const { return dialog_; }
  // Follows the framework: windows made or gone, states changed.
  void Sync();
  // Framework screen point of a point of this view, and back.
  POINT ToFramework(QPoint point) const;
  QPoint FromFramework(POINT screen) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Adopt(WindowState* s, QWidget* parentView);
  bool Mouse(QWidget* widget, QMouseEvent* event);
  bool Key(QKeyEvent* event);
  void MoveFocus(bool forward);
  bool Mnemonic(QChar letter);
  void Press(WindowState* s);
  void ShowTooltips();

  HWND dialog_;
  std::map<HWND, QPointer<ControlView>> views_;
  std::wstring tip_;
};

// The views of the windows shown now (by framework window).
std::map<HWND, QPointer<QWidget>>& Shown();
// The topmost dialog view, or null.
DialogView* ActiveView();

}  // namespace sb::ui
