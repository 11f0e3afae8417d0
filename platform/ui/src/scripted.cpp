// The scripted backend: "~" actions on the open dialog, its menus, file
// dialogs and message boxes; and the console form of it.
#include <algorithm>
#include <cwctype>
#include <sstream>

#include "menu_data.h"
#include "ui/adui.h"
#include "ui/backend.h"
#include "ui/filedialog.h"
#include "ui/pointer.h"
#include "win/msgbox_sink.h"
#include "window_state.h"

namespace sb::ui {

void ClickSpin(WindowState* s, int delta);  // defproc.cpp
int ModalDepth();                           // dialog.cpp

namespace {

// Blanks of any kind and length separate the words, so no word in the result is ever empty;
// RunAction relies on that when it reads the first character of a word. A blank line gives an
// empty list.
std::vector<std::wstring> Split(const std::wstring& line) {
  std::vector<std::wstring> words;
  std::wistringstream in(line);
  std::wstring w;
  while (in >> w) words.push_back(w);
  return words;
}

// The two indexes close in from both ends. On an all-blank text they meet and the result is empty,
// so callers test empty() before looking at the first character.
std::wstring Trim(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(text[a])) ++a;
  while (b > a && std::iswspace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// The whole text must be a decimal number: "12" and "+3" pass, "12x" and an empty text do not. On
// failure out may already have been written, so it counts only when the result is true.
bool ParseInt(const std::wstring& text, long& out) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  out = std::wcstol(text.c_str(), &end, 10);
  return end && *end == L'\0';
}

// The action word of a line: "~click 1" gives "click".
std::wstring ActionOf(const std::wstring& line) {
  std::wstring t = Trim(line);
  // A line without "~" has no action word. The empty result matches none of the names callers
  // compare it with.
  if (t.empty() || t[0] != L'~') return {};
  auto words = Split(t.substr(1));
  return words.empty() ? L"" : words[0];
}

// Escapes line breaks and quotes, so that a caption or text of several lines still prints as one
// line of the description.
std::wstring Quote(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'\n') out += L"\\n";
    else if (c == L'\r') out += L"\\r";
    else if (c == L'"') out += L"\\\"";
    else out += c;
  }
  return out + L"\"";
}

// Tab pages are child dialogs and are described on their own; tooltips are no target for an
// action. Both are kept out of the search by id and out of the listing.
bool IsControl(const WindowState* s) { return !s->IsDialog() && s->kind != L"tooltip"; }

// A control of the visible page, else of the dialog itself.
WindowState* FindControl(CDialog& dialog, UINT id) {
  // Disabled and hidden controls are found as well. RunAction rejects them afterwards, so its
  // message can tell a disabled control from an id that does not exist.
  WindowState* d = dialog.State();
  if (!d) return nullptr;
  // The shown page first: its ids may repeat the dialog's own (a tab control
  // and a box of its page can share one), and a person acts on what the
  // page shows; the dialog's buttons have ids no page uses.
  for (WindowState* page : d->children)
    if (page->IsDialog() && page->IsVisible())
      for (WindowState* c : page->children)
        if (c->id == id && IsControl(c)) return c;
  for (WindowState* c : d->children)
    if (c->id == id && IsControl(c)) return c;
  return nullptr;
}

// A person points at the control and clicks it.
void Click(WindowState* s) {
  // The order matters: PressButton sends to the capture's window or else to the one the pointer
  // was last moved over. If the control takes the capture on the press, the release still reaches
  // it. Over a disabled control the pointer lands on an enabled ancestor, so callers check the
  // control first.
  MovePointerOver(s->hwnd);
  PressButton(WM_LBUTTONDOWN);
  PressButton(WM_LBUTTONUP);
}

// The key goes to the focus window, or to the dialog when no live window has the focus.
// DeliverInput offers it to PreTranslateMessage of the target and then of each parent before it is
// sent as a message.
void Key(CDialog& dialog, WPARAM key) {
  HWND focus = FocusWindow();
  HWND target = StateOf(focus) ? focus : dialog.m_hWnd;
  DeliverInput(target, WM_KEYDOWN, key, 0);
}

