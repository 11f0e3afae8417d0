// The framework's drawing calls on a painter: lines with the selected pen,
// texts in the selected font and text colour, button frames and focus
// rectangles in the toolkit's look.
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "widgets.h"

namespace sb::ui {

// Turns the framework's drawing calls into calls on a QPainter, so that a control which paints
// itself can appear in a widget. Pen, font and text colour are read from the CDC at each call; the
// painter and the widget whose style draws the frames belong to the canvas. A pen or font that
// cannot be looked up falls back to a default, so the call still draws. Colours and texts are
// converted on the way: a COLORREF keeps red in its low byte, so 0x0000FF is red.
QColor ColourOf(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString ToQt(const std::wstring& text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::wstring FromQt(const QString& text) { return text.toStdWString(); }

namespace {

QRect ToRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

QFont FontFor(const CDC& dc) {
  LOGFONTW lf{};
  if (!FontOf(dc.CurrentFont(), lf)) return DialogFont(8, false, false);
  // The height may carry a sign, which is dropped: -12 and 12 both give 12, and 0 ends as 8.
  int points = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  return DialogFont(points > 0 ? points : 8, lf.lfWeight >= FW_BOLD, lf.lfUnderline != 0);
}

}  // namespace

void PainterCanvas::Line(const CDC& dc, POINT from, POINT to) {
  PenInfo pen;
  if (!PenOf(dc.CurrentPen(), pen)) pen = PenInfo{PS_SOLID, 0, 0};
  if (pen.style == PS_NULL) return;
  QPen qpen(ColourOf(pen.colour), std::max(1, pen.width));
  if (pen.style == PS_DASH) qpen.setStyle(Qt::DashLine);
  painter_.setPen(qpen);
  // The platform's line leaves out its last point.
  QPoint a(from.x, from.y), b(to.x, to.y);
  // One pixel back on each axis the line moves along: (0,0) to (10,0) has step (1,0) and is drawn
  // to (9,0). With equal ends the step is (0,0) and a dot would be left, hence the return below.
  QPoint step((b.x() > a.x()) - (b.x() < a.x()), (b.y() > a.y()) - (b.y() < a.y()));
  if (a == b) return;
  painter_.drawLine(a, b - step);
}

void PainterCanvas::Text(const CDC& dc, const std::wstring& text, const RECT& rect, UINT format) {
  painter_.setFont(FontFor(dc));
  painter_.setPen(ColourOf(dc.GetTextColor()));
  int flags = Qt::TextShowMnemonic;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  std::wstring shown = text;
  for (auto& c : shown)
    if (c == L'\r') c = L'\n';
  painter_.drawText(ToRect(rect), flags, ToQt(shown));
}

void PainterCanvas::FrameControl(const CDC&, const RECT& rect, UINT type, UINT state) {
  if (type != DFC_BUTTON) return;
  QStyleOptionButton option;
  option.initFrom(widget_);
  option.rect = ToRect(rect);
  // FocusRect draws the focus, so the widget's own must not show in the frame.
  option.state &= ~QStyle::State_HasFocus;
  if (state & DFCS_PUSHED) option.state |= QStyle::State_Sunken;
  else option.state |= QStyle::State_Raised;
  if (state & DFCS_INACTIVE) option.state &= ~QStyle::State_Enabled;
  widget_->style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter_, widget_);
}

void PainterCanvas::FocusRect(const CDC&, const RECT& rect) {
  QStyleOptionFocusRect option;
  option.initFrom(widget_);
  option.rect = ToRect(rect);
  widget_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter_, widget_);
}

void PainterCanvas::FillRect(const CDC&, const RECT& rect, COLORREF colour) {
  painter_.fillRect(ToRect(rect), ColourOf(colour));
}

}  // namespace sb::ui
