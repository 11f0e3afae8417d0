/*
 * Turns a static control into a clickable link with its own font, colours, cursor and tooltip.
 * PreSubclassWindow sets these up in an order that matters: the font is built before the text is
 * measured, and the tooltip is created last, so it covers the fitted area. Setters store their
 * value and touch the window only if there is one, so they also work before binding. Afterwards
 * mouse moves drive overLink_, a successful click sets visited_, and CtlColor turns the two flags
 * into a text colour.
 */
#include "ui/hyper_link.h"

#include <new>

namespace {

constexpr UINT_PTR kToolId = 1;
constexpr WORD kHandCursorId = 106;
constexpr COLORREF kUseHighlight = static_cast<COLORREF>(-1);

}  // namespace

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CHyperLink::CHyperLink()
    : normalColour_(RGB(0, 0, 238)), visitedColour_(RGB(85, 26, 139)), hoverColour_(GetSysColor(COLOR_HIGHLIGHT)) {}

CHyperLink::~CHyperLink() {
  // cursor_ only ever holds a result of CopyCursor, so the control owns it and must destroy it.
  if (cursor_) DestroyCursor(cursor_);
}

// ---- settings ----

void CHyperLink::SetLinkTarget(const std::wstring& target) {
  target_ = target;
  if (!m_hWnd) return;
  // This measures the window's text, not the target, and does nothing when fitting is off; the tip
  // text is therefore updated separately.
  FitToText();
  toolTip_.UpdateTipText(target_.c_str(), this, kToolId);
}

std::wstring CHyperLink::LinkTarget() const { return target_; }

void CHyperLink::SetLinkColours(COLORREF normal, COLORREF visited, COLORREF hover) {
  normalColour_ = normal;
  visitedColour_ = visited;
  // The system colour is read now and stored, so a later change of the system's colours is not
  // followed.
  hoverColour_ = hover == kUseHighlight ? GetSysColor(COLOR_HIGHLIGHT) : hover;
  if (m_hWnd) Invalidate();
}

COLORREF CHyperLink::GetLinkColour() const { return normalColour_; }
COLORREF CHyperLink::GetVisitedColour() const { return visitedColour_; }
COLORREF CHyperLink::GetHoverColour() const { return hoverColour_; }

void CHyperLink::SetVisitedState(bool visited) {
  visited_ = visited;
  if (m_hWnd) Invalidate();
}

bool CHyperLink::GetVisitedState() const { return visited_; }

void CHyperLink::SetHandCursor(HCURSOR cursor) {
  if (cursor_) DestroyCursor(cursor_);
  cursor_ = cursor ? CopyCursor(cursor) : nullptr;
  // A null argument and a failed copy both leave cursor_ null, the only state in which
  // LoadHandCursor does anything.
  if (!cursor_) LoadHandCursor();
}

HCURSOR CHyperLink::GetHandCursor() const { return cursor_; }

void CHyperLink::SetUnderlined(bool underlined) {
  underlined_ = underlined;
  if (!m_hWnd) return;
  BuildLinkFont();
  Invalidate();
}

bool CHyperLink::GetUnderlined() const { return underlined_; }

// Switching fitting off leaves the window at the size it has; the size before fitting is not kept.
void CHyperLink::SetFitToText(bool fit) {
  fitToText_ = fit;
  if (m_hWnd) FitToText();
}

bool CHyperLink::GetFitToText() const { return fitToText_; }

// ---- binding ----

void CHyperLink::PreSubclassWindow() {
  try {
    // Without SS_NOTIFY a static control does not report clicks to its parent, and OnClicked would
    // never run.
    ModifyStyle(0, SS_NOTIFY);
    const std::wstring text = GetWindowText();
    // Address and visible text stand in for each other: a target set before binding wins over the
    // window's text, and an empty window shows the target.
    if (target_.empty()) target_ = text;
    if (text.empty()) SetWindowText(target_.c_str());
    BuildLinkFont();
    FitToText();
    LoadHandCursor();
    // The tooltip is active from the start, as a new tooltip is on the
    // platform.
    if (toolTip_.Create(this)) {
      CRect client;
      GetClientRect(&client);
      toolTip_.AddTool(this, target_.c_str(), &client, kToolId);
      toolTip_.Activate(TRUE);
    }
  } catch (const std::bad_alloc&) {
    // The link works without what could not be set up.
  }
  CStatic::PreSubclassWindow();
}

