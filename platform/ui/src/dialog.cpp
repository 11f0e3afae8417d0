// Dialogs from templates, the modal run, and dialog data exchange.
#include "framework/dialog.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "base/trace.h"
#include "framework/backend.h"
#include "framework/resources.h"
#include "framework/templates.h"
#include "window_state.h"

using sb::ui::WindowState;

namespace sb::ui {
// The modal dialogs running now, innermost last.
std::vector<CDialog*>& ModalStack() {
  // One stack for each thread, so ActiveModalDialog and ModalDepth answer for the calling thread
  // alone. DoModal pushes and pops in matching order, which keeps the innermost dialog at the
  // back.
  thread_local std::vector<CDialog*> stack;
  return stack;
}
int ModalDepth() { return static_cast<int>(ModalStack().size()); }
CDialog* ActiveModalDialog() { return ModalStack().empty() ? nullptr : ModalStack().back(); }
}  // namespace sb::ui

namespace {

// Dialog units to pixels by the fixed text metric: a dialog unit is a quarter
// of the average character width and an eighth of the line height.
int DluX(int x) { return x * sb::ui::kCharWidth / 4; }
int DluY(int y) { return y * sb::ui::kLineHeight / 8; }

// Turns a template control's kind and flags into window style bits. The first flags count for
// every kind and the rest only in the branch of their kind; an unknown kind keeps just the common
// bits. An edit with "disabled" and "number" gets WS_CHILD, WS_VISIBLE, WS_DISABLED, WS_TABSTOP
// and ES_NUMBER.
DWORD StyleOf(const sb::ui::DialogControl& c) {
  DWORD style = WS_CHILD;
  if (!c.HasFlag(L"hidden")) style |= WS_VISIBLE;
  if (c.HasFlag(L"disabled")) style |= WS_DISABLED;
  if (c.HasFlag(L"group")) style |= WS_GROUP;
  const std::wstring& k = c.kind;
  if (k == L"static" || k == L"hyperlink") {
    if (c.HasFlag(L"right")) style |= SS_RIGHT;
    if (c.HasFlag(L"center")) style |= SS_CENTER;
    if (c.HasFlag(L"centerimage")) style |= SS_CENTERIMAGE;
    // A static control reports clicks to its parent only with SS_NOTIFY, so a hyperlink gets it
    // without having to ask.
    if (c.HasFlag(L"notify") || k == L"hyperlink") style |= SS_NOTIFY;
  } else if (k == L"button") {
    style |= WS_TABSTOP | (c.HasFlag(L"ownerdraw") ? BS_OWNERDRAW : BS_PUSHBUTTON);
  } else if (k == L"defbutton") {
    style |= WS_TABSTOP | BS_DEFPUSHBUTTON;
  } else if (k == L"menubutton") {
    style |= WS_TABSTOP | BS_OWNERDRAW;
  } else if (k == L"check") {
    style |= WS_TABSTOP | BS_AUTOCHECKBOX;
  } else if (k == L"radio") {
    style |= BS_AUTORADIOBUTTON;
    // Only the radio that opens a group is a tab stop, so Tab visits the group once and not each
    // of its buttons.
    if (c.HasFlag(L"group")) style |= WS_TABSTOP;
  } else if (k == L"groupbox") {
    style |= BS_GROUPBOX;
  } else if (k == L"edit") {
    style |= WS_TABSTOP;
    if (c.HasFlag(L"number")) style |= ES_NUMBER;
    if (c.HasFlag(L"multiline")) style |= ES_MULTILINE;
    if (c.HasFlag(L"readonly")) style |= ES_READONLY;
    if (c.HasFlag(L"right")) style |= ES_RIGHT;
  } else if (k == L"listview") {
    style |= WS_TABSTOP;
    if (c.HasFlag(L"report")) style |= LVS_REPORT;
    if (c.HasFlag(L"showselalways")) style |= LVS_SHOWSELALWAYS;
  } else if (k == L"spin") {
    style |= UDS_AUTOBUDDY;
    if (c.HasFlag(L"number")) style |= UDS_SETBUDDYINT;
  } else if (k == L"tab") {
    style |= WS_TABSTOP;
  }
  return style;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), templateId_(templateId) {}

// The body runs before the members are destroyed, so the window and its controls go while font_,
// whose handle they use, still exists.
CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

// Creates the dialog window and then its controls in template order, for both DoModal (child
// false) and Create (child true). It sends no WM_INITDIALOG; the callers do that once it has
// returned true.
bool CDialog::BuildFromTemplate(UINT templateId, CWnd* parent, bool child) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(templateId), RT_DIALOG);
  auto tpl = module ? sb::ui::LoadDialogTemplate(module, MAKEINTRESOURCEW(templateId))
                    : sb::Result<sb::ui::DialogTemplate>::Error(L"no module has it");
  if (!tpl) {
    SB_TRACE("ui", "dialog %u: %ls\n", templateId, tpl.message().c_str());
    return false;
  }
  // Create passes an id of its own, so the one given to the constructor is replaced by the one
  // really built.
  templateId_ = templateId;
  DWORD style = child || tpl->child ? (WS_CHILD | WS_VISIBLE) : (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  RECT rect{0, 0, DluX(tpl->cx), DluY(tpl->cy)};
  if (!CreateEx(0, L"dialog", tpl->caption.c_str(), style, rect, child ? parent : nullptr, 0)) return false;
  WindowState* self = State();
  self->id = templateId;
  self->resources = module;
  if (!child) {
    // Owned by the top-level window of the parent given, else by the main
    // window the backend names.
    HWND owner = parent && parent->GetSafeHwnd() ? parent->GetSafeHwnd() : sb::ui::MainWindow();
    // Climbs from a control or child page to its top-level window, because disabling only the
    // child would leave the rest of the owner open to input. A handle the framework has no state
    // for is kept as it is.
    if (WindowState* o = sb::ui::StateOf(owner)) {
      while (o->parent) o = o->parent;
      owner = o->hwnd;
    }
    self->owner = owner;
  }
  // The dialog's font goes to every control, as the dialog manager does.
  LOGFONTW lf{};
  // A negative height asks for a character height rather than a cell height. A template without a
  // usable size gets 8.
  lf.lfHeight = -(tpl->fontSize > 0 ? tpl->fontSize : 8);
  lf.lfWeight = FW_NORMAL;
  std::wstring face = tpl->fontFace.empty() ? L"MS Shell Dlg" : tpl->fontFace;
  // lf starts zeroed and the copy stops one short of the array, so a face name that is too long is
  // cut but still terminated.
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  font_.CreateFontIndirect(&lf);
  // The dialog and its controls hold only the handle; font_ owns the font, so it must not be
  // recreated or deleted while the window is up.
  self->font = font_;
  WindowState* previous = nullptr;
  for (const auto& c : tpl->controls) {
    // The far edges convert the sum, not the size alone, so neighbours in the template still touch
    // in pixels. With a character width of 6, x = 5 and cx = 5 give 7 to 15, and a control at x =
    // 10 also starts at 15; adding converted sizes would end at 14.
    RECT r{DluX(c.x), DluY(c.y), DluX(c.x + c.cx), DluY(c.y + c.cy)};
    WindowState* s = sb::ui::CreateWindowState(c.kind, c.text, StyleOf(c), 0, r, self, c.id);
    if (!s) return false;
    s->font = self->font;
    // A spin belongs to the control listed just before it, so moving controls about in a template
    // can change which one it steps.
    if (c.kind == L"spin" && previous) s->buddy = previous->hwnd;
    // No tab is current until one is chosen; index 0 would already mean the first.
    if (c.kind == L"tab") s->curTab = -1;
    previous = s;
  }
  return true;
}

