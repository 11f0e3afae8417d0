// The scripted backend: a dialog, its popup menus, file dialogs and message
// boxes driven by "~" lines, and the console form of it, where a person
// types the same lines (the "~" left out) at a prompt naming what is open.
#include <algorithm>

#include "actions.h"
#include "menu_data.h"
#include "script_text.h"
#include "framework/backend.h"
#include "framework/filedialog.h"
#include "framework/script_names.h"
#include "win/msgbox_sink.h"
#include "window_state.h"

namespace sb::ui {

int ModalDepth();  // dialog.cpp

namespace {

using script::Lower;
using script::ParseInt;
using script::Quote;
using script::Split;
using script::Trim;

// The line without its "~" (a person may leave it out), trimmed.
std::wstring Unmarked(const std::wstring& line) {
  std::wstring t = Trim(line);
  return !t.empty() && t[0] == L'~' ? Trim(t.substr(1)) : t;
}

bool IsMarked(const std::wstring& line) {
  std::wstring t = Trim(line);
  return !t.empty() && t[0] == L'~';
}

bool IsHelp(const std::wstring& word) { return word == L"help" || word == L"?"; }

// The dialog as shown, the focus left out: a click moves the focus, and the
// dialog is shown again only when something else changed.
std::wstring ShownWithoutFocus(CDialog& dialog) {
  std::wstring text = DescribeDialog(dialog);
  for (size_t at = text.find(L" focused"); at != std::wstring::npos; at = text.find(L" focused", at))
    text.erase(at, 8);
  return text;
}

// ---- message boxes ----

const std::pair<const wchar_t*, int> kButtonIds[] = {
    {L"IDOK", IDOK},       {L"IDCANCEL", IDCANCEL}, {L"IDYES", IDYES},      {L"IDNO", IDNO},
    {L"IDABORT", IDABORT}, {L"IDRETRY", IDRETRY},   {L"IDIGNORE", IDIGNORE}};

bool Offers(const sb::win::MessageBoxRecord& box, int id) {
  auto offered = sb::win::ButtonsOf(box.type);
  return id != 0 && std::find(offered.begin(), offered.end(), id) != offered.end();
}

// The button a word names, in any case: its id name (IDYES), its label
// (Yes), or y and n; 0 for none.
int ButtonNamed(const std::wstring& word) {
  std::wstring w = Lower(word);
  if (w == L"y") return IDYES;
  if (w == L"n") return IDNO;
  for (auto& [name, id] : kButtonIds)
    if (w == Lower(name) || w == Lower(sb::win::ButtonName(id))) return id;
  return 0;
}

// The button an answer line names ("answer yes", "yes", "IDYES"); 0 for none.
int AnsweredButton(const std::wstring& line) {
  auto words = Split(Unmarked(line));
  if (words.size() == 2 && Lower(words[0]) == L"answer") return ButtonNamed(words[1]);
  return words.size() == 1 ? ButtonNamed(words[0]) : 0;
}

bool IsAnswerLine(const std::wstring& line) {
  auto words = Split(Unmarked(line));
  return !words.empty() && Lower(words[0]) == L"answer";
}

// What Esc gives, and what a stopped run leaves: the box's way out.
int WayOut(const sb::win::MessageBoxRecord& box) {
  if (Offers(box, IDCANCEL)) return IDCANCEL;
  if (Offers(box, IDNO)) return IDNO;
  return sb::win::DefaultButtonOf(box.type);
}

const wchar_t* KindOf(const sb::win::MessageBoxRecord& box) {
  switch (box.icon) {
    case MB_ICONHAND: return L"error";
    case MB_ICONQUESTION: return L"question";
    case MB_ICONEXCLAMATION: return L"warning";
    case MB_ICONASTERISK: return L"information";
    default: return nullptr;
  }
}

std::wstring Choices(const sb::win::MessageBoxRecord& box) {
  std::wstring text;
  for (int id : sb::win::ButtonsOf(box.type)) text += std::wstring(text.empty() ? L"" : L"/") + sb::win::ButtonName(id);
  return text;
}

// Message boxes of a scripted dialog take an "~answer" line that follows;
// otherwise they get their default button, as in any batch run. At the
// console the box is printed with its kind and, when it leaves a choice,
// the person answers at the prompt (a button's name, y or n; an empty line
// is the default, Esc the way out).
class AnswerSink : public sb::win::MessageBoxSink {
 public:
  AnswerSink(ActionSource& source, bool interactive) : source_(source), interactive_(interactive) {}
  int Show(const sb::win::MessageBoxRecord& box) override {
    return interactive_ ? Ask(box) : TakeScripted(box);
  }

 private:
  int TakeScripted(const sb::win::MessageBoxRecord& box) {
    // Printed before the next line is read, so that a transcript shows the
    // box before the line that answers it.
    source_.Print(L"[" + box.caption + L"] " + box.text + L"\n");
    std::wstring line;
    ActionSource::Kind kind = source_.Peek(line);
    if (kind == ActionSource::Kind::Stop) return WayOut(box);
    if (kind != ActionSource::Kind::Line || !IsMarked(line) || !IsAnswerLine(line))
      return sb::win::DefaultButtonOf(box.type);
    source_.Take();
    int wanted = AnsweredButton(line);
    if (Offers(box, wanted)) return wanted;
    auto words = Split(Unmarked(line));
    source_.Refuse(L"the box has no button " + (words.size() > 1 ? words[1] : L"") + L"; it offers " + Choices(box));
    return WayOut(box);
  }