// Builds one line per control, for example: 7 check "Grid" enabled unchecked. State that matters
// only to some kinds is appended after the common part.
std::wstring DescribeControl(WindowState* c) {
  std::wstring line = std::to_wstring(c->id) + L" " + c->kind + L" " + Quote(c->text);
  line += c->IsEnabled() ? L" enabled" : L" disabled";
  if (!c->IsVisible()) line += L" hidden";
  if (FocusWindow() == c->hwnd) line += L" focused";
  if (c->IsCheck() || c->IsRadio()) line += c->check ? L" checked" : L" unchecked";
  if (c->kind == L"listview") {
    line += L" items:";
    // Stays -1 when no item has the focus, and the focus part is then left out. Item numbers count
    // from 0, as ~select and ~focus take them.
    int focus = -1;
    for (size_t i = 0; i < c->items.size(); ++i) {
      line += (c->items[i].state & LVIS_SELECTED) ? L" [x]" : L" [ ]";
      line += c->items[i].texts.empty() ? L"" : c->items[i].texts[0];
      if (c->items[i].state & LVIS_FOCUSED) focus = static_cast<int>(i);
    }
    if (focus >= 0) line += L" focus " + std::to_wstring(focus);
  } else if (c->kind == L"spin") {
    line += L" pos " + std::to_wstring(c->pos) + L" range " + std::to_wstring(c->lower) + L".." + std::to_wstring(c->upper);
  } else if (c->kind == L"tab") {
    line += L" tabs:";
    // The star marks the current page. Its place in the list, counted from 0, is the number ~tab
    // takes.
    for (size_t i = 0; i < c->tabs.size(); ++i)
      line += (static_cast<int>(i) == c->curTab ? L" *" : L" ") + Quote(c->tabs[i]);
  }
  return line;
}

// Lists the controls first and then each visible page, indented two blanks deeper by the recursive
// call. Hidden pages are left out entirely, while a hidden control is listed and marked.
void DescribeInto(WindowState* d, const std::wstring& indent, std::wstring& out) {
  for (WindowState* c : d->children)
    if (IsControl(c)) out += indent + DescribeControl(c) + L"\n";
  for (WindowState* page : d->children)
    if (page->IsDialog() && page->IsVisible()) {
      out += indent + L"page " + std::to_wstring(page->id) + L" " + Quote(page->text) + L"\n";
      DescribeInto(page, indent + L"  ", out);
    }
}

// One table serves both directions: AnsweredButton goes from name to id, ButtonIdName from id to
// name. A button missing here could neither be answered nor shown by name.
const std::pair<const wchar_t*, int> kButtonIds[] = {
    {L"IDOK", IDOK},       {L"IDCANCEL", IDCANCEL}, {L"IDYES", IDYES},      {L"IDNO", IDNO},
    {L"IDABORT", IDABORT}, {L"IDRETRY", IDRETRY},   {L"IDIGNORE", IDIGNORE}};

// The button an "~answer ID" line names, 0 for none.
int AnsweredButton(const std::wstring& line) {
  // The first character is dropped as the "~", so the line must not be blank; both callers check
  // first that its action word is "answer". Names are compared exactly, with case.
  auto words = Split(Trim(line).substr(1));
  for (auto& [name, id] : kButtonIds)
    if (words.size() > 1 && words[1] == name) return id;
  return 0;
}

const wchar_t* ButtonIdName(int id) {
  for (auto& [name, value] : kButtonIds)
    if (value == id) return name;
  return L"?";
}

// Message boxes of a scripted dialog take an "~answer" line that follows;
// otherwise they get their default button, as in any batch run. At the
// console the box is printed first and, when it leaves a choice, the person
// answers at the prompt ("answer IDYES"; an empty line is the default).
class AnswerSink : public sb::win::MessageBoxSink {
 public:
  AnswerSink(ActionSource& source, bool interactive) : source_(source), interactive_(interactive) {}
  int Show(const sb::win::MessageBoxRecord& box) override {
    return interactive_ ? Ask(box) : TakeScripted(box);
  }

