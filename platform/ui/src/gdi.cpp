// Pens, brushes, fonts and the recording device context.
#include "framework/gdi.h"

#include <cwchar>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "window_state.h"

namespace {

// The data behind a handle, which is simply the address of one of these. The kind decides which
// fields count: fonts use font, pens use style, width and colour, and brushes use colour unless
// style is 1, the null brush.
struct GdiData {
  enum class Kind { Pen, Brush, Font } kind;
  int style = 0;
  int width = 0;
  COLORREF colour = 0;
  LOGFONTW font{};
  // Set by GetStockObject. DeleteObject refuses such objects, because every caller shares the same
  // handle.
  bool stock = false;
};

// Owns the data of all live objects and lists the live contexts without owning them. One lock
// covers both, and it is not recursive, so code holding it must not call Find, NewObject or
// DeleteObject.
struct GdiRegistry {
  std::mutex lock;
  std::map<HGDIOBJ, std::unique_ptr<GdiData>> objects;
  std::set<const CDC*> contexts;
};

GdiRegistry& Gdi() {
  static GdiRegistry registry;
  return registry;
}

HGDIOBJ NewObject(GdiData data) {
  auto owned = std::make_unique<GdiData>(data);
  // Taken before the move below, which leaves owned empty.
  HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(owned.get());
  GdiRegistry& g = Gdi();
  std::lock_guard<std::mutex> guard(g.lock);
  g.objects[handle] = std::move(owned);
  return handle;
}

// Looks the handle up as a key and never follows it, so an unknown or deleted handle gives null.
// The lock is released on return, so the pointer is good only until the object is deleted.
const GdiData* Find(HGDIOBJ object) {
  GdiRegistry& g = Gdi();
  std::lock_guard<std::mutex> guard(g.lock);
  auto it = g.objects.find(object);
  return it == g.objects.end() ? nullptr : it->second.get();
}

std::wstring Hex(COLORREF c) {
  wchar_t buffer[16];
  swprintf(buffer, 16, L"0x%06X", static_cast<unsigned>(c));
  return buffer;
}

std::wstring RectText(const RECT& r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
         std::to_wstring(r.bottom);
}

// A wrapper object of class T for a handle someone else owns (a font a
// window uses, the object a selection replaced): one per handle, kept for the
// process, and it never deletes the handle.
template <class T>
T* ForeignWrapper(HGDIOBJ handle) {
  struct Release {
    void operator()(T* o) const {
      // Clearing the handle first leaves the destructor of CGdiObject nothing to delete.
      o->m_hObject = nullptr;
      delete o;
    }
  };
  // Being a static inside a template, this is a separate map for each wrapper type.
  static std::map<HGDIOBJ, std::unique_ptr<T, Release>> wrappers;
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  auto& w = wrappers[handle];
  if (!w) {
    w.reset(new T);
    w->m_hObject = handle;
  }
  return w.get();
}

// The kind is that of the newly selected object; it fits the replaced one too, as both used the
// same slot. A font handle is checked again, so a font deleted meanwhile gives null.
CGdiObject* WrapperOf(HGDIOBJ handle, GdiData::Kind kind) {
  if (!handle) return nullptr;
  switch (kind) {
    case GdiData::Kind::Font: return CFont::FromHandle(reinterpret_cast<HFONT>(handle));
    case GdiData::Kind::Pen: return ForeignWrapper<CPen>(handle);
    default: return ForeignWrapper<CBrush>(handle);
  }
}

}  // namespace

namespace sb::ui {

// Measures by the fixed metric, with CR, LF and CR LF each ending one line. "ab\r\ncde" has a
// longest line of 3 and 2 lines, so it is 3 * kCharWidth by 2 * kLineHeight. Empty text is one
// line high and has no width.
SIZE MeasureText(const std::wstring& text) {
  LONG longest = 0, lines = 1, current = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      longest = std::max(longest, current);
      current = 0;
      ++lines;
    } else {
      ++current;
    }
  }
  // The last line has no break after it, so it is compared here.
  longest = std::max(longest, current);
  return SIZE{longest * kCharWidth, lines * kLineHeight};
}

std::vector<std::wstring> LastPaint(HWND hwnd) {
  WindowState* s = StateOf(hwnd);
  return s ? s->lastPaint : std::vector<std::wstring>{};
}

