// One framework window as a widget. Standard controls are drawn in the
// toolkit's look from their record; statics, links and owner-drawn buttons
// are drawn by the framework itself, through the canvas.
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include "framework/adui.h"
#include "widgets.h"

namespace sb::ui {

// Mirrors the record of one framework window in a widget. Sync copies place, visibility, text,
// tabs and scroll range from the record to the widget and its inner line edit, tab bar or scroll
// bar; paintEvent draws what those do not show. Input goes the other way: typing and tab clicks
// become framework messages or calls, and the record stays the truth. The record is looked up by
// handle each time, because the window can go while the widget is still there. Painting, hit
// testing and the scroll bar share top_, the first row shown.
void ClickSpin(WindowState* s, int delta);  // defproc.cpp

namespace {

// The button type is a number in the masked bits, not a flag, so it is compared whole after
// masking.
bool OwnerDrawn(const WindowState* s) { return s->IsPushButton() && (s->style & BS_TYPEMASK) == BS_OWNERDRAW; }

bool Focused(const WindowState* s) { return FocusWindow() == s->hwnd; }

void SelectTab(WindowState* s, int index);

}  // namespace

// The handle must name a live window, as its record is read here without a check. The inner
// widgets are children of this one and are deleted with it.
ControlView::ControlView(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
  WindowState* s = StateOf(hwnd);
  setAttribute(Qt::WA_NoMousePropagation, false);
  // Without tracking, Qt reports moves only while a button is held, and the framework would not
  // learn what the pointer is over.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  if (s->kind == L"edit") {
    edit_ = new QLineEdit(this);
    edit_->setFrame(true);
    edit_->setMouseTracking(true);
    if (s->style & ES_NUMBER)
      edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    // A person's typing is the edit's new text, and the dialog hears of it
    // as it would of the platform's edit.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this](const QString& text) {
      // textEdited comes from the person's typing and not from setText, so the setText in Sync
      // does not lead back here.
      WindowState* st = StateOf(hwnd_);
      if (!st) return;
      std::wstring value = FromQt(text);
      SendMessageW(st->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
      // Noted before the parent hears of the change: a Sync then finds the text already shown and
      // leaves the cursor alone. If the parent's handler sets another text, the two differ and
      // Sync shows the new one.
      shownText_ = value;
      if (st->parent)
        SendMessageW(st->parent->hwnd, WM_COMMAND, MAKEWPARAM(st->id, EN_CHANGE), reinterpret_cast<LPARAM>(st->hwnd));
    });
  } else if (s->kind == L"tab") {
    tabs_ = new QTabBar(this);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setMouseTracking(true);
    // tabBarClicked comes from a click alone; currentChanged would also fire when Sync sets the
    // index. A click beside the tabs gives -1, which SelectTab turns away.
    QObject::connect(tabs_, &QTabBar::tabBarClicked, tabs_, [this](int index) {
      if (WindowState* st = StateOf(hwnd_)) SelectTab(st, index);
    });
  } else if (s->kind == L"listview") {
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->hide();
    QObject::connect(scroll_, &QScrollBar::valueChanged, scroll_, [this](int value) {
      top_ = value;
      update();
    });
  }
  Sync();
}

int ControlView::HeaderHeight() const {
  WindowState* s = StateOf(hwnd_);
  return s && (s->style & LVS_REPORT) && !s->columns.empty() ? 20 : 0;
}

// Counts whole rows between the frame's two pixels above and below: a list 124 high with a header
// of 20 has 100 left for rows. At least 1, so a tiny list still has a page to scroll by.
int ControlView::VisibleItems() const { return std::max(1, (height() - 4 - HeaderHeight()) / kItemHeight); }

void ControlView::SetTopItem(int top) {
  WindowState* s = StateOf(hwnd_);
  int count = s ? static_cast<int>(s->items.size()) : 0;
  // Keeps the last page full: with 10 items and 4 visible, top stays within 0 to 6. The wheel may
  // ask for less than 0 or more than that.
  top_ = std::clamp(top, 0, std::max(0, count - VisibleItems()));
  if (scroll_) scroll_->setValue(top_);
  update();
}

// The point is in this widget's coordinates. The offsets must match those in PaintList, or a click
// would pick another row than the one drawn under it; the header and the space below the last item
// give -1.
int ControlView::ItemAt(QPoint point) const {
  WindowState* s = StateOf(hwnd_);
  if (!s || point.y() < 2 + HeaderHeight()) return -1;
  int index = top_ + (point.y() - 2 - HeaderHeight()) / kItemHeight;
  return index < static_cast<int>(s->items.size()) ? index : -1;
}