  int Ask(const sb::win::MessageBoxRecord& box) {
    const wchar_t* kind = KindOf(box);
    source_.Print(L"[" + box.caption + L"]" + (kind ? std::wstring(L" (") + kind + L")" : L"") + L" " + box.text +
                  L"\n");
    int fallback = sb::win::DefaultButtonOf(box.type);
    if (sb::win::ButtonsOf(box.type).size() < 2) return fallback;
    const std::wstring choices = Choices(box);
    source_.SetPrompt(L"Answer " + choices + L" <" + sb::win::ButtonName(fallback) + L">: ");
    for (;;) {
      std::wstring line;
      ActionSource::Kind kind = source_.Peek(line);
      if (kind == ActionSource::Kind::Wait) {
        ServeMessages(std::chrono::milliseconds(20));
        continue;
      }
      if (kind == ActionSource::Kind::End) return fallback;
      if (kind == ActionSource::Kind::Stop) return WayOut(box);
      source_.Take();
      std::wstring t = Lower(Unmarked(line));
      if (t.empty()) return fallback;
      if (IsHelp(t)) {
        source_.Print(L"The box takes " + choices + L" (or y, n); Enter is " + sb::win::ButtonName(fallback) + L".\n");
        continue;
      }
      int wanted = AnsweredButton(t);
      if (Offers(box, wanted)) return wanted;
      if (t == L"cancel") return WayOut(box);  // Esc at a box without a Cancel button
      source_.Refuse(L"the box waits for " + choices);
    }
  }

  // A plain reference: the source must outlive the sink. RunModal ensures this by putting the
  // earlier sink back while the backend still holds the source.
  ActionSource& source_;
  bool interactive_;
};

// ---- the backend ----

class ScriptedBackend : public Backend {
 public:
  ScriptedBackend(std::shared_ptr<ActionSource> source, bool interactive)
      : source_(std::move(source)), interactive_(interactive) {}

  void RunModal(CDialog& dialog) override {
    auto before = sb::win::SetMessageBoxSink(std::make_shared<AnswerSink>(*source_, interactive_));
    if (interactive_) source_->Print(DescribeDialog(dialog));
    std::optional<std::wstring> giveBack;
    while (!dialog.IsEnded()) {
      ServeMessages(std::chrono::milliseconds(0));
      if (WindowState* s = dialog.State()) PaintMarked(s);
      if (dialog.IsEnded()) break;
      // Again each time: a dialog or box opened by the last action had its own.
      source_->SetPrompt(DialogPrompt(dialog));
      std::wstring line;
      ActionSource::Kind kind = source_->Peek(line);
      if (kind == ActionSource::Kind::Wait) {
        ServeMessages(std::chrono::milliseconds(20));
        continue;
      }
      if (kind == ActionSource::Kind::Stop) {
        Cancel(dialog);
        break;
      }
      if (kind == ActionSource::Kind::End) {
        PressEnterOrCancel(dialog);
        break;
      }
      source_->Take();
      std::wstring t = Trim(line);
      if (interactive_ && !t.empty() && t[0] != L'~') t = L"~" + t;
      if (t.empty() || t[0] != L'~') {
        // Enter, as a person would press it; a script's line that is no
        // action is the command line's.
        if (interactive_) {
          PressKey(dialog, VK_RETURN);
          continue;
        }
        if (!t.empty()) giveBack = line;
        PressEnterOrCancel(dialog);
        break;
      }
      std::wstring shown = interactive_ ? ShownWithoutFocus(dialog) : L"";
      ActionOutcome outcome = RunAction(dialog, t);
      if (!outcome) source_->Refuse(outcome.message());
      else if (!outcome->empty()) source_->Print(*outcome);
      else if (interactive_ && !dialog.IsEnded() && ShownWithoutFocus(dialog) != shown)
        source_->Print(DescribeDialog(dialog));
    }
    sb::win::SetMessageBoxSink(before);
    if (giveBack) source_->GiveBack(*giveBack);
    source_->EndOfDialog(ModalDepth() <= 1);
  }

