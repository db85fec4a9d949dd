// Thin Win32 layer of the dialog layout: reads window rectangles and metrics,
// lets the pure rules decide, and issues the moves.
#include "ui/layout_win32.h"

#include <stddef.h>

#include "resources/resource.h"

HWND g_layoutDialog = NULL;

// Where the program itself last placed the dialog (a restored rectangle): a
// dialog standing there is not snapped, since the user has not moved it. The
// move messages of that placement and of the dialog's first showing would
// otherwise snap it, to lines that may lie outside the work area (Wine puts
// SM_CYFULLSCREEN below the bottom of the screen).
static RECT s_placed;
static bool s_isPlaced;

static_assert(SIZING_LEFT == WMSZ_LEFT && SIZING_RIGHT == WMSZ_RIGHT && SIZING_TOP == WMSZ_TOP &&
                  SIZING_TOPLEFT == WMSZ_TOPLEFT && SIZING_TOPRIGHT == WMSZ_TOPRIGHT &&
                  SIZING_BOTTOM == WMSZ_BOTTOM && SIZING_BOTTOMLEFT == WMSZ_BOTTOMLEFT &&
                  SIZING_BOTTOMRIGHT == WMSZ_BOTTOMRIGHT,
              "sizing edge codes must match WMSZ_*");

static_assert(sizeof(LayoutRect) == sizeof(RECT) &&
                  offsetof(LayoutRect, left) == offsetof(RECT, left) &&
                  offsetof(LayoutRect, top) == offsetof(RECT, top) &&
                  offsetof(LayoutRect, right) == offsetof(RECT, right) &&
                  offsetof(LayoutRect, bottom) == offsetof(RECT, bottom),
              "LayoutRect must have the layout of RECT");

static LayoutRect fromRect(const RECT& r) {
    LayoutRect lr = {r.left, r.top, r.right, r.bottom};
    return lr;
}

// Messages arrive before WM_INITDIALOG too (the size and move messages of the
// window's creation); nothing is read or moved until the geometry is captured.
static bool readDialogRect(LayoutRect* out) {
    RECT r;
    if (!g_layout.captured || g_layoutDialog == NULL || !GetWindowRect(g_layoutDialog, &r))
        return false;
    *out = fromRect(r);
    return true;
}

void LayoutCapture() {
    RECT r;
    if (g_layoutDialog == NULL || !GetWindowRect(g_layoutDialog, &r))
        return;
    LayoutRect dialog = fromRect(r);
    LayoutSetReference(&g_layout, LayoutTable, &dialog);
    LayoutCaptureControls(LayoutTable, LayoutCount);
    LayoutDockJobLine();
}

void LayoutCaptureControls(LayoutEntry* table, uint16_t count) {
    for (uint16_t i = 1; i < count; i++) {
        HWND control = GetDlgItem(g_layoutDialog, table[i].controlId);
        RECT r;
        if (control == NULL || !GetWindowRect(control, &r))
            continue;
        POINT topLeft = {r.left, r.top};
        POINT bottomRight = {r.right, r.bottom};
        ScreenToClient(g_layoutDialog, &topLeft);
        ScreenToClient(g_layoutDialog, &bottomRight);
        table[i].left = topLeft.x;
        table[i].top = topLeft.y;
        table[i].right = bottomRight.x;
        table[i].bottom = bottomRight.y;
    }
}