 private:
  // Never waits. Only a line that is already there and is an ~answer is taken; any other stays in
  // the source for the dialog's own loop.
  int TakeScripted(const sb::win::MessageBoxRecord& box) {
    int answer = sb::win::DefaultButtonOf(box.type);
    std::wstring line;
    if (source_.Peek(line) == ActionSource::Kind::Line && ActionOf(line) == L"answer") {
      source_.Take();
      int wanted = AnsweredButton(line);
      // A name the box does not offer uses up the line all the same, and the box gets its default
      // button. An unknown name gives 0, which Offers refuses.
      if (Offers(box, wanted)) answer = wanted;
      else source_.Print(L"Dialog: the box has no button " + Argument(line) + L"\n");
    }
    source_.Print(L"[" + box.caption + L"] " + box.text + L"\n");
    return answer;
  }

  int Ask(const sb::win::MessageBoxRecord& box) {
    int answer = sb::win::DefaultButtonOf(box.type);
    source_.Print(L"[" + box.caption + L"] " + box.text + L"\n");
    auto offered = sb::win::ButtonsOf(box.type);
    // With a single button there is nothing to choose, so the box returns without touching the
    // input.
    if (offered.size() < 2) return answer;
    std::wstring choices;
    for (int id : offered) choices += std::wstring(choices.empty() ? L"" : L"|") + ButtonIdName(id);
    source_.Print(L"answer " + choices + L" (Enter: " + ButtonIdName(answer) + L")\n");
    for (;;) {
      std::wstring line;
      ActionSource::Kind kind = source_.Peek(line);
      if (kind == ActionSource::Kind::Wait) {
        // Messages are still served while the person thinks, so the program's windows stay alive
        // behind the box.
        ServeMessages(std::chrono::milliseconds(20));
        continue;
      }
      // No more input will come, so the default button ends the loop instead of waiting for ever.
      if (kind == ActionSource::Kind::End) return answer;
      source_.Take();
      std::wstring t = Trim(line);
      if (t.empty()) return answer;
      // At the prompt the "~" may be left out: "answer IDNO" becomes "~answer IDNO". Anything that
      // is not an offered answer is used up and the prompt is repeated.
      if (t[0] != L'~') t = L"~" + t;
      int wanted = ActionOf(t) == L"answer" ? AnsweredButton(t) : 0;
      if (Offers(box, wanted)) return wanted;
      source_.Print(L"Dialog: the box waits for answer " + choices + L"\n");
    }
  }

  // The id 0 stands for "no such button" and is refused before the search.
  static bool Offers(const sb::win::MessageBoxRecord& box, int id) {
    auto offered = sb::win::ButtonsOf(box.type);
    return id != 0 && std::find(offered.begin(), offered.end(), id) != offered.end();
  }
  static std::wstring Argument(const std::wstring& line) {
    auto words = Split(Trim(line).substr(1));
    return words.size() > 1 ? words[1] : L"";
  }

  // A plain reference: the source must outlive the sink. RunModal ensures this by putting the
  // earlier sink back while the backend still holds the source.
  ActionSource& source_;
  bool interactive_;
};

class ScriptedBackend : public Backend {
 public:
  ScriptedBackend(std::shared_ptr<ActionSource> source, bool interactive)
      : source_(std::move(source)), interactive_(interactive) {}

