// The window of a modal dialog: the views of its windows, kept in step with
// the framework, and the person's mouse and keys handed to the framework as
// its input messages.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include "framework/dialog.h"
#include "framework/pointer.h"
#include "widgets.h"

namespace sb::ui {

// Shows a modal dialog as a window and runs its input. The event filter sits on the window, on
// each view and on the views' inner widgets; it turns mouse and keys into framework messages or
// changes to the records, then calls Sync, which makes views for new windows, drops those whose
// window is gone and moves the toolkit's focus to match the framework's. The framework's records
// decide; the widgets follow. Open dialogs stand on a stack whose last entry is the active one,
// and a shared map leads from a window handle to its widget.
void ClickSpin(WindowState* s, int delta);  // defproc.cpp

// The entries are QPointers, so one whose widget was deleted elsewhere reads as null instead of
// dangling. DialogView adds and removes them.
std::map<HWND, QPointer<QWidget>>& Shown() {
  static std::map<HWND, QPointer<QWidget>> shown;
  return shown;
}

namespace {

std::vector<DialogView*>& Stack() {
  static std::vector<DialogView*> stack;
  return stack;
}

// Tooltips get no view; ShowTooltips hands their text to the toolkit.
bool IsControl(const WindowState* s) { return s->kind != L"tooltip"; }

// The mnemonic of a text ("&Reset" gives R), or 0.
QChar MnemonicOf(const std::wstring& text) {
  // An ampersand at the very end has no letter after it and is not looked at. Writing i + 1 < size
  // also keeps an empty text from wrapping the unsigned count.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == L'&') {
      // A doubled ampersand stands for the character itself, so both are passed over: "Cut &&
      // &Paste" gives P.
      if (text[i + 1] == L'&') {
        ++i;
        continue;
      }
      return QChar(text[i + 1]).toUpper();
    }
  return QChar();
}

bool TakesFocus(const WindowState* s) {
  return (s->style & WS_TABSTOP) && s->IsEnabled() && s->IsVisible();
}

// The controls a person reaches with Tab, in template order; a shown page's
// controls come where the page was added among the dialog's.
void TabStops(WindowState* d, std::vector<WindowState*>& out) {
  for (WindowState* c : d->children) {
    if (!IsControl(c)) continue;
    if (c->IsDialog()) {
      if (c->IsVisible()) TabStops(c, out);
      continue;
    }
    // Of a radio group only the checked button is a stop.
    if (c->IsRadio() && !c->check) {
      // With no button checked, the one that carries WS_GROUP stands for the group, so Tab can
      // still get in.
      bool anyChecked = false;
      for (WindowState* o : GroupOf(c)) anyChecked = anyChecked || (o->IsRadio() && o->check);
      if (anyChecked || !(c->style & WS_GROUP)) continue;
    }
    // A checked radio button is a stop even without WS_TABSTOP, as the check may have moved to a
    // button whose style lacks it.
    if (TakesFocus(c) || (c->IsRadio() && c->check && c->IsEnabled() && c->IsVisible())) out.push_back(c);
  }
}

}  // namespace

DialogView* ActiveView() { return Stack().empty() ? nullptr : Stack().back(); }

DialogView::DialogView(HWND dialog, QWidget* owner) : QWidget(owner, Qt::Dialog), dialog_(dialog) {
  WindowState* s = StateOf(dialog);
  setAttribute(Qt::WA_DeleteOnClose, false);
  // With an owner only that owner's windows are blocked; without one there is nothing to tie the
  // dialog to, so the whole application waits.
  setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(s->rect.right - s->rect.left, s->rect.bottom - s->rect.top);
  setWindowTitle(ToQt(s->text));
  // The window filters its own events too, so a click on bare dialog ground takes the same path as
  // one on a control.
  installEventFilter(this);
  Stack().push_back(this);
  Shown()[dialog] = this;
  Sync();
}

// The view is taken out wherever it stands in the stack, not just from the top. The child widgets
// are deleted by Qt after this body, so their map entries go first.
DialogView::~DialogView() {
  auto& stack = Stack();
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  Shown().erase(dialog_);
  for (auto& [hwnd, view] : views_) Shown().erase(hwnd);
  QToolTip::hideText();
}

void DialogView::Adopt(WindowState* s, QWidget* parentView) {
  for (WindowState* c : s->children) {
    if (!IsControl(c)) continue;
    // Null for a window not seen before, and for a view that was deleted along with its parent's;
    // both get a new one. The reference stays good while the recursion below adds entries, since a
    // std::map does not move its elements.
    QPointer<ControlView>& view = views_[c->hwnd];
    if (!view) {
      view = new ControlView(c->hwnd, parentView);
      // Every widget's input goes through the filter below first.
      view->installEventFilter(this);
      for (QWidget* inner : view->findChildren<QWidget*>()) inner->installEventFilter(this);
      // A child added to a window already on screen stays hidden until shown. The loop in Sync
      // hides it again if its record says so.
      view->show();
      Shown()[c->hwnd] = view.data();
    }
    Adopt(c, view);
  }
}

