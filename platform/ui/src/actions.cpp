// The actions a script or a person takes on an open dialog, one function
// each, looked up in a table by name (in any case).
#include <algorithm>
#include <optional>

#include "actions.h"
#include "script_text.h"
#include "framework/adui.h"
#include "framework/backend.h"
#include "framework/pointer.h"
#include "framework/script_names.h"
#include "window_state.h"

namespace sb::ui {

// Turns one "~" line into input on an open dialog. RunAction trims and splits the line into an
// ActionLine, looks its lower-cased first word up in kActions and calls that entry's function,
// which answers with text to print or the reason it refused. Functions that take a control resolve
// it first, mostly through UsableControl or UsableList, so a wrong id or a disabled control is
// turned away before anything changes. Clicks travel through the pointer functions, while list
// selection and item focus are written straight into the control's WindowState.
void ClickSpin(WindowState* s, int delta);  // defproc.cpp

namespace {

using script::ParseInt;
using script::Split;
using script::Trim;

// One line being run: the dialog, the words after the "~", the action's
// name in lower case and the text after it.
struct ActionLine {
  CDialog& dialog;
  std::wstring line;  // as given, trimmed
  std::vector<std::wstring> words;
  std::wstring action;
  // Holds the action's name as well as what follows it: for "~text 10 abc" this is "text 10 abc".
  // Text relies on it starting with words[0].
  std::wstring rest;
};

// Success carries the text to print; an empty one means the action ran and has nothing to show.
ActionOutcome Done(std::wstring text = {}) { return text; }
ActionOutcome Refused(std::wstring reason) { return ActionOutcome::Error(std::move(reason)); }
using Found = sb::Result<WindowState*>;

// Tab pages are dialogs among the children and tooltips are windows too; neither can be the target
// of an action, so both lookups skip them.
bool IsControl(const WindowState* s) { return !s->IsDialog() && s->kind != L"tooltip"; }

// A control of the visible page, else of the dialog itself.
WindowState* FindControl(CDialog& dialog, UINT id) {
  WindowState* d = dialog.State();
  if (!d) return nullptr;
  // The shown page first: its ids may repeat the dialog's own (a tab control
  // and a box of its page can share one), and a person acts on what the
  // page shows; the dialog's buttons have ids no page uses.
  for (WindowState* page : d->children)
    if (page->IsDialog() && page->IsVisible())
      for (WindowState* c : page->children)
        if (c->id == id && IsControl(c)) return c;
  // Reached when no visible page has the id, which is how OK and Cancel on the outer dialog are
  // found.
  for (WindowState* c : d->children)
    if (c->id == id && IsControl(c)) return c;
  return nullptr;
}

// The control a name stands for: in the template of the visible page first,
// then the dialog's own, as FindControl looks for ids.
WindowState* FindNamedControl(CDialog& dialog, const std::wstring& name) {
  WindowState* d = dialog.State();
  if (!d) return nullptr;
  // Resolves the name separately for each window, since the id comes from that window's own
  // resources and template id. A name that is known but has no matching child gives null, so the
  // search moves on to the next window.
  auto in = [&](WindowState* window) -> WindowState* {
    std::optional<UINT> id = ControlNamed(window->resources, window->id, name);
    if (!id) return nullptr;
    for (WindowState* c : window->children)
      if (c->id == *id && IsControl(c)) return c;
    return nullptr;
  };
  for (WindowState* page : d->children)
    if (page->IsDialog() && page->IsVisible())
      if (WindowState* c = in(page)) return c;
  return in(d);
}

// The control named by word `at`: its id, or a name its module gave it.
Found ControlAt(const ActionLine& a, size_t at) {
  if (a.words.size() <= at) return Found::Error(a.action + L" needs a control id");
  const std::wstring& word = a.words[at];
  long id = 0;
  WindowState* s = nullptr;
  // A word that parses as a number is taken as an id and never tried as a name.
  if (ParseInt(word, id)) {
    // Ids travel in the low word of WM_COMMAND's wParam, so only 0 to 65535 can match. Checking
    // before the cast also keeps -1 from turning into a huge unsigned id.
    if (id < 0 || id > 0xFFFF) return Found::Error(a.action + L" needs a control id");
    s = FindControl(a.dialog, static_cast<UINT>(id));
  } else {
    s = FindNamedControl(a.dialog, word);
  }
  if (!s) return Found::Error(L"no control " + word);
  return s;
}

// The control of word 1 when a person could act on it now.
Found UsableControl(const ActionLine& a) {
  Found s = ControlAt(a, 1);
  // A failed lookup passes through with its own reason. A control that is both disabled and hidden
  // is reported as disabled.
  if (s && (!(*s)->IsEnabled() || !(*s)->IsVisible()))
    return Found::Error(L"control " + std::to_wstring((*s)->id) +
                        ((*s)->IsEnabled() ? L" is hidden" : L" is disabled"));
  return s;
}

// A person points at the control and clicks it.
void Click(WindowState* s) {
  // The pointer has to move first: PressButton is given no window, only the button message.
  MovePointerOver(s->hwnd);
  PressButton(WM_LBUTTONDOWN);
  PressButton(WM_LBUTTONUP);
}

ActionOutcome Show(ActionLine& a) { return Done(DescribeDialog(a.dialog)); }

ActionOutcome Help(ActionLine&) { return Done(ActionHelp()); }

ActionOutcome PressOkOrCancel(ActionLine& a) {
  UINT id = a.action == L"ok" ? IDOK : IDCANCEL;
  WindowState* button = FindControl(a.dialog, id);
  if (button && !button->IsEnabled()) return Refused(L"the " + a.action + L" button is disabled");
  // Sends the command to the dialog directly, without the pointer, so it works even when the
  // dialog has no such button; lParam is then null, and only an existing, disabled button blocks
  // it.
  a.dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button ? button->hwnd : nullptr));
  return Done();
}