void LayoutApply(LayoutEntry* table, uint16_t count) {
    LayoutRect dialog;
    if (!readDialogRect(&dialog))
        return;
    uint32_t width = static_cast<uint32_t>(dialog.right) - static_cast<uint32_t>(dialog.left);
    uint32_t height = static_cast<uint32_t>(dialog.bottom) - static_cast<uint32_t>(dialog.top);
    LayoutMoves moves;
    LayoutRelayout(&g_layout, table, count, width, height, &moves);
    for (uint16_t i = 0; i < moves.count; i++) {
        const LayoutMove& m = moves.move[i];
        HWND control = GetDlgItem(g_layoutDialog, m.controlId);
        if (control != NULL)
            MoveWindow(control, m.x, m.y, m.width, m.height, TRUE);
    }
    // The dialog has no WS_CLIPCHILDREN, so erasing its grown background can
    // paint over controls that were already drawn at their new places during a
    // sizing drag; one repaint of the whole dialog after the moves puts them back.
    if (moves.count > 0)
        LayoutDockJobLine();
    if (moves.count > 0)
        RedrawWindow(g_layoutDialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A child's window rectangle in the dialog's client coordinates.
static bool clientRectOf(HWND control, RECT* r) {
    if (control == NULL || !GetWindowRect(control, r))
        return false;
    MapWindowPoints(HWND_DESKTOP, g_layoutDialog, reinterpret_cast<POINT*>(r), 2);
    return true;
}

void LayoutDockJobLine() {
    HWND line = GetDlgItem(g_layoutDialog, IDC_JOB_STATUS);
    RECT bar;
    if (line == NULL || !clientRectOf(GetDlgItem(g_layoutDialog, IDC_STATUS), &bar))
        return;
    int height = bar.bottom - bar.top;
    RECT now;
    if (clientRectOf(line, &now) && now.left == bar.left && now.right == bar.right &&
        now.bottom == bar.top && now.top == bar.top - height)
        return;
    MoveWindow(line, bar.left, bar.top - height, bar.right - bar.left, height, TRUE);
}

void LayoutKeepFocus(int fallbackId) {
    HWND focus = GetFocus();
    if (focus != NULL && IsWindowEnabled(focus))
        return;
    HWND fallback = GetDlgItem(g_layoutDialog, fallbackId);
    // The dialog's own way of moving the focus: an edit gets its text selected.
    if (fallback != NULL)
        SendMessageW(g_layoutDialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(fallback), TRUE);
}

void ClampSizing(WPARAM edge, RECT* rect) {
    if (rect == NULL)
        return;
    // Edge codes are small; anything beyond 32 bits is no edge at all.
    uint32_t code = static_cast<uint32_t>(edge) == edge ? static_cast<uint32_t>(edge) : 0;
    LayoutRect r = fromRect(*rect);
    LayoutClampRect(code, &r, g_layout.minWidth, g_layout.minHeight);
    rect->left = r.left;
    rect->top = r.top;
    rect->right = r.right;
    rect->bottom = r.bottom;
}

void SnapToScreenEdges() {
    LayoutRect dialog;
    if (!readDialogRect(&dialog))
        return;
    if (s_isPlaced && dialog.left == s_placed.left && dialog.top == s_placed.top &&
        dialog.right == s_placed.right && dialog.bottom == s_placed.bottom)
        return;
    s_isPlaced = false; // moved by the user: snapping from now on
    LayoutSnapResult snap =
        LayoutSnap(&dialog, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
    // A dialog already flush with its line is not moved again: the same
    // placement, and no further WM_MOVE from a move to the same place.
    if (!snap.move || (snap.x == dialog.left && snap.y == dialog.top))
        return;
    int width = static_cast<int>(static_cast<uint32_t>(dialog.right) - dialog.left);
    int height = static_cast<int>(static_cast<uint32_t>(dialog.bottom) - dialog.top);
    MoveWindow(g_layoutDialog, snap.x, snap.y, width, height, TRUE);
}

void LayoutPlaceDialog(int x, int y, int width, int height) {
    s_placed = {x, y, x + width, y + height};
    s_isPlaced = true;
    MoveWindow(g_layoutDialog, x, y, width, height, TRUE);
}

BOOL LayoutMessageProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZING:
        ClampSizing(wParam, reinterpret_cast<RECT*>(lParam));
        return TRUE;
    case WM_SIZE:
        LayoutApply(LayoutTable, LayoutCount);
        return FALSE;
    case WM_MOVE:
        SnapToScreenEdges();
        return TRUE;
    default:
        return FALSE;
    }
}