void DialogView::Sync() {
  WindowState* s = StateOf(dialog_);
  if (!s) return;
  QString title = ToQt(s->text);
  if (windowTitle() != title) setWindowTitle(title);
  // New views come first, so the loop below brings them into step in the same pass.
  Adopt(s, this);
  for (auto it = views_.begin(); it != views_.end();) {
    if (!it->second || !it->second->Sync()) {
      // Deleting a page's view also deletes the views inside it. Their QPointers turn null, so
      // they are not deleted twice when their own entries come up.
      delete it->second.data();
      Shown().erase(it->first);
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  // Keys go where the framework has its focus: an edit types, anything
  // else leaves the keys to this window.
  QWidget* wanted = this;
  auto focus = views_.find(FocusWindow());
  if (focus != views_.end() && focus->second)
    if (auto* edit = focus->second->findChild<QLineEdit*>()) wanted = edit;
  // Moved only when it differs and while this window is active: Sync runs after each key and click
  // and must not disturb the edit being typed in.
  if (isActiveWindow() && QApplication::focusWidget() != wanted) wanted->setFocus(Qt::OtherFocusReason);
  ShowTooltips();
}

// Framework screen coordinates start from where the framework has the dialog, not from where the
// toolkit put the window: with the dialog at (100,50), the point (10,20) becomes (110,70).
POINT DialogView::ToFramework(QPoint point) const {
  WindowState* s = StateOf(dialog_);
  RECT r = s ? ScreenRect(s) : RECT{0, 0, 0, 0};
  return POINT{r.left + point.x(), r.top + point.y()};
}

QPoint DialogView::FromFramework(POINT screen) const {
  WindowState* s = StateOf(dialog_);
  RECT r = s ? ScreenRect(s) : RECT{0, 0, 0, 0};
  return mapToGlobal(QPoint(screen.x - r.left, screen.y - r.top));
}

void DialogView::ShowTooltips() {
  // The framework's tooltips decide what is shown; the toolkit shows it.
  std::wstring shown;
  std::vector<WindowState*> pending{StateOf(dialog_)};
  while (!pending.empty() && shown.empty()) {
    WindowState* w = pending.back();
    pending.pop_back();
    if (!w) continue;
    for (WindowState* c : w->children) {
      if (c->kind == L"tooltip" && c->active && !c->shown.empty()) shown = c->shown;
      pending.push_back(c);
    }
  }
  // Sync runs often; showing an unchanged tip again would make it jump to the pointer each time.
  if (shown == tip_) return;
  tip_ = shown;
  std::wstring text = shown;
  for (auto& c : text)
    if (c == L'\r') c = L'\n';
  if (shown.empty()) QToolTip::hideText();
  else QToolTip::showText(QCursor::pos(), ToQt(text), this);
}

// True keeps the event from the widget, false lets the widget work it as well.
bool DialogView::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  bool handled = false;
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      handled = Mouse(widget, static_cast<QMouseEvent*>(event));
      break;
    case QEvent::Wheel:
      if (auto* view = dynamic_cast<ControlView*>(widget)) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A usual wheel notch is 120, so it moves 120 / 40 = 3 rows. Turning it away from the
        // person is positive and goes towards the first item.
        view->SetTopItem(view->TopItem() - wheel->angleDelta().y() / 40);
        handled = true;
      }
      break;
    case QEvent::Leave:
      // Leaving an inner widget may just mean reaching its neighbour; the pointer is gone when it
      // leaves the dialog's window.
      if (widget == this) MovePointerAway();
      break;
    case QEvent::KeyPress:
      handled = Key(static_cast<QKeyEvent*>(event));
      break;
    case QEvent::ShortcutOverride:
      // Alt+letter and the dialog keys are the dialog's, even in an edit.
      if (auto* key = static_cast<QKeyEvent*>(event);
          key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
          (key->modifiers() & Qt::AltModifier)) {
        // An accepted override makes Qt deliver the key as a plain KeyPress, which then reaches
        // Key, instead of as a shortcut.
        event->accept();
        return true;
      }
      break;
    default:
      break;
  }
  if (handled || event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonRelease ||
      event->type() == QEvent::MouseButtonPress)
    Sync();
  // The input may have ended the dialog; its event must then go no further into the widgets.
  if (!StateOf(dialog_)) return true;
  return handled;
}