void CHyperLink::BuildLinkFont() {
  LOGFONTW font{};
  // A static created without a font (outside a dialog) starts from the
  // system's default GUI font.
  CFont* current = GetFont();
  if (!current || !current->GetLogFont(&font)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  // After the first call GetFont answers the link font itself, so the flag is written both ways,
  // to remove an underline as well as to add one.
  font.lfUnderline = underlined_ ? TRUE : FALSE;
  CFont replacement;
  if (!replacement.CreateFontIndirect(&font)) return;
  // The window takes the new font before the old one goes.
  HGDIOBJ old = linkFont_.m_hObject;
  // The handles are swapped so that `replacement` destroys the old font when it leaves scope,
  // which is after SetFont.
  linkFont_.m_hObject = replacement.m_hObject;
  replacement.m_hObject = old;
  SetFont(&linkFont_, TRUE);
}

void CHyperLink::FitToText() {
  if (!m_hWnd || !fitToText_) return;
  CRect rect;
  GetWindowRect(&rect);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&rect);

  const std::wstring text = GetWindowText();
  CDC* dc = GetDC();
  if (!dc) return;
  // A fresh device context does not carry the window's font, so the link font is selected for
  // measuring and taken out again before release.
  CFont* previous = linkFont_.m_hObject ? dc->SelectObject(&linkFont_) : nullptr;
  const CSize extent = dc->GetTextExtent(text);
  if (previous) dc->SelectObject(previous);
  ReleaseDC(dc);

  const DWORD style = GetStyle();
  if (style & SS_CENTERIMAGE) {
    // Takes the same amount off both edges to keep the middle in place: a height of 40 with text
    // 16 high gives 12, leaving 16.
    const int spare = (rect.Height() - extent.cy) / 2;
    rect.top += spare;
    rect.bottom -= spare;
  } else {
    rect.bottom = rect.top + extent.cy;
  }
  if (style & SS_CENTER) {
    const int spare = (rect.Width() - extent.cx) / 2;
    rect.left += spare;
    rect.right -= spare;
  } else if (style & SS_RIGHT) {
    rect.left = rect.right - extent.cx;
  } else {
    rect.right = rect.left + extent.cx;
  }
  // The rectangle is in the parent's client coordinates by now, as a child window's position must
  // be.
  SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER);
  // The tip covers the whole link as it is now, not as it was when bound.
  if (toolTip_.m_hWnd) {
    CRect client;
    GetClientRect(&client);
    toolTip_.DelTool(this, kToolId);
    toolTip_.AddTool(this, target_.c_str(), &client, kToolId);
  }
}

void CHyperLink::LoadHandCursor() {
  if (cursor_) return;
  // Folders here may be longer than MAX_PATH: the call answers the size it
  // needs.
  std::wstring folder(MAX_PATH, L'\0');
  UINT length = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  // On success the call answers the length without the terminator, so a value not below the buffer
  // size means it did not fit. The second call gets a buffer of the size asked for, and the next
  // check covers its failure too.
  if (length >= folder.size()) {
    folder.resize(length);
    length = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (length == 0 || length >= folder.size()) return;
  folder.resize(length);
  const std::wstring path = folder + L"/winhlp32.exe";
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return;
  // The loaded cursor belongs to the module, so a copy is taken before the module is freed.
  if (HCURSOR hand = LoadCursorW(module, MAKEINTRESOURCEW(kHandCursorId))) cursor_ = CopyCursor(hand);
  FreeLibrary(module);
}

BOOL CHyperLink::PreTranslateMessage(MSG* msg) {
  if (toolTip_.m_hWnd) toolTip_.RelayEvent(msg);
  return CStatic::PreTranslateMessage(msg);
}

// ---- messages ----

HBRUSH CHyperLink::CtlColor(CDC* dc, UINT) {
  if (!dc) return nullptr;  // no context to colour: the parent's colours stand
  // Hovering takes precedence over visited, so a visited link still shows the hover colour.
  dc->SetTextColor(overLink_ ? hoverColour_ : visited_ ? visitedColour_ : normalColour_);
  dc->SetBkMode(TRANSPARENT);
  // The null brush and the transparent mode let the parent's background show behind the text. A
  // stock object needs no deletion.
  return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
  if (!cursor_) return FALSE;
  ::SetCursor(cursor_);
  return TRUE;
}

void CHyperLink::OnMouseMove(UINT flags, CPoint point) {
  CStatic::OnMouseMove(flags, point);
  // The first move over the link captures the mouse, because without capture no move outside the
  // window would arrive to end the hover state. Later moves inside change nothing; the first one
  // outside releases the capture and repaints.
  if (!overLink_) {
    overLink_ = true;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    SetCapture();
    return;
  }
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point)) return;
  overLink_ = false;
  ReleaseCapture();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CHyperLink::OnClicked() {
  const INT_PTR result = OpenLink(target_, SW_SHOW);
  // Values above 32 mean success by the shell's convention; anything lower is an error code that
  // ShowOpenError can describe.
  if (result > 32) {
    SetVisitedState(true);
    return;
  }
  MessageBeep(MB_ICONEXCLAMATION);
  try {
    ShowOpenError(result);
  } catch (const std::bad_alloc&) {
    // Without memory for the message the beep is all the person gets.
  }
}