  // Runs the dialog until it ends or the input does. Each round serves messages, paints, then
  // takes at most one line. Scripted, a line that is no action presses Enter and leaves the loop;
  // at the console an empty line presses Enter and the loop goes on, so a refused OK leaves the
  // dialog open.
  void RunModal(CDialog& dialog) override {
    std::shared_ptr<sb::win::MessageBoxSink> before;
    // The earlier sink is kept and put back after the loop, because this dialog may itself have
    // been opened from another one whose boxes need their own sink.
    before = sb::win::SetMessageBoxSink(std::make_shared<AnswerSink>(*source_, interactive_));
    if (interactive_) source_->Print(DescribeDialog(dialog));
    std::optional<std::wstring> giveBack;
    while (!dialog.IsEnded()) {
      ServeMessages(std::chrono::milliseconds(0));
      if (WindowState* s = dialog.State()) PaintMarked(s);
      // Serving messages can end the dialog. Without this second test a line meant for whatever
      // follows would be read for a dialog that is already closed.
      if (dialog.IsEnded()) break;
      std::wstring line;
      ActionSource::Kind kind = source_->Peek(line);
      if (kind == ActionSource::Kind::Wait) {
        ServeMessages(std::chrono::milliseconds(20));
        continue;
      }
      if (kind == ActionSource::Kind::End) {
        // With the input at its end nobody can answer a refused OK, so this path must close the
        // dialog itself.
        PressEnterOrCancel(dialog);
        break;
      }
      std::wstring t = Trim(line);
      // At the console the "~" is optional: "click 5" runs as "~click 5". After this step only an
      // empty line is not an action there, so no line is given back in interactive mode.
      if (interactive_ && !t.empty() && t[0] != L'~') t = L"~" + t;
      // Taken before the action runs: the action may open a message box, menu, file dialog or
      // further dialog, which peeks at the source for its own line and must not find this one.
      source_->Take();
      if (t.empty() || t[0] != L'~') {
        // Enter, as a person would press it; the line is the command line's.
        if (!t.empty()) giveBack = line;
        if (interactive_) {
          Key(dialog, VK_RETURN);
          continue;
        }
        PressEnterOrCancel(dialog);
        break;
      }
      std::wstring message;
      // On success the message is not an error but output, such as the description from ~show, and
      // is printed without the "Dialog:" prefix.
      if (!RunAction(dialog, t, message)) source_->Print(L"Dialog: " + message + L"\n");
      else if (!message.empty()) source_->Print(message);
    }
    sb::win::SetMessageBoxSink(before);
    // Handed back in its untrimmed form and only after the loop, so this dialog cannot read it
    // again.
    if (giveBack) source_->GiveBack(*giveBack);
    source_->EndOfDialog(ModalDepth() <= 1);
  }

  // Returns the chosen command id, or 0 for none. It does not wait: without a line, or with one
  // that is not ~menu, the menu closes without a choice and the line stays for the next reader.
  UINT ChoosePopupCommand(CMenu& menu, CWnd*) override {
    if (interactive_) {
      std::wstring text = L"menu:";
      ListMenu(menu.Data(), text);
      source_->Print(text + L"\n");
    }
    std::wstring line;
    if (source_->Peek(line) != ActionSource::Kind::Line) return 0;
    std::wstring t = Trim(line);
    if (interactive_ && !t.empty() && t[0] != L'~') t = L"~" + t;
    if (ActionOf(t) != L"menu") return 0;
    source_->Take();
    auto words = Split(t.substr(1));
    long id = 0;
    // 0 is a valid choice that closes the menu without a command. Other ids must belong to an
    // enabled command, which is checked below.
    if (words.size() != 2 || !ParseInt(words[1], id) || id < 0) {
      source_->Print(L"Dialog: ~menu takes a command id or 0\n");
      return 0;
    }
    if (id && !IsEnabledCommand(menu.Data(), static_cast<UINT>(id))) {
      source_->Print(L"Dialog: the menu has no command " + words[1] + L"\n");
      return 0;
    }
    return static_cast<UINT>(id);
  }

  // An empty result means the file dialog was cancelled. That happens for a bare "~file", and also
  // when the next line is something else, which is then left in the source.
  std::optional<std::wstring> ChooseFile(CFileDialog& dialog) override {
    if (interactive_)
      source_->Print(std::wstring(dialog.IsOpen() ? L"open file" : L"save file") + L" (" + dialog.Filter() +
                     L"), name " + Quote(dialog.InitialName()) + L": ~file PATH or ~file\n");
    std::wstring line;
    if (source_->Peek(line) != ActionSource::Kind::Line) return std::nullopt;
    std::wstring t = Trim(line);
    if (interactive_ && !t.empty() && t[0] != L'~') t = L"~" + t;
    if (ActionOf(t) != L"file") return std::nullopt;
    source_->Take();
    // Cuts off the five characters of "~file" and keeps the rest whole instead of splitting it, so
    // a path may contain blanks: "~file C:\my plans\a.dwg" gives "C:\my plans\a.dwg".
    std::wstring path = Trim(t.substr(5));
    if (path.empty()) return std::nullopt;
    return path;
  }