bool DialogView::Mouse(QWidget* widget, QMouseEvent* event) {
  POINT screen = ToFramework(widget->mapTo(this, event->position().toPoint()));
  // Comes before the rest, since the cursor and PointerWindow below depend on where the framework
  // has the pointer.
  MovePointer(screen);
  // The platform's cursor, as the window under the pointer set it.
  setCursor(::GetCursor() && ::GetCursor() != LoadCursorW(nullptr, IDC_ARROW) ? Qt::PointingHandCursor
                                                                              : Qt::ArrowCursor);
  // Moves over an inner widget are let through, so that dragging in an edit can still select text.
  if (event->type() == QEvent::MouseMove) return dynamic_cast<ControlView*>(widget) != nullptr;
  // A double click counts as a press, or the second of two quick clicks would be lost.
  bool press = event->type() != QEvent::MouseButtonRelease;
  bool left = event->button() == Qt::LeftButton;
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return true;
  WindowState* target = StateOf(PointerWindow());
  if (press && target && target->IsEnabled()) {
    if (target->kind == L"listview") {
      // The list's own selection, as the platform's list does it.
      auto it = views_.find(target->hwnd);
      int item = it != views_.end() && it->second
                     ? it->second->ItemAt(it->second->mapFrom(this, widget->mapTo(this, event->position().toPoint())))
                     : -1;
      if (item >= 0) {
        auto& items = target->items;
        bool ctrl = event->modifiers() & Qt::ControlModifier;
        bool shift = event->modifiers() & Qt::ShiftModifier;
        int anchor = -1;
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].state & LVIS_FOCUSED) anchor = static_cast<int>(i);
        // Read before the loop, which changes the states. A right click on a selected item keeps
        // the whole selection; on another item it selects that one alone.
        bool wasSelected = items[static_cast<size_t>(item)].state & LVIS_SELECTED;
        for (size_t i = 0; i < items.size(); ++i) {
          auto& st = items[i].state;
          int index = static_cast<int>(i);
          if (!left) {
            if (!wasSelected) st = index == item ? (st | LVIS_SELECTED) : (st & ~static_cast<UINT>(LVIS_SELECTED));
          } else if (shift && anchor >= 0) {
            // The range runs from the focused item to the clicked one in either direction: focus
            // on 4 and a click on 1 select 1 to 4. With Ctrl held, what lies outside keeps its
            // state.
            bool in = index >= std::min(anchor, item) && index <= std::max(anchor, item);
            st = in ? (st | LVIS_SELECTED) : ctrl ? st : (st & ~static_cast<UINT>(LVIS_SELECTED));
          } else if (ctrl) {
            if (index == item) st ^= LVIS_SELECTED;
          } else {
            st = index == item ? (st | LVIS_SELECTED) : (st & ~static_cast<UINT>(LVIS_SELECTED));
          }
          // With Shift the focus stays put, so the next Shift click measures from the same item.
          if (!shift) st = index == item ? (st | LVIS_FOCUSED) : (st & ~static_cast<UINT>(LVIS_FOCUSED));
        }
        target->dirty = true;
      }
    } else if (target->kind == L"spin" && left) {
      RECT r = ScreenRect(target);
      // The upper half counts up, the lower down: between 100 and 120 the middle is 110, so 109
      // gives 1 and 110 gives -1.
      ClickSpin(target, screen.y < (r.top + r.bottom) / 2 ? 1 : -1);
    }
  }
  // Sent after the selection has changed, so whoever handles the press finds the new one.
  PressButton(left ? (press ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (press ? WM_RBUTTONDOWN : WM_RBUTTONUP));
  // The edit and the tab strip also work the press themselves.
  return !(qobject_cast<QLineEdit*>(widget) || widget->inherits("QTabBar") || widget->inherits("QScrollBar"));
}

void DialogView::Press(WindowState* s) {
  // Space, a mnemonic: as a click of the control.
  if (!s->IsEnabled()) return;
  s->Target()->SetFocus();
  SendMessageW(s->hwnd, BM_CLICK, 0, 0);
}

void DialogView::MoveFocus(bool forward) {
  WindowState* d = StateOf(dialog_);
  if (!d) return;
  std::vector<WindowState*> stops;
  TabStops(d, stops);
  if (stops.empty()) return;
  auto at = std::find_if(stops.begin(), stops.end(), [](WindowState* c) { return c->hwnd == FocusWindow(); });
  // When the focus is on none of the stops, the start is chosen so that the step lands on an end:
  // with 4 stops, forward goes from 3 to 0 and backward from 0 to 3.
  size_t i = at == stops.end() ? (forward ? stops.size() - 1 : 0) : static_cast<size_t>(at - stops.begin());
  i = forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
  stops[i]->Target()->SetFocus();
  // Tabbing into an edit selects its text, in the record and in the widget. Sync's setFocus gives
  // a reason for which QLineEdit does not select by itself.
  if (stops[i]->kind == L"edit") {
    stops[i]->selStart = 0;
    stops[i]->selEnd = static_cast<int>(stops[i]->text.size());
    if (auto it = views_.find(stops[i]->hwnd); it != views_.end() && it->second)
      if (auto* edit = it->second->findChild<QLineEdit*>()) edit->selectAll();
  }
}

