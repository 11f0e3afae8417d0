#pragma once
// The mouse and the timer tick, driven by hand: tests of controls and the
// scripted backend move the pointer and press its buttons as a person does,
// and let a window's timer tick now instead of waiting for it.
//
// Every mouse message goes, as on the platform, to the window that captured
// the mouse, else to the window under the pointer; it carries the point in
// that window's client coordinates (outside its client rectangle when a
// captured window is left) and passes PreTranslateMessage of the window and
// each of its ancestors first (a TRUE there stops it), as the framework's
// message loop hands it over. A window without capture gets WM_SETCURSOR
// (HTCLIENT and the mouse message) before each mouse message. Disabled
// windows get no mouse input: their nearest enabled ancestor gets it.
//
// Threads: the pointer's place is one for the process (GetCursorPos); the
// window under it and the capture belong to the calling thread.
#include "framework/afxdefs.h"

namespace sb::ui {

// Moves the pointer to a screen point: the capturing window, else the one
// CWnd::WindowFromPoint finds there, gets WM_MOUSEMOVE. When that move
// makes the capturing window release the capture, the window now under the
// pointer gets a move too, as the platform sends one after a release.
void MovePointer(POINT screen);
// Moves the pointer to the middle of the window, which gets the move (unless
// another window holds the capture) even where a sibling covers it or it
// lets the pointer through: a person aims at that control.
void MovePointerOver(HWND hwnd);
// Moves the pointer off every window; only a capturing window hears of it.
void MovePointerAway();
// Presses or releases a button where the pointer is: WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_RBUTTONDOWN or WM_RBUTTONUP to the capturing window, else
// to the window the pointer was last moved onto. Nothing when there is none.
void PressButton(UINT message);
// The window the pointer was last moved onto (null: none).
HWND PointerWindow();

// The window's timer `id` ticks now: the window gets WM_TIMER (wParam id,
// lParam 0) as the dispatch of a due timer set by SetTimer(hwnd, id, elapse,
// nullptr) delivers it. Answers the window procedure's result.
LRESULT TickTimer(HWND hwnd, UINT_PTR id);

}  // namespace sb::ui