// Returns false and leaves info untouched if the handle is unknown or not a pen.
bool PenOf(HGDIOBJ pen, PenInfo& info) {
  const GdiData* d = Find(pen);
  if (!d || d->kind != GdiData::Kind::Pen) return false;
  info = PenInfo{d->style, d->width, d->colour};
  return true;
}

bool FontOf(HGDIOBJ font, LOGFONTW& info) {
  const GdiData* d = Find(font);
  if (!d || d->kind != GdiData::Kind::Font) return false;
  info = d->font;
  return true;
}

namespace {
// Returns a reference so that PaintingOnto can swap the pointer in place.
Canvas*& ThreadCanvas() {
  thread_local Canvas* canvas = nullptr;
  return canvas;
}
}  // namespace

// Makes canvas the thread's current one for the life of this object and then restores the previous
// one, so scopes can nest. A context picks up the canvas when it is constructed, so this must
// exist first.
PaintingOnto::PaintingOnto(Canvas* canvas) : before_(std::exchange(ThreadCanvas(), canvas)) {}
PaintingOnto::~PaintingOnto() { ThreadCanvas() = before_; }

}  // namespace sb::ui

// Creates each stock object at its first request and returns the same handle from then on. An
// unsupported index gives null and is not remembered.
HGDIOBJ GetStockObject(int index) {
  static std::map<int, HGDIOBJ> stock;
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  auto it = stock.find(index);
  if (it != stock.end()) return it->second;
  GdiData data{GdiData::Kind::Brush};
  data.stock = true;
  switch (index) {
    case NULL_BRUSH: data.style = 1; break;  // BS_NULL
    case WHITE_BRUSH: data.colour = 0xFFFFFF; break;
    case BLACK_PEN: data.kind = GdiData::Kind::Pen; break;
    case DEFAULT_GUI_FONT:
      data.kind = GdiData::Kind::Font;
      data.font.lfHeight = -11;
      data.font.lfWeight = FW_NORMAL;
      wcsncpy(data.font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE - 1);
      break;
    default: return nullptr;
  }
  return stock[index] = NewObject(data);
}

// Answers for fonts only. A null buffer asks for the size needed; a buffer smaller than LOGFONTW
// gets nothing and the result is 0.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  const GdiData* data = Find(object);
  if (!data || data->kind != GdiData::Kind::Font) return 0;
  if (!buffer) return sizeof(LOGFONTW);
  if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
  *static_cast<LOGFONTW*>(buffer) = data->font;
  return sizeof(LOGFONTW);
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiRegistry& g = Gdi();
  std::lock_guard<std::mutex> guard(g.lock);
  auto it = g.objects.find(object);
  if (it == g.objects.end() || it->second->stock) return FALSE;
  g.objects.erase(it);
  return TRUE;
}

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWTEXT: return 0x000000;
    // A COLORREF holds blue, green and red from high byte to low, so this is red 0, green 0x78,
    // blue 0xD7.
    case COLOR_HIGHLIGHT: return 0xD77800;
    case COLOR_BTNFACE: return 0xF0F0F0;
    case COLOR_GRAYTEXT: return 0x6D6D6D;
    case COLOR_BTNTEXT: return 0x000000;
    default: return 0;
  }
}

// ---- objects ----

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  BOOL ok = ::DeleteObject(m_hObject);
  // The wrapper lets go of the handle even when the delete was refused, as it is for a stock
  // object.
  m_hObject = nullptr;
  return ok;
}

// Gives the text that recorded SelectObject calls carry: a pen of style 0, width 2 and colour
// 0x0000FF reads "pen 0 2 0x0000FF". Changing the format changes the recordings.
std::wstring CGdiObject::Describe(HGDIOBJ object) {
  const GdiData* d = Find(object);
  if (!d) return L"none";
  switch (d->kind) {
    case GdiData::Kind::Pen:
      return L"pen " + std::to_wstring(d->style) + L" " + std::to_wstring(d->width) + L" " + Hex(d->colour);
    case GdiData::Kind::Brush:
      return d->style == 1 ? L"brush null" : L"brush " + Hex(d->colour);
    case GdiData::Kind::Font:
      return std::wstring(L"font \"") + d->font.lfFaceName + L"\" " + std::to_wstring(d->font.lfHeight) +
             (d->font.lfUnderline ? L" underline" : L"");
  }
  return L"none";
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
  // The old pen goes first; attaching over it would lose its handle.
  DeleteObject();
  GdiData d{GdiData::Kind::Pen};
  d.style = style;
  d.width = width;
  d.colour = colour;
  Attach(NewObject(d));
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
  DeleteObject();
  GdiData d{GdiData::Kind::Brush};
  d.colour = colour;
  Attach(NewObject(d));
  return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) {
  // Checked before the delete, so a null argument leaves the present font in place.
  if (!font) return FALSE;
  DeleteObject();
  GdiData d{GdiData::Kind::Font};
  d.font = *font;
  Attach(NewObject(d));
  return TRUE;
}