  // A script's "~menu N" (or "~N"), an empty line closing the menu; a "~"
  // line of another action closes it and is the dialog's. At the console
  // the menu takes every line: an id, "menu N", Enter or Esc to close it.
  UINT ChoosePopupCommand(CMenu& menu, CWnd*) override {
    if (interactive_) source_->Print(MenuText(menu) + L"\n");
    source_->SetPrompt(L"Menu command id <close the menu>: ");
    for (;;) {
      std::wstring line;
      ActionSource::Kind kind = source_->Peek(line);
      if (kind == ActionSource::Kind::Wait) {
        ServeMessages(std::chrono::milliseconds(20));
        continue;
      }
      if (kind != ActionSource::Kind::Line) return 0;
      std::wstring t = Trim(line);
      if (!interactive_ && !t.empty() && t[0] != L'~') return 0;  // the dialog's: it closes the dialog
      auto words = Split(Lower(Unmarked(t)));
      bool menuWord = !words.empty() && words[0] == L"menu";
      if (menuWord) words.erase(words.begin());
      long id = 0;
      bool isId = words.size() == 1 && ParseInt(words[0], id) && id >= 0;
      // Esc at the console closes the menu only; a script's "~cancel" is the
      // dialog's and closes both.
      bool closes = words.empty() || (interactive_ && words.size() == 1 && words[0] == L"cancel");
      // A command's name: after "menu" in a script, alone at the console.
      bool isName = !isId && !closes && words.size() == 1 && (menuWord || interactive_) && !IsHelp(words[0]);
      if (isName) {
        const MenuData* data = menu.Data();
        std::optional<UINT> named = data ? CommandNamed(data->resources, data->template_id, words[0]) : std::nullopt;
        if (named) {
          id = static_cast<long>(*named);
          isId = true;
        }
      }
      if (!interactive_ && !menuWord && !isId && !closes) return 0;  // another action: the dialog's
      source_->Take();
      if (!words.empty() && IsHelp(words[0])) {
        source_->Print(MenuText(menu) + L"\nThe menu takes a command id; Enter closes it.\n");
        continue;
      }
      if (closes || (isId && id == 0)) return 0;
      if (!isId) {
        source_->Refuse(isName ? L"the menu has no command " + words[0]
                               : std::wstring(L"the menu takes a command id, or Enter to close it"));
      } else if (!IsEnabledCommand(menu.Data(), static_cast<UINT>(id))) {
        source_->Refuse(L"the menu has no command " + words[0]);
      } else {
        return static_cast<UINT>(id);
      }
      if (!interactive_) return 0;
    }
  }

  // "~file PATH", "~file" or "~cancel" to cancel, an empty line for the
  // name the dialog suggests; at the console a bare path as well.
  std::optional<std::wstring> ChooseFile(CFileDialog& dialog) override {
    const std::wstring suggested = dialog.InitialName();
    if (interactive_)
      source_->Print(std::wstring(dialog.IsOpen() ? L"Open file" : L"Save file") + L" (" + dialog.Filter() +
                     L"): a path, " + (suggested.empty() ? L"" : L"Enter for " + Quote(suggested) + L", ") +
                     L"or cancel\n");
    source_->SetPrompt(std::wstring(dialog.IsOpen() ? L"Open file" : L"Save file") +
                       (suggested.empty() ? L"" : L" <" + suggested + L">") + L": ");
    for (;;) {
      std::wstring line;
      ActionSource::Kind kind = source_->Peek(line);
      if (kind == ActionSource::Kind::Wait) {
        ServeMessages(std::chrono::milliseconds(20));
        continue;
      }
      if (kind != ActionSource::Kind::Line) return std::nullopt;
      std::wstring t = Trim(line);
      if (!interactive_ && !t.empty() && t[0] != L'~') return std::nullopt;  // the dialog's
      std::wstring u = Unmarked(t);
      auto words = Split(Lower(u));
      std::wstring first = words.empty() ? L"" : words[0];
      // A script's other "~" lines, "~cancel" too, are the dialog's.
      if (!interactive_ && !u.empty() && first != L"file") return std::nullopt;
      source_->Take();
      if (u.empty()) {
        if (!suggested.empty()) return suggested;
        source_->Refuse(L"the file dialog suggests no name: type a path, or cancel");
        if (!interactive_) return std::nullopt;
        continue;
      }
      if (words.size() == 1 && IsHelp(first)) {
        source_->Print(L"The file dialog takes a path (or \"file PATH\"); cancel closes it.\n");
        continue;
      }
      if (words.size() == 1 && (first == L"cancel" || first == L"file")) return std::nullopt;
      if (first == L"file") return Trim(u.substr(4));
      return u;
    }
  }

 private:
  static std::wstring DialogPrompt(CDialog& dialog) {
    WindowState* s = dialog.State();
    std::wstring title = s ? s->text : L"";
    return L"Dialog" + (title.empty() ? L"" : L" " + Quote(title)) + L"> ";
  }

  void Cancel(CDialog& dialog) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
  }

  // Enter; when it does not close the dialog (a validation refused it) and
  // no more input will come for it, the dialog is cancelled rather than
  // left waiting, and the run counts the refusal.
  void PressEnterOrCancel(CDialog& dialog) {
    PressKey(dialog, VK_RETURN);
    ServeMessages(std::chrono::milliseconds(0));
    if (!dialog.IsEnded()) {
      source_->Refuse(L"OK was refused; the dialog is cancelled");
      Cancel(dialog);
    }
  }

  static std::wstring MenuText(CMenu& menu) {
    std::wstring text = L"menu:";
    ListMenu(menu.Data(), text);
    return text;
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

}  // namespace sb::ui
