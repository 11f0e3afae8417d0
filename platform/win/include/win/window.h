#pragma once
// The HWND/WNDPROC core: window classes and invisible windows that receive
// messages on the thread that created them. There is no screen here: every
// window is what Windows calls message-only, whatever parent is given (the
// window framework's dialogs are its own business). The common use is a hidden
// window of another thread to which calls are carried as messages.
//
// Classes are process-wide and named ignoring case (Windows keys them by
// module too; one module per class name is all this system needs).
#include "win/message.h"

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3));

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// Returns the class atom; 0 with ERROR_CLASS_ALREADY_EXISTS for a name in use,
// ERROR_INVALID_PARAMETER without a name or a procedure.
ATOM RegisterClassW(const WNDCLASSW* wc);
// FALSE with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while a
// window of the class exists.
BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);

// Creates a window of the calling thread (which thereby gets a queue). The
// procedure receives WM_NCCREATE and then WM_CREATE with a CREATESTRUCTW whose
// lpCreateParams is `param`; WM_NCCREATE answering FALSE or WM_CREATE answering
// -1 destroys it again and the call returns null (last error 0, as Windows
// leaves it). Null with ERROR_CLASS_DOES_NOT_EXIST for an unknown class.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Only the window's own thread may destroy it (ERROR_ACCESS_DENIED otherwise).
// Sends WM_DESTROY then WM_NCDESTROY; afterwards the handle names nothing.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// Posts to the window's thread. hwnd null posts to the calling thread like
// PostThreadMessageW. FALSE with ERROR_INVALID_WINDOW_HANDLE.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// A window of the calling thread: its procedure is called directly. A window
// of another thread: the message waits in that thread's queue until it
// retrieves messages, and the caller waits for the answer meanwhile serving
// messages sent to its own thread (so two threads sending to each other do
// not deadlock), but not its posted messages. 0 with
// ERROR_INVALID_WINDOW_HANDLE for a bad window; 0 when the window or its
// thread goes away before answering.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The default answers: TRUE for WM_NCCREATE, 0 for everything else
// (WM_CLOSE destroys the window, as Windows' default does).
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The id of the window's thread (0 with ERROR_INVALID_WINDOW_HANDLE); the
// process id goes to *process_id when that is not null.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id);
// GWLP_USERDATA, GWLP_WNDPROC, GWLP_HINSTANCE and GWLP_ID. Set returns the
// previous value; both return 0 with ERROR_INVALID_WINDOW_HANDLE or
// ERROR_INVALID_INDEX (1413) for another index.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);

}  // extern "C"