// False means the framework window is gone; the dialog's view then deletes this widget.
bool ControlView::Sync() {
  WindowState* s = StateOf(hwnd_);
  if (!s) return false;
  QRect place(s->rect.left, s->rect.top, s->rect.right - s->rect.left, s->rect.bottom - s->rect.top);
  if (geometry() != place) setGeometry(place);
  bool visible = s->IsVisible() || (s->IsDialog() && !s->parent);
  // isVisibleTo asks about this widget's own setting; isVisible would be false for as long as the
  // dialog itself is not yet shown.
  if (isVisibleTo(parentWidget()) != visible) setVisible(visible);
  setEnabled(s->IsEnabled());
  if (edit_) {
    edit_->setGeometry(rect());
    edit_->setReadOnly((s->style & ES_READONLY) != 0);
    // setText moves the cursor to the end and drops the selection and undo history, so it is
    // called only when the record holds something other than what was last shown.
    if (s->text != shownText_) {
      shownText_ = s->text;
      edit_->setText(ToQt(s->text));
    }
    if (s->limit) edit_->setMaxLength(static_cast<int>(s->limit));
  }
  if (tabs_) {
    while (tabs_->count() > static_cast<int>(s->tabs.size())) tabs_->removeTab(tabs_->count() - 1);
    for (size_t i = 0; i < s->tabs.size(); ++i) {
      QString text = ToQt(s->tabs[i]);
      if (static_cast<int>(i) >= tabs_->count()) tabs_->addTab(text);
      else if (tabs_->tabText(static_cast<int>(i)) != text) tabs_->setTabText(static_cast<int>(i), text);
    }
    if (s->curTab >= 0 && s->curTab != tabs_->currentIndex()) tabs_->setCurrentIndex(s->curTab);
    tabs_->setGeometry(2, 0, std::max(0, width() - 4), tabs_->sizeHint().height());
  }
  if (scroll_) {
    int count = static_cast<int>(s->items.size());
    int page = VisibleItems();
    int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    scroll_->setGeometry(this->width() - width - 2, 2 + HeaderHeight(), width,
                         std::max(0, height() - 4 - HeaderHeight()));
    // The same limit as in SetTopItem: 10 items with a page of 4 give 0 to 6. When the list has
    // shrunk, top_ is pulled back to the new end below.
    scroll_->setRange(0, std::max(0, count - page));
    scroll_->setPageStep(page);
    scroll_->setVisible(count > page);
    if (top_ > scroll_->maximum()) top_ = scroll_->maximum();
  }
  if (s->dirty) {
    s->dirty = false;
    update();
  }
  return true;
}

void ControlView::paintEvent(QPaintEvent*) {
  WindowState* s = StateOf(hwnd_);
  if (!s) return;
  QPainter p(this);
  QStyle* st = style();
  if (s->IsStatic() || OwnerDrawn(s)) {
    // The framework paints: the control's own drawing (a link's colour, a
    // menu button's arrow) reaches the widget through its context.
    PainterCanvas canvas(p, this);
    // The message is handled before SendMessageW returns, so the canvas and painter on this stack
    // outlast the drawing.
    PaintingOnto onto(&canvas);
    SendMessageW(hwnd_, WM_PAINT, 0, 0);
    return;
  }
  if (s->kind == L"groupbox") {
    QStyleOptionGroupBox option;
    option.initFrom(this);
    option.text = ToQt(s->text);
    option.subControls = QStyle::SC_GroupBoxFrame | (s->text.empty() ? QStyle::SC_None : QStyle::SC_GroupBoxLabel);
    option.textAlignment = Qt::AlignLeft;
    option.textColor = palette().color(QPalette::WindowText);
    option.lineWidth = 1;
    st->drawComplexControl(QStyle::CC_GroupBox, &option, &p, this);
  } else if (s->IsCheck() || s->IsRadio() || s->IsPushButton()) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = ToQt(s->text);
    // The focus shown is the framework's, not the toolkit's: these widgets never take the keyboard
    // themselves.
    option.state &= ~QStyle::State_HasFocus;
    if (Focused(s)) option.state |= QStyle::State_HasFocus;
    if (s->pushed) option.state |= QStyle::State_Sunken;
    if (s->IsPushButton()) {
      option.state |= s->pushed ? QStyle::State_Sunken : QStyle::State_Raised;
      if (s->kind == L"defbutton" || (s->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        option.features |= QStyleOptionButton::DefaultButton;
      st->drawControl(QStyle::CE_PushButton, &option, &p, this);
    } else {
      option.state |= s->check ? QStyle::State_On : QStyle::State_Off;
      st->drawControl(s->IsCheck() ? QStyle::CE_CheckBox : QStyle::CE_RadioButton, &option, &p, this);
    }
  } else if (s->kind == L"listview") {
    PaintList(p, s);
  } else if (s->kind == L"spin") {
    PaintSpin(p, s);
  } else if (s->kind == L"tab") {
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    int bar = tabs_ ? tabs_->sizeHint().height() : 0;
    // The frame starts on the last pixel row of the tab bar, so the two join: a bar 30 high puts
    // its top at 29.
    option.rect = rect().adjusted(0, bar - 1, 0, 0);
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = tabs_ ? tabs_->sizeHint() : QSize();
    option.tabBarRect = tabs_ ? tabs_->geometry() : QRect();
    st->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, this);
  }
}