bool DialogView::Mnemonic(QChar letter) {
  WindowState* d = StateOf(dialog_);
  if (!d || letter.isNull()) return false;
  // The shown page first, then the dialog's own controls.
  std::vector<WindowState*> order;
  for (WindowState* c : d->children)
    if (c->IsDialog() && c->IsVisible())
      for (WindowState* pc : c->children) order.push_back(pc);
  for (WindowState* c : d->children)
    if (!c->IsDialog()) order.push_back(c);
  for (size_t i = 0; i < order.size(); ++i) {
    WindowState* c = order[i];
    if (!IsControl(c) || !c->IsVisible() || MnemonicOf(c->text) != letter.toUpper()) continue;
    if (c->IsStatic() || c->kind == L"groupbox") {
      // A label's letter goes to the control after it.
      for (size_t j = i + 1; j < order.size() && order[j]->parent == c->parent; ++j)
        if (TakesFocus(order[j])) {
          order[j]->Target()->SetFocus();
          return true;
        }
      continue;
    }
    // A disabled control is passed over, so a later one with the same letter can still answer.
    if (!c->IsEnabled()) continue;
    if (c->IsButton()) Press(c);
    else c->Target()->SetFocus();
    return true;
  }
  return false;
}

bool DialogView::Key(QKeyEvent* event) {
  HWND focus = FocusWindow();
  WindowState* f = StateOf(focus);
  // If the focused window has no record, the key goes to the dialog itself.
  auto deliver = [&](WPARAM key) { DeliverInput(f ? focus : dialog_, WM_KEYDOWN, key, 0); };
  switch (event->key()) {
    case Qt::Key_Tab:
      MoveFocus(true);
      return true;
    case Qt::Key_Backtab:
      MoveFocus(false);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on a push button presses it; elsewhere it is the default
      // button's, as the dialog decides.
      if (f && f->IsPushButton()) Press(f);
      else deliver(VK_RETURN);
      return true;
    case Qt::Key_Escape:
      deliver(VK_ESCAPE);
      return true;
    case Qt::Key_F1:
      deliver(VK_F1);
      return true;
    case Qt::Key_Space:
      if (f && f->IsButton()) {
        Press(f);
        return true;
      }
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (f && f->kind == L"listview" && !f->items.empty()) {
        int n = static_cast<int>(f->items.size()), at = 0;
        for (int i = 0; i < n; ++i)
          if (f->items[static_cast<size_t>(i)].state & LVIS_FOCUSED) at = i;
        at = std::clamp(at + (event->key() == Qt::Key_Down ? 1 : -1), 0, n - 1);
        // The whole state is replaced, so a selection of several items shrinks to the one the
        // arrow reached.
        for (int i = 0; i < n; ++i)
          f->items[static_cast<size_t>(i)].state = i == at ? (LVIS_FOCUSED | LVIS_SELECTED) : 0;
        f->dirty = true;
        if (auto it = views_.find(focus); it != views_.end() && it->second) {
          auto* view = it->second.data();
          // Scrolls just far enough to show the item: with 5 rows showing from 3, reaching 8 makes
          // 8 - 5 + 1 = 4 the new top.
          if (at < view->TopItem()) view->SetTopItem(at);
          else if (at >= view->TopItem() + (view->height() - 24) / ControlView::kItemHeight)
            view->SetTopItem(at - (view->height() - 24) / ControlView::kItemHeight + 1);
        }
        return true;
      }
      break;
    default:
      break;
  }
  // In an edit a plain letter is text, so there a mnemonic needs Alt; elsewhere the letter alone
  // will do. An Alt key may come without text, and then the key code serves, which for A to Z is
  // the letter itself.
  bool inEdit = f && f->kind == L"edit";
  if ((event->modifiers() & Qt::AltModifier) || (!inEdit && !event->text().isEmpty()))
    if (!event->text().isEmpty() || (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z))
      return Mnemonic(event->text().isEmpty() ? QChar(event->key()) : event->text().at(0));
  return false;
}

void DialogView::closeEvent(QCloseEvent* event) {
  // The title bar's close button is Cancel, as on the platform.
  event->ignore();
  // The window stays open here; it goes when the dialog, handling this command, ends itself.
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace sb::ui