ActionOutcome ClickControl(ActionLine& a) {
  Found control = UsableControl(a);
  if (!control) return control.status();
  WindowState* s = *control;
  Click(s);
  return Done();
}

ActionOutcome Check(ActionLine& a) {
  Found control = UsableControl(a);
  if (!control) return control.status();
  WindowState* s = *control;
  long value = 0;
  if (a.words.size() != 3 || !ParseInt(a.words[2], value) || (value != 0 && value != 1))
    return Refused(L"check takes an id and 0 or 1");
  if (!s->IsCheck() && !s->IsRadio()) return Refused(L"control " + a.words[1] + L" is not a check box or radio button");
  // Clicking a set radio button would not clear it, so the request is refused. Asking for 0 on one
  // that is already clear passes and does nothing.
  if (s->IsRadio() && value == 0 && s->check)
    return Refused(L"a radio button is cleared by checking another of its group");
  // Clicks only when the state differs, so "~check 1005 1" on a box already checked leaves it
  // checked instead of toggling it off.
  if (s->check != value) Click(s);
  return Done();
}

// Cuts the text out of the raw line rather than joining words, so spaces inside it survive. For
// "~text 10 a10" the search for "10" starts at offset 4, past "text", finds it at 5, and what
// follows offset 7 trims to "a10". Starting past the action keeps a control name such as "ext"
// from matching inside "text". With nothing after the id the edit is emptied.
ActionOutcome Text(ActionLine& a) {
  Found control = UsableControl(a);
  if (!control) return control.status();
  WindowState* s = *control;
  if (s->kind != L"edit") return Refused(L"control " + a.words[1] + L" is not an edit");
  if (s->style & ES_READONLY) return Refused(L"control " + a.words[1] + L" is read-only");
  // The text is the rest of the line after the id.
  std::wstring text = Trim(a.rest.substr(a.rest.find(a.words[1], a.words[0].size()) + a.words[1].size()));
  s->Target()->SetFocus();
  SendMessageW(s->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Tells the parent about the change after the new text is in place, with the id in the low word
  // and EN_CHANGE in the high word, so a handler that reads the edit gets the new text.
  if (s->parent)
    SendMessageW(s->parent->hwnd, WM_COMMAND, MAKEWPARAM(s->id, EN_CHANGE), reinterpret_cast<LPARAM>(s->hwnd));
  return Done();
}

// The item indices of words 2.. of a list.
sb::Result<std::vector<size_t>> ItemIndices(const ActionLine& a, const WindowState* list) {
  // Indices count from 0 and one bad index fails the whole line, so callers validate everything
  // before touching the list. No words after the id gives an empty vector, and repeated indices
  // are kept.
  std::vector<size_t> chosen;
  for (size_t i = 2; i < a.words.size(); ++i) {
    long index = 0;
    if (!ParseInt(a.words[i], index) || index < 0 || static_cast<size_t>(index) >= list->items.size())
      return sb::Result<std::vector<size_t>>::Error(L"no item " + a.words[i] + L" in list " + a.words[1]);
    chosen.push_back(static_cast<size_t>(index));
  }
  return chosen;
}

Found UsableList(const ActionLine& a) {
  Found s = UsableControl(a);
  if (s && (*s)->kind != L"listview") return Found::Error(L"control " + a.words[1] + L" is not a list");
  return s;
}

ActionOutcome Select(ActionLine& a) {
  Found list = UsableList(a);
  if (!list) return list.status();
  WindowState* s = *list;
  sb::Result<std::vector<size_t>> indices = ItemIndices(a, s);
  if (!indices) return indices.status();
  const std::vector<size_t>& chosen = *indices;
  s->Target()->SetFocus();
  // Replaces the selection instead of adding to it: with four items, "~select 1005 0 2" sets 0 and
  // 2 and clears 1 and 3. Without indices every item is cleared.
  for (size_t i = 0; i < s->items.size(); ++i) {
    if (std::find(chosen.begin(), chosen.end(), i) != chosen.end()) s->items[i].state |= LVIS_SELECTED;
    else s->items[i].state &= ~static_cast<UINT>(LVIS_SELECTED);
  }
  s->dirty = true;
  return Done();
}

ActionOutcome Focus(ActionLine& a) {
  Found list = UsableList(a);
  if (!list) return list.status();
  WindowState* s = *list;
  sb::Result<std::vector<size_t>> indices = ItemIndices(a, s);
  if (!indices) return indices.status();
  const std::vector<size_t>& chosen = *indices;
  // Repeats count here, so "~focus 1005 2 2" is refused as two items.
  if (chosen.size() != 1) return Refused(L"focus takes a list id and one item");
  s->Target()->SetFocus();
  // Clears the flag everywhere first so that one item at most holds the focus. The selection bits
  // are left alone.
  for (auto& item : s->items) item.state &= ~static_cast<UINT>(LVIS_FOCUSED);
  s->items[chosen[0]].state |= LVIS_FOCUSED;
  s->dirty = true;
  return Done();
}

ActionOutcome RightClick(ActionLine& a) {
  Found control = UsableControl(a);
  if (!control) return control.status();
  WindowState* s = *control;
  MovePointerOver(s->hwnd);
  PressButton(WM_RBUTTONDOWN);
  PressButton(WM_RBUTTONUP);
  return Done();
}

// "hover ID" points at the control; "hover" alone moves the pointer off
// the dialog.
ActionOutcome Hover(ActionLine& a) {
  if (a.words.size() == 1) {
    MovePointerAway();
    return Done();
  }
  // Uses ControlAt rather than UsableControl because the pointer may rest on a disabled control;
  // only a hidden one is refused.
  Found control = ControlAt(a, 1);
  if (!control) return control.status();
  WindowState* s = *control;
  if (!s->IsVisible()) return Refused(L"control " + a.words[1] + L" is hidden");
  MovePointerOver(s->hwnd);
  return Done();
}

ActionOutcome Tab(ActionLine& a) {
  long index = 0;
  if (a.words.size() != 2 || !ParseInt(a.words[1], index)) return Refused(L"tab takes a page number");
  // Acts on the first tab control among the dialog's children, as each path through the body below
  // the kind test returns.
  for (WindowState* c : a.dialog.State()->children) {
    if (c->kind != L"tab") continue;
    if (!c->IsEnabled()) return Refused(L"the tabs are disabled");
    if (auto* tab = dynamic_cast<CAdUiTab*>(c->object)) {
      if (!tab->SetActiveTab(static_cast<int>(index), TRUE)) return Refused(L"no page " + a.words[1]);
    } else {
      if (index < 0 || index >= static_cast<long>(c->tabs.size())) return Refused(L"no page " + a.words[1]);
      // The new page is stored before the notification goes out, so a TCN_SELCHANGE handler that
      // asks for the current tab sees the new one. Pages count from 0: with three tabs, 0 to 2 are
      // accepted.
      c->curTab = static_cast<int>(index);
      NMHDR header{c->hwnd, c->id, TCN_SELCHANGE};
      SendMessageW(a.dialog.m_hWnd, WM_NOTIFY, c->id, reinterpret_cast<LPARAM>(&header));
    }
    return Done();
  }
  return Refused(L"the dialog has no tabs");
}

ActionOutcome Spin(ActionLine& a) {
  Found control = UsableControl(a);
  if (!control) return control.status();
  WindowState* s = *control;
  if (s->kind != L"spin") return Refused(L"control " + a.words[1] + L" is not a spin control");
  long clicks = 0;
  // The sign is required even for a positive count, so "~spin 1010 3" is refused and "~spin 1010
  // +3" is not.
  if (a.words.size() != 3 || (a.words[2][0] != L'+' && a.words[2][0] != L'-') || !ParseInt(a.words[2], clicks) ||
      clicks == 0)
    return Refused(L"spin takes an id and +N or -N");
  // Sends the clicks one at a time, as a person would: -3 becomes three calls with -1.
  for (long i = 0; i < std::labs(clicks); ++i) ClickSpin(s, clicks > 0 ? 1 : -1);
  return Done();
}

ActionOutcome Key(ActionLine& a) {
  static const std::pair<const wchar_t*, WPARAM> kKeys[] = {
      {L"f1", VK_F1}, {L"enter", VK_RETURN}, {L"escape", VK_ESCAPE}, {L"esc", VK_ESCAPE}};
  for (auto& [name, key] : kKeys)
    if (a.words.size() == 2 && script::Lower(a.words[1]) == name) {
      PressKey(a.dialog, key);
      return Done();
    }
  return Refused(L"key takes F1, ENTER or ESCAPE");
}

// These names are in the table so that an answer meant for a menu, file dialog or message box gets
// a precise refusal, not "unknown action", when it reaches the dialog itself.
ActionOutcome NothingOpen(ActionLine& a) {
  const wchar_t* what = a.action == L"menu" ? L"menu" : a.action == L"file" ? L"file dialog" : L"message box";
  return Refused(std::wstring(L"no ") + what + L" is open for " + a.line);
}

struct ActionEntry {
  const wchar_t* name;
  const wchar_t* usage;  // for help; null: not listed
  ActionOutcome (*run)(ActionLine&);
};

// Names must be in lower case, because RunAction lowers the typed word and then compares exactly.
// The usage strings are padded by hand to line up in the help.
const ActionEntry kActions[] = {
    {L"show", L"show                 the dialog again", Show},
    {L"help", L"help, ?              these actions", Help},
    {L"?", nullptr, Help},
    {L"ok", L"ok                   the OK button (an empty line is Enter)", PressOkOrCancel},
    {L"cancel", L"cancel               the Cancel button (Esc, Ctrl+C)", PressOkOrCancel},
    {L"click", L"click ID             a click on a control", ClickControl},
    {L"check", L"check ID 0|1         a check box or radio button set", Check},
    {L"text", L"text ID TEXT         an edit's text", Text},
    {L"select", L"select ID [I]...     exactly these items of a list selected", Select},
    {L"focus", L"focus ID I           the focus on an item of a list", Focus},
    {L"rclick", L"rclick ID            a right click on a control", RightClick},
    {L"hover", L"hover [ID]           the pointer on a control (or off the dialog)", Hover},
    {L"tab", L"tab N                page N of a tabbed dialog", Tab},
    {L"spin", L"spin ID +N|-N        N clicks on a spin's arrows", Spin},
    {L"key", L"key F1|ENTER|ESCAPE  a key pressed", Key},
    {L"menu", nullptr, NothingOpen},
    {L"file", nullptr, NothingOpen},
    {L"answer", nullptr, NothingOpen},
};

}  // namespace