int CFont::GetLogFont(LOGFONTW* font) const { return GetObjectW(m_hObject, sizeof(LOGFONTW), font); }

CFont* CFont::FromHandle(HFONT font) {
  if (!font || !Find(reinterpret_cast<HGDIOBJ>(font))) return nullptr;
  return ForeignWrapper<CFont>(reinterpret_cast<HGDIOBJ>(font));
}

// ---- the device context ----

CDC::CDC() {
  // The handle is the object's own address, which FromHandle looks for among the registered
  // contexts.
  m_hDC = reinterpret_cast<HDC>(this);
  canvas_ = sb::ui::ThreadCanvas();
  GdiRegistry& g = Gdi();
  std::lock_guard<std::mutex> guard(g.lock);
  g.contexts.insert(this);
}

CDC::~CDC() {
  GdiRegistry& g = Gdi();
  std::lock_guard<std::mutex> guard(g.lock);
  g.contexts.erase(this);
}

// Compares the address with the live contexts and does not follow it, so a handle whose context is
// gone gives null.
CDC* CDC::FromHandle(HDC dc) {
  GdiRegistry& g = Gdi();
  std::lock_guard<std::mutex> guard(g.lock);
  auto* candidate = reinterpret_cast<CDC*>(dc);
  return g.contexts.count(candidate) ? candidate : nullptr;
}

// Puts the object in the slot of its kind and returns the one it replaced, for the caller to
// select again later. Null means that the object was unusable or that the slot was empty before.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (!object) return nullptr;
  const GdiData* d = Find(object->m_hObject);
  if (!d) return nullptr;
  HGDIOBJ* slot = d->kind == GdiData::Kind::Pen ? &pen_ : d->kind == GdiData::Kind::Brush ? &brush_ : &font_;
  HGDIOBJ before = *slot;
  *slot = object->m_hObject;
  Record(L"SelectObject " + CGdiObject::Describe(object->m_hObject));
  return WrapperOf(before, d->kind);
}

CPen* CDC::SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
CBrush* CDC::SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
CFont* CDC::SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }

// Works like SelectObject but returns the bare handle of the replaced object, not a wrapper.
HGDIOBJ CDC::SelectStockObject(int index) {
  HGDIOBJ object = GetStockObject(index);
  const GdiData* d = Find(object);
  if (!d) return nullptr;
  HGDIOBJ* slot = d->kind == GdiData::Kind::Pen ? &pen_ : d->kind == GdiData::Kind::Brush ? &brush_ : &font_;
  HGDIOBJ before = *slot;
  *slot = object;
  Record(L"SelectObject " + CGdiObject::Describe(object));
  return before;
}

CPoint CDC::MoveTo(int x, int y) {
  CPoint before(position_);
  position_ = POINT{x, y};
  Record(L"MoveTo " + std::to_wstring(x) + L"," + std::to_wstring(y));
  return before;
}

BOOL CDC::LineTo(int x, int y) {
  // Drawn before position_ moves, since the line starts at the old position. Without a canvas the
  // call is only recorded.
  if (canvas_) canvas_->Line(*this, position_, POINT{x, y});
  position_ = POINT{x, y};
  Record(L"LineTo " + std::to_wstring(x) + L"," + std::to_wstring(y));
  return TRUE;
}

int CDC::DrawText(const std::wstring& text, LPRECT rect, UINT format) {
  SIZE size = sb::ui::MeasureText((format & DT_SINGLELINE) ? text : text);
  // A single line has the height of one line, however many breaks MeasureText counted.
  if (format & DT_SINGLELINE) size.cy = sb::ui::kLineHeight;
  wchar_t fmt[16];
  swprintf(fmt, 16, L"0x%X", format);
  // Measuring only: the rectangle keeps its left and top, gets a new right and bottom, and nothing
  // is painted.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + size.cx;
    rect->bottom = rect->top + size.cy;
    Record(L"DrawText calc \"" + text + L"\" " + RectText(*rect));
    return size.cy;
  }
  Record(L"DrawText \"" + text + L"\" " + RectText(*rect) + L" " + fmt);
  if (canvas_) canvas_->Text(*this, text, *rect, format);
  return size.cy;
}

