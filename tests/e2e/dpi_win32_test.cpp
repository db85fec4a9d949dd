// End-to-end tests of the main dialog at 96, 144 and 192 DPI: the system's
// DPI set in the registry before the program starts (LogPixels of
// HKCU\Control Panel\Desktop, in the tests' own Wine prefix), and a move to
// a monitor of another DPI told to the dialog as the system tells it
// (WM_DPICHANGED).
#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/driver_win32.h"
#include "e2e/fixture_win32.h"
#include "resources/resource.h"

namespace e2e {
namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";

// A control's place in the dialog and what it is.
struct Placed {
    int id;
    RECT rect;
    bool groupBox;
};

std::vector<Placed> Children(HWND dialog) {
    std::vector<Placed> children;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        char name[32] = "";
        GetClassNameA(c, name, sizeof name);
        bool group = lstrcmpiA(name, "Button") == 0 &&
                     (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
        children.push_back({GetDlgCtrlID(c), ControlRect(dialog, GetDlgCtrlID(c)), group});
    }
    return children;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// No two controls overlap (a group box holds its controls wholly), and each
// lies inside the client area.
void ExpectNoOverlaps(HWND dialog) {
    RECT client = {};
    GetClientRect(dialog, &client);
    std::vector<Placed> children = Children(dialog);
    ASSERT_GE(children.size(), 20u) << DescribeChildren(dialog);
    for (size_t i = 0; i < children.size(); i++) {
        const Placed& a = children[i];
        EXPECT_TRUE(Inside(a.rect, client)) << "control " << a.id << " at " << Describe(a.rect)
                                            << " leaves the client area " << Describe(client);
        for (size_t j = i + 1; j < children.size(); j++) {
            const Placed& b = children[j];
            RECT common;
            if (!IntersectRect(&common, &a.rect, &b.rect))
                continue;
            if ((a.groupBox && Inside(b.rect, a.rect)) || (b.groupBox && Inside(a.rect, b.rect)))
                continue;
            ADD_FAILURE() << "control " << a.id << " at " << Describe(a.rect) << " overlaps "
                          << b.id << " at " << Describe(b.rect);
        }
    }
}

// The width of one character of the field's font, from where the field puts
// its characters: the program's own font, measured in its own process.
double CharWidth(HWND field) {
    const std::string text = "MMMMMMMMM";
    if (!SetText(field, text))
        return 0;
    DWORD_PTR first = 0, last = 0;
    if (!SendMessageTimeoutA(field, EM_POSFROMCHAR, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                             &first) ||
        !SendMessageTimeoutA(field, EM_POSFROMCHAR, text.size() - 1, 0, SMTO_ABORTIFHUNG,
                             kSendTimeoutMs, &last))
        return 0;
    int x0 = static_cast<short>(LOWORD(first)), x1 = static_cast<short>(LOWORD(last));
    return (x1 - x0) / static_cast<double>(text.size() - 1);
}

// The height of a line of the field's font: the height of the single-line
// field's formatting rectangle, which the field makes as tall as a line.
int LineHeight(HWND field) {
    // A message of the system's edit control: the system carries the
    // rectangle across the processes.
    RECT r = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r), SMTO_ABORTIFHUNG,
                        kSendTimeoutMs, &ignored);
    return r.bottom - r.top;
}

class DpiTest : public ProgramTest {
  protected:
    void SetUp() override {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD size = sizeof saved_, type = 0;
            hadValue_ =
                RegQueryValueExA(key, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&saved_),
                                 &size) == ERROR_SUCCESS &&
                type == REG_DWORD;
            RegCloseKey(key);
        }
    }

    void TearDown() override {
        ProgramTest::TearDown();
        // The other tests run at the prefix's own DPI.
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return;
        if (hadValue_)
            RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<BYTE*>(&saved_),
                           sizeof saved_);
        else
            RegDeleteValueA(key, "LogPixels");
        RegCloseKey(key);
    }

    void SetDpi(DWORD dpi) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dpi), sizeof dpi);
        RegCloseKey(key);
    }

    // Sends WM_DPICHANGED as the system does, the suggested rectangle in the
    // program's memory.
    bool SendDpiChanged(UINT dpi, const RECT& suggested) {
        HANDLE process = program_.process.hProcess;
        void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE,
                                      PAGE_READWRITE);
        SIZE_T written = 0;
        DWORD_PTR result = 0;
        const UINT kDpiChanged = 0x02E0;
        bool ok = remote &&
                  WriteProcessMemory(process, remote, &suggested, sizeof suggested, &written) &&
                  SendMessageTimeoutA(program_.dialog, kDpiChanged, MAKEWPARAM(dpi, dpi),
                                      reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                      kSendTimeoutMs, &result);
        if (remote)
            VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        return ok;
    }

    // The least size a sizing drag leaves the dialog: a drag of the bottom
    // right corner to a tiny rectangle, as the system asks with WM_SIZING
    // (which carries its rectangle across the processes).
    SIZE LeastSize() {
        RECT r = WindowRect(program_.dialog);
        r.right = r.left + 10;
        r.bottom = r.top + 10;
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(program_.dialog, WM_SIZING, WMSZ_BOTTOMRIGHT,
                            reinterpret_cast<LPARAM>(&r), SMTO_ABORTIFHUNG, kSendTimeoutMs,
                            &ignored);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    DWORD saved_ = 96;
    bool hadValue_ = false;
};