 private:
  // Enter; when it does not close the dialog (a validation refused it) and
  // no more input will come for it, the dialog is cancelled rather than
  // left waiting.
  void PressEnterOrCancel(CDialog& dialog) {
    Key(dialog, VK_RETURN);
    // Lets messages queued by the key press run before the dialog is judged still open.
    ServeMessages(std::chrono::milliseconds(0));
    if (!dialog.IsEnded()) {
      source_->Print(L"Dialog: OK was refused; the dialog is cancelled\n");
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      // A dialog's own cancel handler may decline to close. Ending it directly guarantees that the
      // caller does not return with the dialog still open.
      if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
    }
  }

  // Flattens submenus into one list: a popup's own text is dropped and its commands appear in
  // place. A checked command 5 reads 5[x]="Open"; separators are skipped.
  static void ListMenu(MenuData* data, std::wstring& text) {
    if (!data) return;
    for (auto& item : data->items) {
      if (item.popup) {
        ListMenu(item.popup->Data(), text);
      } else if (!(item.flags & MF_SEPARATOR)) {
        text += L" " + std::to_wstring(item.id) + ((item.flags & MF_CHECKED) ? L"[x]" : L"") + L"=" + Quote(item.text);
        if (item.flags & MF_GRAYED) text += L"(grayed)";
      }
    }
  }

  std::shared_ptr<ActionSource> source_;
  bool interactive_;
};

}  // namespace

// The source must not be null, since the backend uses it without a test. It is shared, so the
// caller may keep it to feed further lines.
std::shared_ptr<Backend> MakeScriptedBackend(std::shared_ptr<ActionSource> source, bool interactive) {
  return std::make_shared<ScriptedBackend>(std::move(source), interactive);
}

std::wstring DescribeDialog(CDialog& dialog) {
  WindowState* d = dialog.State();
  if (!d) return L"(no dialog)\n";
  std::wstring out = L"dialog " + std::to_wstring(dialog.TemplateId()) + L" " + Quote(d->text) + L"\n";
  DescribeInto(d, L"  ", out);
  return out;
}