// Runs the dialog from creation to destruction and returns the code given to EndDialog, or -1 if
// the window already exists or can't be built. The steps undo each other in order: owner disabled,
// dialog pushed, run, popped, owner enabled, window destroyed, focus restored.
INT_PTR CDialog::DoModal() {
  // Read before the build, since creating the dialog and its default focus may move it.
  HWND focusBefore = sb::ui::FocusWindow();
  if (m_hWnd || !BuildFromTemplate(templateId_, m_pParentWnd, false)) return -1;
  // The owner takes no input while the dialog runs; afterwards it is
  // enabled again and the focus goes back where it was, as the platform's
  // modal dialogs leave it. (Only the framework's windows can be disabled.)
  HWND owner = State()->owner;
  // Remembers whether this call did the disabling. An owner that was disabled beforehand must stay
  // so when the dialog closes.
  bool disabledOwner = sb::ui::StateOf(owner) && sb::ui::StateOf(owner)->IsEnabled();
  if (disabledOwner) FromHandle(owner)->EnableWindow(FALSE);
  modal_ = true;
  ended_ = false;
  // The answer if the run returns without EndDialog having been called.
  result_ = IDCANCEL;
  // Pushed before WM_INITDIALOG so that a message box raised from OnInitDialog is owned by this
  // dialog and not by the main window.
  sb::ui::ModalStack().push_back(this);
  // OnInitDialog may end the dialog at once.
  BOOL focusDefault = static_cast<BOOL>(SendMessage(WM_INITDIALOG));
  // TRUE asks for the default focus; a focus OnInitDialog put on one of
  // this dialog's own controls is kept all the same.
  auto focusInside = [this] {
    // Follows the parents up from the focused window, so focus on a control nested in a child page
    // counts as inside too.
    for (WindowState* f = sb::ui::StateOf(sb::ui::FocusWindow()); f; f = f->parent)
      if (f == State()) return true;
    return false;
  };
  if (!ended_ && focusDefault && !focusInside()) {
    // Takes the first child that is a tab stop, enabled and visible; if none qualifies the focus
    // stays where it was.
    for (WindowState* c : State()->children)
      if ((c->style & WS_TABSTOP) && c->IsEnabled() && c->IsVisible()) {
        c->Target()->SetFocus();
        break;
      }
  }
  if (!ended_) sb::ui::CurrentBackend().RunModal(*this);
  sb::ui::ModalStack().pop_back();
  modal_ = false;
  // The owner is looked up again because it may have been destroyed during the run.
  if (disabledOwner && sb::ui::StateOf(owner)) FromHandle(owner)->EnableWindow(TRUE);
  DestroyWindow();
  // Gives the focus back only if the old window still exists and nothing else holds the focus by
  // now, so a handler that moved it on purpose is respected.
  if (sb::ui::StateOf(focusBefore) && !sb::ui::FocusWindow()) FromHandle(focusBefore)->SetFocus();
  return result_;
}