TEST_F(DpiTest, TheFieldsFontScalesWithTheDpiAndNoControlOverlapsAnother) {
    struct Seen {
        double field, dialog;      // widths of a character of the fixed-pitch and the dialog's font
        int fieldLine, dialogLine; // heights of a line of each
        RECT window;
    };
    std::map<DWORD, Seen> seen;
    for (DWORD dpi : {96u, 144u, 192u}) {
        SCOPED_TRACE(dpi);
        ASSERT_NO_FATAL_FAILURE(SetDpi(dpi));
        DeleteSettingsKey();
        ASSERT_NO_FATAL_FAILURE(Start("-rd"));
        ASSERT_NO_FATAL_FAILURE(ExpectNoOverlaps(program_.dialog));
        Seen s;
        s.window = WindowRect(program_.dialog);
        s.field = CharWidth(Item(program_, IDC_URL));
        s.dialog = CharWidth(Item(program_, IDC_A_START));
        s.fieldLine = LineHeight(Item(program_, IDC_URL));
        s.dialogLine = LineHeight(Item(program_, IDC_A_START));
        seen[dpi] = s;
        printf("%lu dpi: window %s, a character %.1f x %d px in the URL field, %.1f x %d px in "
               "A's start\n",
               (unsigned long)dpi, Describe(s.window).c_str(), s.field, s.fieldLine, s.dialog,
               s.dialogLine);
        EndProgram(&program_);
    }
    for (DWORD dpi : {144u, 192u}) {
        double scale = dpi / 96.0;
        EXPECT_NEAR(scale, seen[dpi].dialog / seen[96].dialog, 0.2 * scale)
            << "the dialog's own font did not follow " << dpi << " dpi";
        EXPECT_NEAR(scale, seen[dpi].field / seen[96].field, 0.12 * scale)
            << "the fixed-pitch font did not follow " << dpi << " dpi";
        EXPECT_NEAR(scale, seen[dpi].fieldLine / double(seen[96].fieldLine), 0.12 * scale)
            << "the fixed-pitch font's height did not follow " << dpi << " dpi";
        // Both fonts keep their proportion, as the labels keep theirs to the fields.
        EXPECT_NEAR(seen[96].field / seen[96].dialog, seen[dpi].field / seen[dpi].dialog,
                    0.2 * seen[96].field / seen[96].dialog);
    }
}

// A move to a monitor of 144 DPI and back: everything grows by half, and
// comes back exactly where it stood.
TEST_F(DpiTest, AChangeOfDpiScalesTheDialogAndComesBackWithoutDrift) {
    ASSERT_NO_FATAL_FAILURE(SetDpi(96));
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    HWND url = Item(program_, IDC_URL);
    double before = CharWidth(url);
    RECT window = WindowRect(program_.dialog);
    std::vector<Placed> placed = Children(program_.dialog);

    RECT larger = {window.left, window.top, window.left + MulDiv(window.right - window.left, 3, 2),
                   window.top + MulDiv(window.bottom - window.top, 3, 2)};
    ASSERT_TRUE(SendDpiChanged(144, larger));
    EXPECT_TRUE(WindowRect(program_.dialog) == larger) << Describe(WindowRect(program_.dialog));
    EXPECT_NEAR(1.5, CharWidth(url) / before, 0.18) << "the fixed-pitch font was not made anew";
    RECT urlBefore = placed[0].rect;
    for (const Placed& p : placed)
        if (p.id == IDC_URL)
            urlBefore = p.rect;
    RECT urlNow = ControlRect(program_.dialog, IDC_URL);
    EXPECT_NEAR(1.5, (urlNow.bottom - urlNow.top) / double(urlBefore.bottom - urlBefore.top), 0.15)
        << Describe(urlNow);
    ASSERT_NO_FATAL_FAILURE(ExpectNoOverlaps(program_.dialog));
    RECT line = ControlRect(program_.dialog, IDC_JOB_STATUS);
    RECT bar = ControlRect(program_.dialog, IDC_STATUS);
    EXPECT_EQ(bar.top, line.bottom) << "the job's line left the status bar";
    // A sizing drag stops at the least size for 144 DPI: half as large again.
    SIZE least = LeastSize();
    LONG width = window.right - window.left, height = window.bottom - window.top;
    EXPECT_NEAR(1.5 * width, least.cx, 0.03 * width) << least.cx << " x " << least.cy;
    EXPECT_NEAR(1.5 * height, least.cy, 0.06 * height) << least.cx << " x " << least.cy;

    ASSERT_TRUE(SendDpiChanged(96, window));
    EXPECT_TRUE(WindowRect(program_.dialog) == window);
    EXPECT_EQ(before, CharWidth(url));
    least = LeastSize();
    EXPECT_EQ(width, least.cx);
    EXPECT_EQ(height, least.cy);
    for (const Placed& p : placed)
        EXPECT_TRUE(ControlRect(program_.dialog, p.id) == p.rect)
            << "control " << p.id << " at " << Describe(ControlRect(program_.dialog, p.id))
            << ", before at " << Describe(p.rect);
}

} // namespace
} // namespace e2e