// Runs one action and returns whether it was carried out. On false, error says why; on true it is
// normally untouched, but ~show returns its description there. Arguments are checked before
// anything is changed or sent, so a refused line leaves the dialog as it was.
bool RunAction(CDialog& dialog, const std::wstring& line, std::wstring& error) {
  std::wstring t = Trim(line);
  if (t.empty() || t[0] != L'~') {
    error = L"not an action: " + t;
    return false;
  }
  auto words = Split(t.substr(1));
  if (words.empty()) {
    error = L"empty action";
    return false;
  }
  const std::wstring& action = words[0];
  // Reads the word at the given place as a control id and looks the control up, setting error
  // itself. It must run before code that uses words[1], because it also proves that the word
  // exists.
  auto control = [&](size_t at, WindowState*& out) -> bool {
    long id = 0;
    if (words.size() <= at || !ParseInt(words[at], id) || id < 0 || id > 0xFFFF) {
      error = L"~" + action + L" needs a control id";
      return false;
    }
    out = FindControl(dialog, static_cast<UINT>(id));
    if (!out) {
      error = L"no control " + words[at];
      return false;
    }
    return true;
  };
  // Keeps a script to what a person could do. A control both disabled and hidden is reported as
  // disabled.
  auto usable = [&](WindowState* s) -> bool {
    if (!s->IsEnabled() || !s->IsVisible()) {
      error = L"control " + std::to_wstring(s->id) + (s->IsEnabled() ? L" is hidden" : L" is disabled");
      return false;
    }
    return true;
  };
  WindowState* s = nullptr;
  if (action == L"show") {
    error = DescribeDialog(dialog);
    return true;
  }
  // Sent as a command rather than a click, so a dialog without such a button can still be
  // confirmed or cancelled; the message then carries a null window. A button that exists but is
  // disabled blocks the action.
  if (action == L"ok" || action == L"cancel") {
    UINT id = action == L"ok" ? IDOK : IDCANCEL;
    WindowState* button = FindControl(dialog, id);
    if (button && !button->IsEnabled()) {
      error = L"the " + action + L" button is disabled";
      return false;
    }
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button ? button->hwnd : nullptr));
    return true;
  }
  if (action == L"click") {
    if (!control(1, s) || !usable(s)) return false;
    Click(s);
    return true;
  }
  if (action == L"check") {
    long value = 0;
    if (!control(1, s) || !usable(s)) return false;
    if (words.size() != 3 || !ParseInt(words[2], value) || (value != 0 && value != 1)) {
      error = L"~check takes an id and 0 or 1";
      return false;
    }
    if (!s->IsCheck() && !s->IsRadio()) {
      error = L"control " + words[1] + L" is not a check box or radio button";
      return false;
    }
    // Clicking a set radio button cannot clear it, so the request is refused. Asking for 0 on one
    // already clear passes and does nothing.
    if (s->IsRadio() && value == 0 && s->check) {
      error = L"a radio button is cleared by checking another of its group";
      return false;
    }
    // The line names the wanted state, not a toggle: "~check 12 1" on a checked box sends nothing.
    // A needed change goes through a real click, so the control's usual handling runs.
    if (s->check != value) Click(s);
    return true;
  }
  if (action == L"text") {
    if (!control(1, s) || !usable(s)) return false;
    if (s->kind != L"edit") {
      error = L"control " + words[1] + L" is not an edit";
      return false;
    }
    if (s->style & ES_READONLY) {
      error = L"control " + words[1] + L" is read-only";
      return false;
    }
    // The text is the rest of the line after the id.
    std::wstring rest = Trim(t.substr(1));
    // For "~text 101 a  b" rest is "text 101 a  b": the search starts behind the action word,
    // finds the id at 5, and the text begins at 8. Blanks inside the text survive, which the split
    // words would have lost; an id with nothing after it sets an empty text.
    rest = Trim(rest.substr(rest.find(words[1], action.size()) + words[1].size()));
    s->Target()->SetFocus();
    SendMessageW(s->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rest.c_str()));
    if (s->parent)
      SendMessageW(s->parent->hwnd, WM_COMMAND, MAKEWPARAM(s->id, EN_CHANGE), reinterpret_cast<LPARAM>(s->hwnd));
    return true;
  }
  if (action == L"select" || action == L"focus") {
    if (!control(1, s) || !usable(s)) return false;
    if (s->kind != L"listview") {
      error = L"control " + words[1] + L" is not a list";
      return false;
    }
    std::vector<size_t> chosen;
    // All item numbers are checked before the first change, so one bad number leaves the list's
    // selection and focus alone.
    for (size_t i = 2; i < words.size(); ++i) {
      long index = 0;
      if (!ParseInt(words[i], index) || index < 0 || static_cast<size_t>(index) >= s->items.size()) {
        error = L"no item " + words[i] + L" in list " + words[1];
        return false;
      }
      chosen.push_back(static_cast<size_t>(index));
    }
    if (action == L"focus" && chosen.size() != 1) {
      error = L"~focus takes a list id and one item";
      return false;
    }
    s->Target()->SetFocus();
    if (action == L"select") {
      // The given items replace the selection rather than add to it; "~select 20" with no items
      // clears it.
      for (size_t i = 0; i < s->items.size(); ++i) {
        bool on = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
        if (on) s->items[i].state |= LVIS_SELECTED;
        else s->items[i].state &= ~static_cast<UINT>(LVIS_SELECTED);
      }
    } else {
      // Cleared on every item first, so that only one holds the focus mark. The selection is not
      // touched.
      for (auto& item : s->items) item.state &= ~static_cast<UINT>(LVIS_FOCUSED);
      s->items[chosen[0]].state |= LVIS_FOCUSED;
    }
    // The item states were written directly, without a message to the list, so the change has to
    // be marked here for repainting.
    s->dirty = true;
    return true;
  }
  if (action == L"rclick") {
    if (!control(1, s) || !usable(s)) return false;
    MovePointerOver(s->hwnd);
    PressButton(WM_RBUTTONDOWN);
    PressButton(WM_RBUTTONUP);
    return true;
  }
  if (action == L"hover") {
    // "~hover ID" points at the control; "~hover" alone moves the pointer
    // off the dialog.
    if (words.size() == 1) {
      MovePointerAway();
      return true;
    }
    // Unlike a click, hovering is allowed over a disabled control; MovePointerOver then gives the
    // move to the nearest enabled ancestor.
    if (!control(1, s)) return false;
    if (!s->IsVisible()) {
      error = L"control " + words[1] + L" is hidden";
      return false;
    }
    MovePointerOver(s->hwnd);
    return true;
  }
  if (action == L"tab") {
    long index = 0;
    if (words.size() != 2 || !ParseInt(words[1], index)) {
      error = L"~tab takes a page number";
      return false;
    }
    // Takes no control id: the first tab control among the dialog's own children is meant, and the
    // loop returns after it.
    for (WindowState* c : dialog.State()->children) {
      if (c->kind != L"tab") continue;
      if (!c->IsEnabled()) {
        error = L"the tabs are disabled";
        return false;
      }
      // A CAdUiTab switches its pages itself and rejects a bad number. Any other tab control only
      // gets its index set here, and the dialog must change the page in answer to TCN_SELCHANGE.
      if (auto* tab = dynamic_cast<CAdUiTab*>(c->object)) {
        if (!tab->SetActiveTab(static_cast<int>(index), TRUE)) {
          error = L"no page " + words[1];
          return false;
        }
      } else {
        if (index < 0 || index >= static_cast<long>(c->tabs.size())) {
          error = L"no page " + words[1];
          return false;
        }
        c->curTab = static_cast<int>(index);
        NMHDR header{c->hwnd, c->id, TCN_SELCHANGE};
        SendMessageW(dialog.m_hWnd, WM_NOTIFY, c->id, reinterpret_cast<LPARAM>(&header));
      }
      return true;
    }
    error = L"the dialog has no tabs";
    return false;
  }
  if (action == L"spin") {
    long clicks = 0;
    if (!control(1, s) || !usable(s)) return false;
    if (s->kind != L"spin") {
      error = L"control " + words[1] + L" is not a spin control";
      return false;
    }
    // The sign is required, so the count reads as a direction and not as a position to set. Zero
    // steps are refused.
    if (words.size() != 3 || (words[2][0] != L'+' && words[2][0] != L'-') || !ParseInt(words[2], clicks) || clicks == 0) {
      error = L"~spin takes an id and +N or -N";
      return false;
    }
    // One call per step, as with single clicks on the arrows: "-3" makes three calls with -1.
    for (long i = 0; i < std::labs(clicks); ++i) ClickSpin(s, clicks > 0 ? 1 : -1);
    return true;
  }
  if (action == L"key") {
    static const std::pair<const wchar_t*, WPARAM> kKeys[] = {{L"F1", VK_F1}, {L"ENTER", VK_RETURN}, {L"ESCAPE", VK_ESCAPE}};
    for (auto& [name, key] : kKeys)
      if (words.size() == 2 && words[1] == name) {
        Key(dialog, key);
        return true;
      }
    error = L"~key takes F1, ENTER or ESCAPE";
    return false;
  }
  // These lines are read by the message box, menu or file dialog they answer. One that arrives
  // here found none of them open, so it is reported instead of being called unknown.
  if (action == L"menu" || action == L"file" || action == L"answer") {
    error = L"no " + std::wstring(action == L"menu" ? L"menu" : action == L"file" ? L"file dialog" : L"message box") +
            L" is open for " + t;
    return false;
  }
  error = L"unknown action " + t;
  return false;
}

}  // namespace sb::ui
