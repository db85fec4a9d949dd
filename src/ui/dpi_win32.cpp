// DPI of the main dialog: fonts made for the window's DPI, and a change of DPI
// (the window dragged to another monitor) followed without drift: every place
// and font is worked out from what the dialog had when it opened.
#include "ui/dpi_win32.h"

#include <string.h>

#include "resources/resource.h"
#include "ui/layout_win32.h"

namespace {

// The fixed-pitch font of the long fields: a 15-pixel cell at 96 DPI.
const int kFieldFontHeight = 15;
const int kFieldIds[] = {IDC_URL, IDC_DOWNLOAD_TO, IDC_OUTPUT_FILE};
// More controls than the dialog has; a child beyond them keeps its place.
const int kMostChildren = 48;

struct Child {
    HWND window;
    RECT rect; // in the dialog's client coordinates at the base DPI
};

struct Base {
    UINT dpi;
    SIZE client;   // the dialog's client size at capture
    LOGFONTW font; // the dialog's font as the template made it
    bool haveFont;
    LayoutEntry layout[LAYOUT_WORKSPACE + 1]; // the layout's table at capture
    uint16_t layoutCount;
    Child children[kMostChildren];
    int childCount;
};

Base s_base;
HFONT s_fieldFont;  // for the three long fields
HFONT s_dialogFont; // the dialog's font made anew after a change of DPI; null until then

// Functions of newer systems, looked up at run time so that the program
// still starts where they are missing (GetDpiForWindow: Windows 10 1607).
typedef UINT(WINAPI* GetDpiForWindowFn)(HWND);
typedef BOOL(WINAPI* SetDialogDpiChangeBehaviorFn)(HWND, int, int);

void* UserFunction(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<void*>(GetProcAddress(user, name)) : nullptr;
}

HFONT CreateFieldFont(UINT dpi) {
    return CreateFontW(ScaleForDpi(kFieldFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FIXED_PITCH | FF_MODERN, L"Courier New");
}

bool IsField(HWND dialog, HWND child) {
    for (int id : kFieldIds)
        if (GetDlgItem(dialog, id) == child)
            return true;
    return false;
}

void SetFieldFont(HWND dialog, HFONT font, BOOL redraw) {
    for (int id : kFieldIds)
        SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

RECT ScaleRect(const RECT& r, UINT from, UINT to) {
    RECT s = {LayoutScale(r.left, from, to), LayoutScale(r.top, from, to),
              LayoutScale(r.right, from, to), LayoutScale(r.bottom, from, to)};
    return s;
}

} // namespace

int ScaleForDpi(int pixels, UINT dpi) {
    return LayoutScale(pixels, 96, dpi);
}

UINT WindowDpi(HWND window) {
    static GetDpiForWindowFn forWindow =
        reinterpret_cast<GetDpiForWindowFn>(UserFunction("GetDpiForWindow"));
    UINT dpi = forWindow && window ? forWindow(window) : 0;
    if (dpi == 0) {
        HDC dc = GetDC(window);
        dpi = dc ? static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSY)) : 96;
        if (dc)
            ReleaseDC(window, dc);
    }
    return dpi ? dpi : 96;
}

void DpiAttach(HWND dialog) {
    // The dialog manager would otherwise rescale fonts and controls on its
    // own, and the layout's moves would fight its.
    const int kDisableAll = 1; // DDC_DISABLE_ALL
    auto set =
        reinterpret_cast<SetDialogDpiChangeBehaviorFn>(UserFunction("SetDialogDpiChangeBehavior"));
    if (set)
        set(dialog, kDisableAll, kDisableAll);

    s_base.dpi = WindowDpi(dialog);
    RECT client;
    GetClientRect(dialog, &client);
    s_base.client.cx = client.right - client.left;
    s_base.client.cy = client.bottom - client.top;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    s_base.haveFont = font && GetObjectW(font, sizeof s_base.font, &s_base.font) != 0;
    s_base.layoutCount = LayoutCount <= LAYOUT_WORKSPACE + 1 ? LayoutCount : LAYOUT_WORKSPACE + 1;
    memcpy(s_base.layout, LayoutTable, sizeof(LayoutEntry) * s_base.layoutCount);
    s_base.childCount = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child && s_base.childCount < kMostChildren;
         child = GetWindow(child, GW_HWNDNEXT)) {
        Child& c = s_base.children[s_base.childCount++];
        c.window = child;
        GetWindowRect(child, &c.rect);
        MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&c.rect), 2);
    }

    if (!s_fieldFont)
        s_fieldFont = CreateFieldFont(s_base.dpi);
    SetFieldFont(dialog, s_fieldFont, FALSE);
}

void DpiChanged(HWND dialog, WPARAM wParam, LPARAM lParam) {
    UINT dpi = LOWORD(wParam);
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    if (dpi == 0 || s_base.dpi == 0)
        return;

    // Fonts first: the status bars take their heights from theirs.
    HFONT fieldFont = CreateFieldFont(dpi);
    HFONT dialogFont = nullptr;
    if (s_base.haveFont) {
        LOGFONTW lf = s_base.font;
        lf.lfHeight = LayoutScale(lf.lfHeight, s_base.dpi, dpi);
        lf.lfWidth = LayoutScale(lf.lfWidth, s_base.dpi, dpi);
        dialogFont = CreateFontIndirectW(&lf);
    }
    // The dialog takes its new size first: a status bar placed below then
    // lines itself up with the new client area.
    if (suggested)
        SetWindowPos(dialog, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; i < s_base.childCount; i++) {
        const Child& c = s_base.children[i];
        if (!IsWindow(c.window))
            continue;
        if (dialogFont && !IsField(dialog, c.window))
            SendMessageW(c.window, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
        RECT r = ScaleRect(c.rect, s_base.dpi, dpi);
        MoveWindow(c.window, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    if (fieldFont)
        SetFieldFont(dialog, fieldFont, FALSE);
    // The fonts in use are replaced: the old ones can go.
    if (fieldFont) {
        if (s_fieldFont)
            DeleteObject(s_fieldFont);
        s_fieldFont = fieldFont;
    }
    if (dialogFont) {
        if (s_dialogFont)
            DeleteObject(s_dialogFont);
        s_dialogFont = dialogFont;
    }

    // The reference size at the new DPI: the base client area scaled, in the
    // frame the window has now.
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    LONG frameWidth = (window.right - window.left) - (client.right - client.left);
    LONG frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
    LayoutRescale(&g_layout, LayoutTable, s_base.layout, s_base.layoutCount, s_base.dpi, dpi,
                  LayoutScale(s_base.client.cx, s_base.dpi, dpi) + frameWidth,
                  LayoutScale(s_base.client.cy, s_base.dpi, dpi) + frameHeight);
    // Every control now stands on its reference place: laid out for the size.
    LayoutApply(LayoutTable, LayoutCount);
    LayoutDockJobLine();
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}
