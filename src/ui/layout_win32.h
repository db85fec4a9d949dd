// Win32 side of the dialog layout: captures the main dialog's geometry and
// moves its windows as the pure rules in layout.h say.
#ifndef QUORVEL_LAYOUT_WIN32_H
#define QUORVEL_LAYOUT_WIN32_H

#include <windows.h>

#include "ui/layout.h"

// The main dialog; its code sets this before calling LayoutCapture.
extern HWND g_layoutDialog;

// Records the dialog's window rectangle as the reference and minimum size and
// captures the controls of LayoutTable. Called once, at WM_INITDIALOG, before
// the saved window rectangle is applied.
void LayoutCapture();

// Fills the rectangles of entries 1 to count - 1 from the live controls, in the
// dialog's client coordinates. An id that names no control keeps its entry.
void LayoutCaptureControls(LayoutEntry* table, uint16_t count);

// Places the anchored controls for the dialog's current window size.
void LayoutApply(LayoutEntry* table, uint16_t count);

// WM_SIZING: keeps the proposed window rectangle at or above the captured size
// on the dragged edge(s).
void ClampSizing(WPARAM edge, RECT* rect);

// WM_MOVE: pulls the dialog onto a nearby edge of the primary screen.
void SnapToScreenEdges();

// Moves the dialog where the program itself wants it (a restored rectangle);
// it is not snapped there until the user moves it.
void LayoutPlaceDialog(int x, int y, int width, int height);

// Puts the job's line (IDC_JOB_STATUS) just above the status bar, as wide and
// as tall as it. The status bar places itself along the dialog's bottom edge,
// at a height its font decides; the line follows it after every relayout and
// every change of fonts.
void LayoutDockJobLine();

// A run started by a control that it then disables (the mouse on Start, say)
// would leave the keyboard nowhere: the focus goes to the control fallbackId
// when the focused control is disabled or none has the focus.
void LayoutKeepFocus(int fallbackId);

// Handler for every message that the main dialog procedure leaves alone:
// WM_SIZING (TRUE), WM_SIZE (FALSE), WM_MOVE (TRUE); anything else FALSE.
BOOL LayoutMessageProc(UINT message, WPARAM wParam, LPARAM lParam);

#endif
