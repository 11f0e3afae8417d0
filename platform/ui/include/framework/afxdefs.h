/*
 * Gives dialog and control code the numbers and record layouts it exchanges with windows. A
 * control reports an event either through WM_COMMAND, with a code packed beside its id, or through
 * WM_NOTIFY, with a record that begins with NMHDR; the code there tells which larger record it is.
 * Combinable bits, plain enumerated values and zero defaults stand side by side, so whether to
 * test with & or == depends on the group. Equal numbers recur across groups and mean something
 * only within their own.
 */
#pragma once
// Constants and plain structures of the window framework's stand-in: window
// messages, styles, notification codes and the records that travel with
// them. Values are the platform's, so code written for it reads the same.
#include "win/menu_flags.h"
#include "win/windows.h"

using COLORREF = DWORD;
// Red sits in the lowest byte: RGB(255, 128, 0) is 0x000080FF. Each argument is cut to a byte
// first, so 256 becomes 0 instead of spilling into the next colour.
#define RGB(r, g, b)                                                                               \
  (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
// The shift leaves blue above green, and the cast drops it: 0x000080FF gives 0x80.
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))

// ---- messages ----
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_CAPTURECHANGED 0x0215
// The framework reflects a control's notification back to the control as the
// message plus this base (WM_COMMAND and WM_NOTIFY, and WM_CTLCOLOR as one).
#define WM_REFLECT_BASE 0xBC00
// Reflected, this arrives as 0xBC19, and WM_COMMAND as 0xBD11.
#define WM_CTLCOLOR 0x0019

#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_F1 0x70

// ---- window styles ----
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
// Two bits (0x00800000 and 0x00400000), so one of them alone makes an & test nonzero; compare the
// masked value with WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// WS_EX_ bits belong to the extended style, a separate word from the WS_ styles.
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_TOPMOST 0x00000008L

#define SS_LEFT 0x0000L
#define SS_CENTER 0x0001L
#define SS_RIGHT 0x0002L
#define SS_NOTIFY 0x0100L
#define SS_CENTERIMAGE 0x0200L

#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_GROUPBOX 0x0007L
#define BS_OWNERDRAW 0x000BL
// Button kinds are values, not bits: BS_AUTORADIOBUTTON (9) contains the bit of BS_DEFPUSHBUTTON
// (1). Mask with this, then compare for equality.
#define BS_TYPEMASK 0x000FL

#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_NUMBER 0x2000L
#define ES_READONLY 0x0800L

#define LVS_REPORT 0x0001L
#define LVS_SHOWSELALWAYS 0x0008L
#define LVS_EX_FULLROWSELECT 0x00000020

#define UDS_SETBUDDYINT 0x0002
#define UDS_AUTOBUDDY 0x0010

// ---- command and notification codes ----
#define BN_CLICKED 0
#define EN_CHANGE 0x0300
// Same value as BN_CLICKED, so the code alone does not tell a static from a button; the control's
// id does.
#define STN_CLICKED 0

// Unsigned, so the codes below wrap to large values that match the UINT in NMHDR::code: NM_CLICK
// is 0xFFFFFFFE, TCN_SELCHANGE 0xFFFFFDD9.
#define NM_FIRST 0U
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RCLICK (NM_FIRST - 5)
#define UDN_FIRST (0U - 721)
#define UDN_DELTAPOS (UDN_FIRST - 1)
#define TCN_FIRST (0U - 550)
#define TCN_SELCHANGE (TCN_FIRST - 1)


// ---- control messages ----
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0
#define BST_CHECKED 1
// Messages from WM_USER up are private to a window class; sent to another kind of control, the
// same number means something else.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)

// ---- list view ----
#define LVCFMT_LEFT 0
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIF_TEXT 0x0001
#define LVIF_STATE 0x0008

// ---- menus ----
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
// Zero, so an & test cannot find it: an item is enabled when neither MF_GRAYED nor MF_DISABLED is
// set.
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_TOPALIGN 0x0000
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

// ---- file dialogs ----
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

// ---- drawing ----
#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5
#define TRANSPARENT 1
#define OPAQUE 2
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
// Makes DrawText measure the text into the rectangle without drawing it.
#define DT_CALCRECT 0x0400
#define DFC_BUTTON 4
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_PUSHED 0x0200
#define DFCS_INACTIVE 0x0100
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_BRUSH 0
#define BLACK_PEN 7
#define DEFAULT_GUI_FONT 17

// COLOR_ values are indexes for GetSysColor, not colours.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_BTNFACE 15
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18

#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_UPDATENOW 0x0100
// SWP_ bits here switch parts of the call off: without SWP_NOSIZE, the size passed is applied.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010


// A number carried in a string pointer; it must not be dereferenced as text.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_HAND MAKEINTRESOURCEW(32649)

#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

struct NMUPDOWN {
  // Must stay the first member: WM_NOTIFY hands over an NMHDR pointer, which the handler casts to
  // the full record once the code is known.
  NMHDR hdr;
  int iPos;
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // itemAction takes the ODA_ bits (what to redraw), itemState the ODS_ bits (how the item looks
  // now).
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
using LPHELPINFO = HELPINFO*;

struct LOGFONTW {
  // Negative asks for a character height, positive for a cell height that includes internal
  // leading.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // Holds at most 31 characters, as the terminating null takes one place.
  WCHAR lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTW;

struct SIZE {
  LONG cx;
  LONG cy;
};

extern "C" {
// The colours of this platform's one colour scheme (the classic one).
DWORD GetSysColor(int index);
}

#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_CLICK 0x00F5
// BM_GETSTATE returns this bit together with the check state, so a pushed, checked button gives
// 0x0005; test it with &.
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// Each equals its own message less 0x0132: WM_CTLCOLOREDIT 0x0133 gives 1, WM_CTLCOLORBTN 0x0135
// gives 3, WM_CTLCOLORSTATIC 0x0138 gives 6.
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_BTN 3
#define CTLCOLOR_STATIC 6
#ifndef MAKEWPARAM
// MAKEWPARAM(1005, EN_CHANGE) is 0x030003ED: id low, code high. The WORD casts keep a negative or
// oversized low value out of the high half.
#define MAKEWPARAM(l, h) \
  (static_cast<WPARAM>(static_cast<DWORD>(static_cast<WORD>(l)) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16)))
#endif
#ifndef MAKELPARAM
// A coordinate of -1 is stored as 0xFFFF, so whoever unpacks it must read the half as a signed
// 16-bit value.
#define MAKELPARAM(l, h) \
  (static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(l)) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16)))
#endif
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
