// The main dialog at any DPI: the fixed-pitch font of its long fields made for
// the window's DPI, and a move to a monitor of another DPI (WM_DPICHANGED)
// followed: controls, fonts, the layout's reference and minimum sizes.
#ifndef QUORVEL_DPI_WIN32_H
#define QUORVEL_DPI_WIN32_H

#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The DPI the window is drawn at: its monitor's for a program aware of
// per-monitor DPI, else the system's.
UINT WindowDpi(HWND window);

// A length in pixels at 96 DPI, for dpi.
int ScaleForDpi(int pixels, UINT dpi);

// Called once at WM_INITDIALOG, after LayoutCapture: records the dialog's DPI,
// its controls' places and its font as the base of later DPI changes, tells
// the system to leave a DPI change to this program, and gives the URL,
// destination and output fields the fixed-pitch font for the window's DPI.
void DpiAttach(HWND dialog);

// WM_DPICHANGED: the new DPI in the low word of wParam, the window rectangle
// the system suggests in lParam. Controls and layout are scaled from their
// base, fonts made anew, and the dialog moved to the suggested rectangle.
void DpiChanged(HWND dialog, WPARAM wParam, LPARAM lParam);

#endif
