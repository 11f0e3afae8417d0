#pragma once
// Drawing: pens, brushes, fonts and the device context.
//
// There is no raster. A device context records every drawing call as one
// line of text ("LineTo 12,8", "DrawText \"Menu\" 4,2,32,18 0x28"), so a test
// can check what a control drew; state calls that change what later calls
// draw (SelectObject, SetTextColor, SetBkMode) are recorded too. The log of a
// window's last paint is kept with the window (sb::ui::LastPaint).
//
// A windowed backend puts a canvas under the window's paint (PaintingOnto):
// the contexts made meanwhile on this thread hand each drawing call on to it
// as well, so what a control draws lands on its widget.
//
// Text metric (fixed, whatever the font): every character is 7 pixels wide
// and a line is 16 pixels high; DrawText with DT_CALCRECT and GetTextExtent
// answer by it. Underline and weight change nothing.
#include <memory>
#include <string>
#include <vector>

#include "framework/afxdefs.h"
#include "framework/wnd.h"

namespace sb::ui {
inline constexpr int kCharWidth = 7;
inline constexpr int kLineHeight = 16;
// The size of `text` by the fixed metric: the longest line (lines split at
// "\n" and "\r") by the number of lines.
SIZE MeasureText(const std::wstring& text);
// The calls of the window's last paint (empty when it never painted).
std::vector<std::wstring> LastPaint(HWND hwnd);

// What a pen or a font is (false for a handle that is none).
struct PenInfo {
  int style = 0, width = 0;
  COLORREF colour = 0;
};
bool PenOf(HGDIOBJ pen, PenInfo& info);
bool FontOf(HGDIOBJ font, LOGFONTW& info);
}  // namespace sb::ui

class CDC;

namespace sb::ui {
// Where a context's drawing goes besides its record. The context is passed
// for its state (pen, font, colours, background mode).
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Line(const CDC& dc, POINT from, POINT to) = 0;
  virtual void Text(const CDC& dc, const std::wstring& text, const RECT& rect, UINT format) = 0;
  virtual void FrameControl(const CDC& dc, const RECT& rect, UINT type, UINT state) = 0;
  virtual void FocusRect(const CDC& dc, const RECT& rect) = 0;
  virtual void FillRect(const CDC& dc, const RECT& rect, COLORREF colour) = 0;
};
// While it lives, contexts made on this thread draw onto the canvas too.
class PaintingOnto {
 public:
  explicit PaintingOnto(Canvas* canvas);
  ~PaintingOnto();
  PaintingOnto(const PaintingOnto&) = delete;
  PaintingOnto& operator=(const PaintingOnto&) = delete;

 private:
  Canvas* before_;
};
}  // namespace sb::ui

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  HGDIOBJ m_hObject = nullptr;
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL DeleteObject();
  // What the object is, for the drawing log ("pen 0 0 0x808080").
  static std::wstring Describe(HGDIOBJ object);

 protected:
  void Attach(HGDIOBJ object) { m_hObject = object; }
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
  BOOL CreatePen(int style, int width, COLORREF colour);
  operator HPEN() const { return reinterpret_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  BOOL CreateSolidBrush(COLORREF colour);
  operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* font);
  // FALSE without a font.
  int GetLogFont(LOGFONTW* font) const;
  operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
  static CFont* FromHandle(HFONT font);
};

extern "C" {
// NULL_BRUSH, WHITE_BRUSH, BLACK_PEN, DEFAULT_GUI_FONT; never to be deleted.
HGDIOBJ GetStockObject(int index);
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
BOOL DeleteObject(HGDIOBJ object);
}

class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  // The context of a handle handed over in DRAWITEMSTRUCT (or another call).
  static CDC* FromHandle(HDC dc);

  CGdiObject* SelectObject(CGdiObject* object);
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  HGDIOBJ SelectStockObject(int index);

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  // With DT_CALCRECT only measures: the rectangle keeps its top-left and gets
  // the text's extent; answers the text height either way.
  int DrawText(const std::wstring& text, LPRECT rect, UINT format);
  int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format);
  CSize GetTextExtent(const std::wstring& text) const;
  CSize GetTextExtent(LPCWSTR text, int count) const;
  BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state);
  void DrawFocusRect(const RECT* rect);
  void FillSolidRect(const RECT* rect, COLORREF colour);
  BOOL TextOut(int x, int y, const std::wstring& text);
  COLORREF SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const { return text_colour_; }
  COLORREF SetBkColor(COLORREF colour);
  int SetBkMode(int mode);
  int GetBkMode() const { return bk_mode_; }
  COLORREF GetBkColor() const { return bk_colour_; }
  HGDIOBJ CurrentPen() const { return pen_; }
  HGDIOBJ CurrentFont() const { return font_; }

  // The recorded calls.
  const std::vector<std::wstring>& Calls() const { return calls_; }

 private:
  void Record(std::wstring call) { calls_.push_back(std::move(call)); }
  std::vector<std::wstring> calls_;
  sb::ui::Canvas* canvas_ = nullptr;
  HGDIOBJ pen_ = nullptr;
  HGDIOBJ brush_ = nullptr;
  HGDIOBJ font_ = nullptr;
  POINT position_{0, 0};
  COLORREF text_colour_ = 0;
  COLORREF bk_colour_ = 0xFFFFFF;
  int bk_mode_ = OPAQUE;
};

// A context for drawing into a window's client area outside its paint (or
// for measuring). As on the platform it starts with the system font, not
// the window's: select the window's font to measure by it. Its calls are
// recorded but not kept with the window.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd) : wnd_(wnd) {}
  CWnd* Window() const { return wnd_; }

 private:
  CWnd* wnd_;
};

// The context that painting a window hands over.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;

 private:
  CWnd* wnd_;
};