int CDC::DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) {
  // A negative count means text runs to its terminator, and null is then taken as empty. Otherwise
  // text must really hold count characters.
  std::wstring t = count < 0 ? std::wstring(text ? text : L"") : std::wstring(text, static_cast<size_t>(count));
  return DrawText(t, rect, format);
}

CSize CDC::GetTextExtent(const std::wstring& text) const {
  SIZE s = sb::ui::MeasureText(text);
  return CSize(s.cx, s.cy);
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
  return GetTextExtent(count < 0 ? std::wstring(text ? text : L"") : std::wstring(text, static_cast<size_t>(count)));
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
  wchar_t buffer[48];
  swprintf(buffer, 48, L" %u 0x%X", type, state);
  Record(L"DrawFrameControl " + RectText(*rect) + buffer);
  if (canvas_) canvas_->FrameControl(*this, *rect, type, state);
  return TRUE;
}

void CDC::DrawFocusRect(const RECT* rect) {
  Record(L"DrawFocusRect " + RectText(*rect));
  if (canvas_) canvas_->FocusRect(*this, *rect);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour) {
  Record(L"FillSolidRect " + RectText(*rect) + L" " + Hex(colour));
  if (canvas_) canvas_->FillRect(*this, *rect, colour);
}

BOOL CDC::TextOut(int x, int y, const std::wstring& text) {
  Record(L"TextOut " + std::to_wstring(x) + L"," + std::to_wstring(y) + L" \"" + text + L"\"");
  if (canvas_) {
    SIZE size = sb::ui::MeasureText(text);
    // The canvas wants a rectangle, so one is made from the starting point and the measured size.
    canvas_->Text(*this, text, RECT{x, y, x + size.cx, y + size.cy}, DT_SINGLELINE);
  }
  return TRUE;
}

// Returns the former colour so the caller can put it back after drawing.
COLORREF CDC::SetTextColor(COLORREF colour) {
  COLORREF before = text_colour_;
  text_colour_ = colour;
  Record(L"SetTextColor " + Hex(colour));
  return before;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
  COLORREF before = bk_colour_;
  bk_colour_ = colour;
  Record(L"SetBkColor " + Hex(colour));
  return before;
}

int CDC::SetBkMode(int mode) {
  int before = bk_mode_;
  bk_mode_ = mode;
  Record(L"SetBkMode " + std::wstring(mode == TRANSPARENT ? L"transparent" : L"opaque"));
  return before;
}

namespace {
// The contexts GetDC handed out, until ReleaseDC.
struct HandedOut {
  std::mutex lock;
  std::map<CDC*, std::unique_ptr<CClientDC>> contexts;
};
HandedOut& TheHandedOut() {
  static HandedOut handedOut;
  return handedOut;
}
}  // namespace

// The table owns the context and the caller borrows it until ReleaseDC on the same window. A CWnd
// without a window gets null.
CDC* CWnd::GetDC() {
  if (!State()) return nullptr;
  auto dc = std::make_unique<CClientDC>(this);
  CDC* raw = dc.get();
  HandedOut& h = TheHandedOut();
  std::lock_guard<std::mutex> guard(h.lock);
  h.contexts[raw] = std::move(dc);
  return raw;
}

int CWnd::ReleaseDC(CDC* dc) {
  // Declared before the guard so that it is destroyed after it: the context is deleted once the
  // table's lock has been released.
  std::unique_ptr<CClientDC> owned;
  HandedOut& h = TheHandedOut();
  std::lock_guard<std::mutex> guard(h.lock);
  auto it = h.contexts.find(dc);
  // A context that is unknown, already released or obtained from another window is left alone, and
  // the result is 0.
  if (it == h.contexts.end() || it->second->Window() != this) return 0;
  owned = std::move(it->second);
  h.contexts.erase(it);
  return 1;
}

CPaintDC::CPaintDC(CWnd* wnd) : wnd_(wnd) {}

// Hands the recorded calls to the window, where LastPaint reads them. This replaces the previous
// paint's record, and is skipped if the window went away while painting.
CPaintDC::~CPaintDC() {
  if (sb::ui::WindowState* s = wnd_ ? wnd_->State() : nullptr) s->lastPaint = Calls();
}