void PressKey(CDialog& dialog, WPARAM key) {
  HWND focus = FocusWindow();
  // Keys go to the focused window if the framework has a state for it; with no focus, or a window
  // it does not know, the dialog itself receives them.
  HWND target = StateOf(focus) ? focus : dialog.m_hWnd;
  DeliverInput(target, WM_KEYDOWN, key, 0);
}

std::wstring ActionHelp() {
  std::wstring text = L"Actions (the ids are those show prints, or the names the dialog's module gives them):\n";
  for (const ActionEntry& e : kActions)
    if (e.usage) text += std::wstring(L"  ") + e.usage + L"\n";
  text += L"A menu takes a command id (Enter closes it), a file dialog a path (Enter takes the name shown),\n"
          L"a message box one of its buttons (yes, no, ok, cancel, ...).\n";
  return text;
}

ActionOutcome RunAction(CDialog& dialog, const std::wstring& line) {
  std::wstring t = Trim(line);
  if (t.empty() || t[0] != L'~') return Refused(L"not an action: " + t);
  // Fields are filled in declaration order; action stays empty until the check below has shown
  // that there is a first word. "~ Click 1005" gives the words "Click" and "1005" and the rest
  // "Click 1005".
  ActionLine a{dialog, t, Split(t.substr(1)), {}, Trim(t.substr(1))};
  if (a.words.empty()) return Refused(L"empty action");
  a.action = script::Lower(a.words[0]);
  for (const ActionEntry& e : kActions)
    if (a.action == e.name) return e.run(a);
  return Refused(L"unknown action " + t + L" (help lists the actions)");
}

}  // namespace sb::ui