void ControlView::PaintList(QPainter& p, WindowState* s) {
  QStyle* st = style();
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = 1;
  frame.state |= QStyle::State_Sunken;
  p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Base));
  st->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
  int inner = width() - 4 - (scroll_ && scroll_->isVisible() ? scroll_->width() : 0);
  int y = 2;
  if (int header = HeaderHeight()) {
    int x = 2;
    for (size_t c = 0; c < s->columns.size(); ++c) {
      QStyleOptionHeader option;
      option.initFrom(this);
      // The last column stretches to the edge: with 196 inside and columns of 80 and 60, the
      // second starts 80 in and gets 116 instead of 60.
      int w = c + 1 == s->columns.size() ? std::max(s->columns[c].second, inner - (x - 2)) : s->columns[c].second;
      option.rect = QRect(x, y, w, header);
      option.text = ToQt(s->columns[c].first);
      option.section = static_cast<int>(c);
      option.position = QStyleOptionHeader::Middle;
      st->drawControl(QStyle::CE_Header, &option, &p, this);
      x += w;
    }
    y += header;
  }
  p.save();
  // The last row may be cut off by the lower edge; the clip keeps it off the frame and the scroll
  // bar.
  p.setClipRect(QRect(2, y, inner, height() - 2 - y));
  bool focused = Focused(s);
  // Without the focus the selection is hidden unless the style asks for it; the items keep their
  // selected state either way.
  bool showSelection = focused || (s->style & LVS_SHOWSELALWAYS);
  for (int i = top_; i < static_cast<int>(s->items.size()) && y < height() - 2; ++i, y += kItemHeight) {
    const ListItem& item = s->items[static_cast<size_t>(i)];
    QRect row(2, y, inner, kItemHeight);
    bool selected = (item.state & LVIS_SELECTED) && showSelection;
    QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
    if (selected) p.fillRect(row, palette().color(group, QPalette::Highlight));
    p.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    int x = 2;
    for (size_t c = 0; c < item.texts.size(); ++c) {
      // A list without columns draws just the first text of an item, over the whole width.
      int w = c < s->columns.size() ? s->columns[c].second : inner;
      p.drawText(QRect(x + 4, y, std::max(0, w - 6), kItemHeight), Qt::AlignVCenter | Qt::AlignLeft,
                 ToQt(item.texts[c]));
      x += w;
      if (s->columns.empty()) break;
    }
    if (focused && (item.state & LVIS_FOCUSED)) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = row;
      st->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
  }
  p.restore();
}

void ControlView::PaintSpin(QPainter& p, WindowState* s) {
  QStyle* st = style();
  // The lower half takes the odd pixel: 21 high gives 10 and 11. DialogView::Mouse splits clicks
  // at the same middle.
  int half = height() / 2;
  for (int i = 0; i < 2; ++i) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = i == 0 ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
    option.state |= QStyle::State_Raised;
    st->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &p, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = option.rect.adjusted(1, 1, -1, -1);
    st->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
  }
  (void)s;
}

namespace {

// A click on a tab: the host's tab control changes its page and tells the
// dialog; a plain one only tells.
void SelectTab(WindowState* s, int index) {
  if (!s->IsEnabled() || index < 0 || index >= static_cast<int>(s->tabs.size())) return;
  if (auto* tab = dynamic_cast<CAdUiTab*>(s->object)) {
    tab->SetActiveTab(index, TRUE);
    return;
  }
  // Set before the message, so a handler that asks for the current tab gets the new one. The
  // header is on the stack and lasts as long as the call.
  s->curTab = index;
  NMHDR header{s->hwnd, s->id, TCN_SELCHANGE};
  if (s->parent) SendMessageW(s->parent->hwnd, WM_NOTIFY, s->id, reinterpret_cast<LPARAM>(&header));
}

}  // namespace

}  // namespace sb::ui