// Builds the template as a child window and returns at once. It sets no owner, does not touch the
// modal stack, and ignores the answer to WM_INITDIALOG, so no default focus is set. Without a
// parent argument the constructor's parent is used.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd || !BuildFromTemplate(templateId, parent ? parent : m_pParentWnd, true)) return FALSE;
  SendMessage(WM_INITDIALOG);
  return TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // DoModal and Create both send this message; the value of OnInitDialog returns to DoModal as the
  // choice about default focus.
  if (message == WM_INITDIALOG) return OnInitDialog();
  // Help that has reached a top-level dialog stops here unanswered; a child dialog hands it on to
  // CWnd.
  if (message == WM_HELP && !State()->parent) return FALSE;
  return CWnd::DefWindowProc(message, wParam, lParam);
}

// Fills the controls from the members. An override that skips this has to load its controls
// itself.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When a value is refused the dialog stays open, so the person can correct it.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Only notes the result and the flag. The window lives on until DoModal destroys it, so a handler
// may still use its controls after this call.
void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) control->SetFocus();
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // CWnd goes first, so a command it reports as handled, even for IDOK or IDCANCEL, never gets to
  // OnOK or OnCancel here.
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

// Handles Enter, Escape and F1 for a top-level dialog. Child pages return FALSE, and TRUE means
// the key is used up.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN || State()->parent) return FALSE;
  switch (msg->wParam) {
    case VK_RETURN: {
      // Enter: the default button, as the dialog manager does.
      CWnd* ok = GetDlgItem(IDOK);
      // A disabled OK button swallows the key, so Enter can't get past it. With no OK button at
      // all the command is still sent, with a null handle, and can end in OnOK.
      if (ok && !ok->IsWindowEnabled()) return TRUE;
      SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok ? ok->m_hWnd : nullptr));
      return TRUE;
    }
    case VK_ESCAPE:
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return TRUE;
    case VK_F1: {
      CWnd* focus = GetFocus();
      // Help is asked for the focused control, or for the dialog itself with control id 0 when
      // nothing has the focus.
      HWND target = focus ? focus->m_hWnd : m_hWnd;
      HELPINFO info{};
      info.cbSize = sizeof(info);
      info.iContextType = 1;  // HELPINFO_WINDOW
      info.iCtrlId = focus ? focus->GetDlgCtrlID() : 0;
      info.hItemHandle = target;
      SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// ---- data exchange ----

HWND CDataExchange::PrepareCtrl(int id) {
  CWnd* control = m_pDlgWnd->GetDlgItem(id);
  if (!control) {
    SB_TRACE("ui", "data exchange: no control %d\n", id);
    throw sb::ui::DataExchangeFailed{};
  }
  m_idLastControl = control->m_hWnd;
  m_bEditLastControl = FALSE;
  return control->m_hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND hwnd = PrepareCtrl(id);
  // Must come after PrepareCtrl, which resets the flag. It makes Fail select the text.
  m_bEditLastControl = TRUE;
  return hwnd;
}

// Puts the person back at the control last prepared, with an edit's whole text selected for
// retyping, then throws. It never returns, so code after it can count on a valid value.
void CDataExchange::Fail() {
  if (CWnd* control = CWnd::FromHandle(m_idLastControl)) {
    control->SetFocus();
    if (m_bEditLastControl)
      if (WindowState* s = control->State()) {
        s->selStart = 0;
        s->selEnd = static_cast<int>(s->text.size());
      }
  }
  throw sb::ui::DataExchangeFailed{};
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Exchange runs many times but attaching is done once; later passes stop here.
  if (control.m_hWnd) return;
  HWND hwnd = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(hwnd)) {
    SB_TRACE("ui", "data exchange: control %d has an object already\n", id);
    throw sb::ui::DataExchangeFailed{};
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND hwnd = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = static_cast<int>(SendMessageW(hwnd, BM_GETCHECK, 0, 0));
  else SendMessageW(hwnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// Maps a radio group to an index, where id names the first button. Only radios from that one on
// are counted: with the second of three checked the value is 1, with none it is -1. Loading -1
// unchecks them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND hwnd = dx->PrepareCtrl(id);
  WindowState* first = sb::ui::StateOf(hwnd);
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  bool started = false;
  for (WindowState* c : sb::ui::GroupOf(first)) {
    started = started || c == first;
    if (!started || !c->IsRadio()) continue;
    if (dx->m_bSaveAndValidate) {
      if (c->check) value = index;
    } else {
      SendMessageW(c->hwnd, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

namespace {

std::wstring Trimmed(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(text[a])) ++a;
  while (b > a && std::iswspace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

void FailWith(CDataExchange* dx, const std::wstring& message) {
  AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}

// Accepts a whole decimal number with spaces around it and refuses anything else: " 12 " gives 12,
// "12x" fails because end stops at the x.
bool ParseLong(const std::wstring& text, long long& out) {
  std::wstring t = Trimmed(text);
  // Empty text would otherwise pass as 0, since end would already point at the terminator.
  if (t.empty()) return false;
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but never clears it, so an older error would look like a failed
  // parse.
  errno = 0;
  out = std::wcstoll(t.c_str(), &end, 10);
  return errno == 0 && end && *end == L'\0';
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) {
  HWND hwnd = dx->PrepareEditCtrl(id);
  CWnd* control = CWnd::FromHandle(hwnd);
  if (!dx->m_bSaveAndValidate) {
    control->SetWindowText(std::to_wstring(value).c_str());
    return;
  }
  long long parsed = 0;
  // The range is checked while the value is still 64 bits wide: 3000000000 parses, but is refused
  // here instead of wrapping in the cast. FailWith throws, so value keeps its old content.
  if (!ParseLong(control->GetWindowText(), parsed) || parsed < INT32_MIN || parsed > INT32_MAX)
    FailWith(dx, L"Please enter an integer.");
  value = static_cast<int>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  HWND hwnd = dx->PrepareEditCtrl(id);
  CWnd* control = CWnd::FromHandle(hwnd);
  if (!dx->m_bSaveAndValidate) {
    control->SetWindowText(std::to_wstring(value).c_str());
    return;
  }
  long long parsed = 0;
  // Takes 0 to 4294967295; parsing into a signed type lets -1 be seen and refused.
  if (!ParseLong(control->GetWindowText(), parsed) || parsed < 0 || parsed > UINT32_MAX)
    FailWith(dx, L"Please enter a positive integer.");
  value = static_cast<UINT>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
  HWND hwnd = dx->PrepareEditCtrl(id);
  CWnd* control = CWnd::FromHandle(hwnd);
  if (!dx->m_bSaveAndValidate) {
    wchar_t buffer[64];
    // Fifteen significant digits show 0.1 as 0.1, without the binary rounding tail that more
    // digits would bring.
    swprintf(buffer, 64, L"%.15g", value);
    control->SetWindowText(buffer);
    return;
  }
  std::wstring t = Trimmed(control->GetWindowText());
  wchar_t* end = nullptr;
  double parsed = t.empty() ? 0 : std::wcstod(t.c_str(), &end);
  if (t.empty() || !end || *end != L'\0') FailWith(dx, L"Please enter a number.");
  value = parsed;
}

void DDX_Text(CDataExchange* dx, int id, std::wstring& value) {
  HWND hwnd = dx->PrepareEditCtrl(id);
  CWnd* control = CWnd::FromHandle(hwnd);
  if (dx->m_bSaveAndValidate) value = control->GetWindowText();
  else control->SetWindowText(value.c_str());
}

// What a control takes, for a person to see beside it (~show).
void NoteAccepted(CDataExchange* dx, std::wstring range) {
  if (WindowState* s = sb::ui::StateOf(dx->m_idLastControl)) s->accepts = std::move(range);
}

// Call it right after the DDX_Text of the same control, because the note and any failure go to the
// last control prepared. The range is noted on loading as well as saving, so it is known before
// anything is typed.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  NoteAccepted(dx, std::to_wstring(minValue) + L".." + std::to_wstring(maxValue));
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  FailWith(dx, L"Please enter an integer between " + std::to_wstring(minValue) + L" and " + std::to_wstring(maxValue) +
                   L".");
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  NoteAccepted(dx, std::to_wstring(minValue) + L".." + std::to_wstring(maxValue));
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  FailWith(dx, L"Please enter a positive integer between " + std::to_wstring(minValue) + L" and " +
                   std::to_wstring(maxValue) + L".");
}

void DDV_MaxChars(CDataExchange* dx, const std::wstring& value, int count) {
  // Checked only when saving; a text of exactly count characters passes.
  if (!dx->m_bSaveAndValidate || static_cast<int>(value.size()) <= count) return;
  FailWith(dx, L"Enter no more than " + std::to_wstring(count) + L" characters.");
}

// ---- the framework's message box ----

namespace {

// The program's file name without folder and last extension: "/opt/tools/editor.exe" gives
// "editor". A name that begins with its only dot is kept whole.
std::wstring ApplicationTitle() {
  wchar_t path[1024];
  DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  std::wstring title(path, n);
  if (size_t slash = title.find_last_of(L"/\\"); slash != std::wstring::npos) title.erase(0, slash + 1);
  if (size_t dot = title.rfind(L'.'); dot != std::wstring::npos && dot > 0) title.erase(dot);
  return title;
}

}  // namespace

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  // Owned by the innermost modal dialog, since the main window may be disabled while one runs.
  CDialog* active = sb::ui::ActiveModalDialog();
  HWND owner = active ? active->m_hWnd : sb::ui::MainWindow();
  std::wstring title = ApplicationTitle();
  return MessageBoxW(owner, text ? text : L"", title.c_str(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
  wchar_t buffer[1024];
  AfxLoadString(stringId, buffer, 1024);
  return AfxMessageBox(buffer, type, helpId);
}
