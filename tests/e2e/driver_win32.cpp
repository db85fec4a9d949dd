// Win32 side of the end-to-end driver: processes, windows, registry and files.
#include "e2e/driver_win32.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "resources/resource.h"
#include "text/wide_win32.h"

namespace e2e {

namespace {

// Full path of the program under test, in Windows form; set by SetProgramPath and read by
// StartProgram to build its command line.
std::string g_programPath;

// SMTO_ABORTIFHUNG gives up at once on a window the system already counts as hung; SMTO_BLOCK
// keeps this thread from handling other sent messages while it waits.
const UINT kSendFlags = SMTO_ABORTIFHUNG | SMTO_BLOCK;

// Sends through SendMessageTimeoutA and returns false on timeout or a hung target, so a stuck
// program cannot block a test; *result is written only when the send succeeds.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result = nullptr) {
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, kSendFlags, kSendTimeoutMs, &r))
        return false;
    if (result)
        *result = r;
    return true;
}

// The Unicode twin of Send: a wide send makes the system marshal text messages such as WM_GETTEXT
// as UTF-16 across processes.
bool SendWide(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
              DWORD_PTR* result = nullptr) {
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, kSendFlags, kSendTimeoutMs, &r))
        return false;
    if (result)
        *result = r;
    return true;
}

// Filter and answer for MatchWindow; found stays null until a window passes every test.
struct WindowSearch {
    DWORD processId;
    const char* className;
    const char* caption;
    HWND found;
};

// EnumWindows callback: skips windows of other processes and invisible ones, then needs an exact,
// case-sensitive match of class and caption; returning FALSE stops the enumeration at the first
// match.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->processId || !IsWindowVisible(window))
        return TRUE;
    // One 256-char buffer serves for the class name and then the caption; longer captions are cut
    // off and so cannot match.
    char text[256];
    if (GetClassNameA(window, text, sizeof text) == 0 || strcmp(text, search->className) != 0)
        return TRUE;
    // GetWindowText reads another process's caption without sending it a message.
    GetWindowTextA(window, text, sizeof text);
    if (strcmp(text, search->caption) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

// Appends "class#id " for each child, with "(hidden)" after the id when invisible, e.g.
// "Button#1001 Edit#1002(hidden) "; EnumChildWindows also reaches grandchildren.
BOOL CALLBACK AddChildDescription(HWND child, LPARAM param) {
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    char entry[96];
    snprintf(entry, sizeof entry, "%s#%d%s ", name, GetDlgCtrlID(child),
             IsWindowVisible(child) ? "" : "(hidden)");
    *reinterpret_cast<std::string*>(param) += entry;
    return TRUE;
}

struct ClassSearch {
    const char* className;
    HWND found;
};

// Unlike MatchWindow, the class comparison here ignores case; the first match in enumeration order
// wins.
BOOL CALLBACK MatchClass(HWND child, LPARAM param) {
    ClassSearch* search = reinterpret_cast<ClassSearch*>(param);
    char name[64];
    if (GetClassNameA(child, name, sizeof name) && lstrcmpiA(name, search->className) == 0) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

// Strips trailing spaces, tabs and line ends, e.g. the "\r\n" that FormatMessage puts after system
// messages.
std::string TrimRight(std::string s) {
    while (!s.empty() && strchr(" \t\r\n", s.back()))
        s.pop_back();
    return s;
}

} // namespace

// "/home/t/app.exe" becomes "Z:\home\t/app.exe" and then "Z:\home\t\app.exe"; a path that already
// has a drive letter only has its slashes turned into backslashes.
void SetProgramPath(const char* path) {
    std::string p = path;
    if (!p.empty() && p[0] == '/')
        p = "Z:" + p; // Wine maps the Unix root to drive Z:
    std::replace(p.begin(), p.end(), '/', '\\');
    g_programPath = p;
}

const std::string& ProgramPath() {
    return g_programPath;
}

// Polls condition every 20 ms. After the deadline it checks once more, so a condition that became
// true during the last sleep still counts; unsigned tick subtraction keeps working when
// GetTickCount wraps.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD started = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - started >= timeoutMs)
            return condition();
        Sleep(20); // polling interval, not a wait for the program
    }
}

// The path is quoted so spaces in it survive; tail is appended unquoted, so the caller formats its
// own arguments.
bool StartProgram(const std::string& tail, Program* program, std::string* error) {
    std::string line = "\"" + g_programPath + "\"";
    if (!tail.empty())
        line += " " + tail;
    // CreateProcessA may write into its command line, so it gets a writable, zero-terminated copy
    // rather than line.c_str().
    std::vector<char> mutableLine(line.begin(), line.end());
    mutableLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &program->process)) {
        *error = "cannot start " + line + ": " + SystemMessage(GetLastError());
        return false;
    }
    DWORD pid = program->process.dwProcessId;
    // Waits for a visible top-level dialog (class "#32770") with the expected caption, but stops
    // early if the process dies, so a crash does not use up the whole start timeout.
    bool found = WaitUntil(
        [&] {
            program->dialog = FindProcessWindow(pid, "#32770", "Quorvel");
            return program->dialog != nullptr || HasExited(*program);
        },
        kStartTimeoutMs);
    // On both failures program->process stays filled in, so EndProgram can still end and close the
    // process.
    if (!found || !program->dialog) {
        *error = HasExited(*program) ? "the program ended before its dialog appeared"
                                     : "no dialog \"Quorvel\" appeared";
        return false;
    }
    return true;
}

// A Program with no process handle counts as not exited; the zero wait only samples the state.
bool HasExited(const Program& program) {
    return program.process.hProcess &&
           WaitForSingleObject(program.process.hProcess, 0) == WAIT_OBJECT_0;
}

bool WaitForExit(const Program& program, DWORD timeoutMs) {
    return program.process.hProcess &&
           WaitForSingleObject(program.process.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

// Kills a still-running program with exit code 1 and waits a bounded time for it, then closes both
// handles; the reset to Program() makes a second call harmless.
void EndProgram(Program* program) {
    if (program->process.hProcess) {
        if (!HasExited(*program)) {
            TerminateProcess(program->process.hProcess, 1);
            WaitForSingleObject(program->process.hProcess, kWaitTimeoutMs);
        }
        CloseHandle(program->process.hProcess);
        CloseHandle(program->process.hThread);
    }
    *program = Program();
}

// Ends every process whose recorded parent is this one, such as programs a test started but did
// not end; the own process ID is skipped explicitly.
void EndChildProcesses() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != self || entry.th32ProcessID == self)
            continue;
        // Only terminate and wait rights are asked for; a child that cannot be opened is left
        // running.
        HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (child) {
            TerminateProcess(child, 1);
            WaitForSingleObject(child, kWaitTimeoutMs);
            CloseHandle(child);
        }
    }
    CloseHandle(snapshot);
}

// The thread snapshot covers the whole system, so it is filtered by owner; an empty list means
// either no threads or a failed snapshot.
std::vector<DWORD> ProcessThreads(DWORD processId) {
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId)
            ids.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return ids;
}

// Returns a handle to the first thread of processId that is not in known, already suspended, or
// null on timeout. The caller owns the handle and has to resume and close it; do-while makes at
// least one pass even with a zero timeout.
HANDLE HoldNewThread(DWORD processId, const std::vector<DWORD>& known, DWORD timeoutMs) {
    DWORD started = GetTickCount();
    do {
        // No pause between looks: the thread is to be caught early in its work.
        for (DWORD id : ProcessThreads(processId)) {
            if (std::find(known.begin(), known.end(), id) != known.end())
                continue;
            HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | SYNCHRONIZE, FALSE, id);
            // SuspendThread returns (DWORD)-1 on failure; such a thread is closed and the search
            // goes on with the next one.
            if (thread && SuspendThread(thread) != static_cast<DWORD>(-1))
                return thread;
            if (thread)
                CloseHandle(thread);
        }
    } while (GetTickCount() - started < timeoutMs);
    return nullptr;
}

// Only top-level windows are searched; null when none matches.
HWND FindProcessWindow(DWORD processId, const char* className, const char* caption) {
    WindowSearch search = {processId, className, caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Only direct children of the dialog are found; a missing id gives null, which the senders below
// treat as a failure.
HWND Item(const Program& program, int id) {
    return GetDlgItem(program.dialog, id);
}

std::string DescribeChildren(HWND window) {
    std::string list;
    EnumChildWindows(window, AddChildDescription, reinterpret_cast<LPARAM>(&list));
    return list;
}

HWND FindDescendant(HWND window, const char* className) {
    ClassSearch search = {className, nullptr};
    EnumChildWindows(window, MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The length is asked for first so the buffer fits, e.g. length 5 gives 6 units with room for the
// zero. The copied count is capped at that length in case the text grew between the two sends.
std::string Text(HWND window) {
    DWORD_PTR length = 0;
    if (!window || !SendWide(window, WM_GETTEXTLENGTH, 0, 0, &length))
        return "<no answer>";
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendWide(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                  &copied))
        return "<no answer>";
    // "<no answer>" is returned for a null window or a send that timed out, so callers can compare
    // against a text without a separate error path.
    return Narrow(buffer.data(), std::min<size_t>(copied, length));
}

// Succeeds only if the send went through and the control reported TRUE for WM_SETTEXT.
bool SetText(HWND window, const std::string& text) {
    std::wstring wide = Widen(text);
    DWORD_PTR ok = 0;
    return window && SendWide(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), &ok) &&
           ok;
}

// Each UTF-16 unit is posted as its own WM_CHAR with a repeat count of 1, so a character outside
// the BMP arrives as two messages, high surrogate first.
bool PostCharsW(HWND window, const std::string& utf8) {
    for (wchar_t unit : Widen(utf8))
        if (!PostMessageW(window, WM_CHAR, unit, 1))
            return false;
    return true;
}

// BST_INDETERMINATE and a failed send both read as unchecked.
bool IsChecked(HWND button) {
    DWORD_PTR state = 0;
    return Send(button, BM_GETCHECK, 0, 0, &state) && state == BST_CHECKED;
}

bool SetChecked(HWND button, bool checked) {
    return button && Send(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Sends the dialog the same WM_COMMAND a button's click notification would, with the button's
// handle in lParam; returns after the dialog's handler has run.
bool SendCommand(HWND dialog, int id) {
    return Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The posted form returns at once, for commands whose handling may open a modal window and so
// would hold a send.
bool PostCommand(HWND dialog, int id) {
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(dialog, id))) != 0;
}

// BM_CLICK goes to the button itself, so the button sends its own BN_CLICKED to the dialog.
bool Click(HWND dialog, int id) {
    return Send(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool PostClick(HWND dialog, int id) {
    return PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0) != 0;
}

// Focus is moved with a send so it has happened before the key messages are posted.
bool PressKeyIn(HWND dialog, int id, UINT virtualKey) {
    HWND control = GetDlgItem(dialog, id);
    // WM_NEXTDLGCTL moves the focus the dialog's way, default-button state included.
    return control && Send(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE) &&
           PostKey(control, virtualKey);
}

// Posts a left press and release at the centre of the client area, e.g. (100,50) for a 200x100
// client; the window receives no real input, only these messages.
bool PostMouseClick(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    return PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
           PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// lParam holds a repeat count of 1 and the scan code in bits 16-23; the key-up adds bit 30 (key
// was down) and bit 31 (key is being released).
bool PostKey(HWND window, UINT virtualKey) {
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, 0)) << 16;
    return PostMessageA(window, WM_KEYDOWN, virtualKey, 1 | scan) &&
           PostMessageA(window, WM_KEYUP, virtualKey, 1 | scan | 0xC0000000u);
}

// The char goes through unsigned char so bytes above 127 do not become negative wParam values.
bool PostChar(HWND window, char c) {
    return PostMessageA(window, WM_CHAR, static_cast<unsigned char>(c), 1) != 0;
}

std::string StatusText(const Program& program) {
    return Text(Item(program, IDC_STATUS));
}

// WM_SYSCHAR with bit 29 set is what a dialog gets for Alt+letter, so the control whose label has
// that mnemonic is chosen.
bool PostMnemonic(HWND window, char letter) {
    const LPARAM kAltDown = 1 << 29; // the context code: Alt is held
    return PostMessageA(window, WM_SYSCHAR, static_cast<unsigned char>(letter), 1 | kAltDown) != 0;
}

// Reads the keyboard focus of the dialog's GUI thread from outside it; null when the thread is
// unknown or GetGUIThreadInfo fails.
HWND FocusedWindow(const Program& program) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(program.dialog, nullptr);
    return thread && GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// SB_GETRECT writes to a pointer in the status bar's own process, so the RECT is allocated inside
// the program, filled by the send and copied back with ReadProcessMemory. Any failure yields an
// all-zero rectangle; id chooses which status bar.
RECT StatusPartRect(const Program& program, int id, int part) {
    RECT r = {};
    HANDLE process = program.process.hProcess;
    void* remote =
        VirtualAllocEx(process, nullptr, sizeof r, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return r;
    DWORD_PTR ok = 0;
    SIZE_T got = 0;
    // A zero result means the bar has no such part.
    if (!Send(Item(program, id), SB_GETRECT, part, reinterpret_cast<LPARAM>(remote), &ok) || !ok ||
        !ReadProcessMemory(process, remote, &r, sizeof r, &got))
        r = RECT();
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return r;
}

// Part 1 means part 0 of the separate job status bar; any other part number indexes the main
// status bar. The text is read through a buffer inside the program for the same reason as in
// StatusPartRect.
std::string StatusPartText(const Program& program, int part) {
    HWND bar = Item(program, part == 1 ? IDC_JOB_STATUS : IDC_STATUS);
    if (part == 1)
        part = 0;
    DWORD_PTR packed = 0;
    if (!SendWide(bar, SB_GETTEXTLENGTHW, part, 0, &packed))
        return "<no answer>";
    // SB_GETTEXTLENGTHW packs the length into the low word (the high word carries the drawing
    // type); one extra unit holds the zero.
    std::vector<wchar_t> local(LOWORD(packed) + 1, L'\0');
    HANDLE process = program.process.hProcess;
    SIZE_T bytes = local.size() * sizeof(wchar_t);
    void* remote =
        VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return "<no buffer in the program>";
    std::string text = "<no answer>";
    SIZE_T got = 0;
    if (SendWide(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(remote)) &&
        ReadProcessMemory(process, remote, local.data(), bytes, &got)) {
        // The last unit is forced to zero so Narrow stops inside the buffer even if the text grew
        // between the two sends.
        local.back() = L'\0';
        text = Narrow(local.data());
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return text;
}

// Returns the right edge of each part of the main status bar as SB_GETPARTS reports it, or an
// empty list when the remote buffer cannot be had or the send fails.
std::vector<int> StatusParts(const Program& program) {
    HWND bar = Item(program, IDC_STATUS);
    const int kMaxParts = 256; // the most a status bar holds
    std::vector<int> edges(kMaxParts, 0);
    HANDLE process = program.process.hProcess;
    SIZE_T bytes = edges.size() * sizeof(int);
    void* remote =
        VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return {};
    DWORD_PTR count = 0;
    SIZE_T got = 0;
    // SB_GETPARTS returns the number of parts; the whole remote array is read back and then cut to
    // that count.
    if (!Send(bar, SB_GETPARTS, kMaxParts, reinterpret_cast<LPARAM>(remote), &count) ||
        !ReadProcessMemory(process, remote, edges.data(), bytes, &got))
        count = 0;
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    edges.resize(std::min<DWORD_PTR>(count, kMaxParts));
    return edges;
}

// Null when the main status bar has no progress bar among its descendants.
HWND StatusProgressBar(const Program& program) {
    return FindDescendant(Item(program, IDC_STATUS), PROGRESS_CLASSA);
}

// -1 stands for no bar or no answer, which no real position uses here.
int ProgressPos(HWND bar) {
    DWORD_PTR pos = 0;
    return bar && Send(bar, PBM_GETPOS, 0, 0, &pos) ? static_cast<int>(pos) : -1;
}

// Times a WM_NULL round trip, i.e. how long the window's thread takes to get back to its message
// loop; *ms is set even when the send timed out or failed.
bool RoundTrip(HWND window, double* ms, UINT timeoutMs) {
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    DWORD_PTR r = 0;
    bool answered = SendMessageTimeoutA(window, WM_NULL, 0, 0, kSendFlags, timeoutMs, &r) != 0;
    QueryPerformanceCounter(&after);
    *ms = 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
          static_cast<double>(frequency.QuadPart);
    return answered;
}

// Formats a digit string the way the user's locale does, e.g. "1234567" as "1,234,567" with the
// defaults.
std::string SystemNumber(const std::string& digits) {
    // Whole numbers with the locale's separators and grouping ("3;0" is
    // NUMBERFMT's 3, "3;2;0" its 32).
    char decimal[8] = ".", thousand[8] = ",", grouping[16] = "3;0";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof decimal);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, sizeof thousand);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, grouping, sizeof grouping);
    std::string groups;
    // Keeps only the digits of LOCALE_SGROUPING and turns them into NUMBERFMT's form: "3;0" gives
    // "30" then "3"; "3;2;0" gives "32"; a lone "3" (group once, no repeat) gives "30"; "0" gives
    // "00", i.e. 0, no grouping.
    for (const char* p = grouping; *p; p++)
        if (*p >= '0' && *p <= '9')
            groups += *p;
    if (groups.size() > 1 && groups.back() == '0')
        groups.pop_back();
    else
        groups += '0';
    NUMBERFMTA format = {};
    format.LeadingZero = 1; // else zero itself comes out empty
    format.Grouping = static_cast<UINT>(atoi(groups.c_str()));
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousand;
    // NumDigits stays 0 from the zero initialisation, so no decimal places are shown;
    // NegativeOrder 1 puts a plain minus sign in front.
    format.NegativeOrder = 1;
    char out[128];
    if (!GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits.c_str(), &format, out, sizeof out))
        return "<GetNumberFormatA failed>";
    return out;
}

// Returns the shell's rendering of a byte count in the user's locale, for comparison with what the
// program displays.
std::string SystemSize(unsigned long long bytes) {
    char out[64];
    if (!StrFormatByteSize64A(static_cast<LONGLONG>(bytes), out, sizeof out))
        return "<StrFormatByteSize64A failed>";
    return out;
}

// *last keeps the final text read, so a failing test can report what the status said instead.
bool WaitForStatus(const Program& program, const std::string& expected, std::string* last) {
    return WaitUntil([&] {
        *last = StatusText(program);
        return *last == expected;
    });
}

// Returns the status text after a run, or a text in angle brackets when Start did not answer or
// the run did not end in time.
std::string RunOnce(const Program& program) {
    // BM_CLICK returns once the dialog has handled the click, which starts the
    // run and makes Start read "Stop"; the completion notice makes it "Start".
    if (!Click(program.dialog, IDC_START))
        return "<Start did not answer>";
    if (!WaitForRunEnd(program))
        return "<run did not end: " + StatusText(program) + ">";
    return StatusText(program);
}

// Going by the Start button's caption: it reads TEXT_STOP_BUTTON while a run is going on.
bool IsRunning(const Program& program) {
    return Text(Item(program, IDC_START)) == TEXT_STOP_BUTTON;
}

// A run counts as ended once the button shows TEXT_START_BUTTON again.
bool WaitForRunEnd(const Program& program, DWORD timeoutMs) {
    return WaitUntil([&] { return Text(Item(program, IDC_START)) == TEXT_START_BUTTON; },
                     timeoutMs);
}

// Walks the top-level windows looking for a visible dialog-class window owned by the program's
// dialog, as a message box opened by it is; returns null after timeoutMs.
HWND WaitForQuestion(const Program& program, DWORD timeoutMs) {
    HWND box = nullptr;
    WaitUntil(
        [&] {
            for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w && !box;
                 w = GetWindow(w, GW_HWNDNEXT)) {
                // Sixteen chars are enough for "#32770"; longer class names are cut and cannot
                // match anyway.
                char name[16] = "";
                GetClassNameA(w, name, sizeof name);
                if (GetWindow(w, GW_OWNER) == program.dialog && IsWindowVisible(w) &&
                    strcmp(name, "#32770") == 0)
                    box = w;
            }
            return box != nullptr;
        },
        timeoutMs);
    return box;
}

// Starts a run that first asks a question, clicks Yes on it and returns the status after the run,
// or a text in angle brackets naming the step that failed.
std::string RunAnsweringYes(const Program& program) {
    // Posted: the question holds the click's handling until it is answered.
    if (!PostClick(program.dialog, IDC_START))
        return "<Start did not answer>";
    HWND box = WaitForQuestion(program);
    if (!box)
        return "<no question>";
    // Yes is posted as well; the box counts as answered only once its window is destroyed.
    if (!PostClick(box, IDYES) || !WaitUntil([&] { return !IsWindow(box); }))
        return "<the question stays>";
    // The run starts once the box is gone and the dialog has handled the click.
    DWORD_PTR r = 0;
    // WM_NULL is answered only when the dialog's thread is back in its message loop, i.e. after
    // the posted click handler has returned; its result is not checked, since WaitForRunEnd
    // follows anyway.
    SendMessageTimeoutA(program.dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &r);
    if (!WaitForRunEnd(program))
        return "<run did not end: " + StatusText(program) + ">";
    return StatusText(program);
}

// Icon statics have no text, so taking the longest static text picks the message even when a box
// has several statics.
std::string QuestionText(HWND box) {
    // The message's static control: the longest text among the box's statics.
    std::string longest;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[16] = "";
        GetClassNameA(c, name, sizeof name);
        if (strcmp(name, "Static") != 0)
            continue;
        wchar_t text[2048] = L"";
        DWORD_PTR length = 0;
        // WM_GETTEXT is given the full 2048 units and wcsnlen bounds the read, so an answer
        // without a zero stays inside the buffer.
        if (SendMessageTimeoutW(c, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text),
                                SMTO_ABORTIFHUNG, kSendTimeoutMs, &length)) {
            std::string t = Narrow(text, wcsnlen(text, 2048));
            if (t.size() > longest.size())
                longest = t;
        }
    }
    return longest;
}

// Screen coordinates; a window that cannot be queried gives an all-zero rectangle.
RECT WindowRect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

// Converts the control's screen rectangle to the dialog's client coordinates; the RECT is read as
// two POINTs, top-left and bottom-right.
RECT ControlRect(HWND dialog, int id) {
    RECT r = WindowRect(GetDlgItem(dialog, id));
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Moves and sizes without touching Z order or activation; success only means the request was
// queued.
bool MoveTo(HWND window, int x, int y, int width, int height) {
    // Asynchronous, so that a hung program cannot hold the caller.
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS) != 0;
}

// Field by field; RECT has no comparison of its own.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// E.g. "(10,20)-(110,70) 100x50": both corners, then width and height.
std::string Describe(const RECT& r) {
    char text[96];
    snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld) %ldx%ld", (long)r.left, (long)r.top,
             (long)r.right, (long)r.bottom, (long)(r.right - r.left), (long)(r.bottom - r.top));
    return text;
}

// Fills the form's text fields and the three use/start/end rows; && stops at the first control
// that fails, leaving later fields as they were.
bool FillForm(const Program& program, const Form& form) {
    static const int kUse[3] = {IDC_USE_A, IDC_USE_B, IDC_USE_C};
    static const int kStart[3] = {IDC_A_START, IDC_B_START, IDC_C_START};
    static const int kEnd[3] = {IDC_A_END, IDC_B_END, IDC_C_END};
    bool ok = SetText(Item(program, IDC_URL), form.url) &&
              SetText(Item(program, IDC_DOWNLOAD_TO), form.destination) &&
              SetText(Item(program, IDC_OUTPUT_FILE), form.output);
    for (int v = 0; v < 3; v++)
        ok = ok && SetChecked(Item(program, kUse[v]), form.use[v]) &&
             SetText(Item(program, kStart[v]), form.start[v]) &&
             SetText(Item(program, kEnd[v]), form.end[v]);
    return ok;
}

// Registry.

const char kSettingsKey[] = "Software\\Veskaran Freeware\\Quorvel";

namespace {

// The three tables map a registry value name to a StoredSettings member, so Describe,
// WriteSettingsKey and ReadSettingsKey all go over the same 16 values in the same order.
struct DwordValue {
    const char* name;
    DWORD StoredSettings::*field;
};
struct LongValue {
    const char* name;
    LONG StoredSettings::*field;
};
struct TextValue {
    const char* name;
    std::string StoredSettings::*field;
};

const LongValue kLongValues[] = {{"posx", &StoredSettings::posx},
                                 {"posy", &StoredSettings::posy},
                                 {"width", &StoredSettings::width},
                                 {"height", &StoredSettings::height}};
const DwordValue kDwordValues[] = {{"version", &StoredSettings::version},
                                   {"flags", &StoredSettings::flags},
                                   {"Format", &StoredSettings::Format}};
const TextValue kTextValues[] = {{"Astart", &StoredSettings::Astart},
                                 {"Aend", &StoredSettings::Aend},
                                 {"Bstart", &StoredSettings::Bstart},
                                 {"Bend", &StoredSettings::Bend},
                                 {"Cstart", &StoredSettings::Cstart},
                                 {"Cend", &StoredSettings::Cend},
                                 {"URL", &StoredSettings::URL},
                                 {"DownloadDestination", &StoredSettings::DownloadDestination},
                                 {"Filename", &StoredSettings::Filename}};

// Requires type REG_DWORD and exactly 4 bytes; a longer value fails with ERROR_MORE_DATA, and any
// failure adds one note to *problem and returns false.
bool ReadDword(HKEY key, const char* name, DWORD* value, std::string* problem) {
    DWORD type = 0, size = sizeof *value;
    LONG r = RegQueryValueExW(key, Widen(name).c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(value), &size);
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != 4) {
        *problem += std::string(" ") + name + " is not a 4-byte REG_DWORD;";
        return false;
    }
    return true;
}

} // namespace

// Equality is equality of the Describe texts, so exactly the 16 tabled fields are compared, and
// members outside the tables are ignored.
bool operator==(const StoredSettings& a, const StoredSettings& b) {
    return Describe(a) == Describe(b);
}

// Gives "name=value " for every field, texts in single quotes, e.g. "posx=10 ... URL='x' ".
std::string Describe(const StoredSettings& s) {
    std::string d;
    char number[32];
    for (const auto& v : kLongValues) {
        snprintf(number, sizeof number, "%ld", (long)(s.*v.field));
        d += std::string(v.name) + "=" + number + " ";
    }
    for (const auto& v : kDwordValues) {
        snprintf(number, sizeof number, "%lu", (unsigned long)(s.*v.field));
        d += std::string(v.name) + "=" + number + " ";
    }
    for (const auto& v : kTextValues)
        d += std::string(v.name) + "='" + s.*v.field + "' ";
    return d;
}

// The key counts as existing only if it can be opened for reading.
bool SettingsKeyExists() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(kSettingsKey).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The result is ignored: a key that is already missing is the state wanted, and a key with subkeys
// cannot be deleted this way.
void DeleteSettingsKey() {
    RegDeleteKeyW(HKEY_CURRENT_USER, Widen(kSettingsKey).c_str());
}

// Deleting first leaves exactly the tabled values in the key. Signed fields are stored as their
// 32-bit pattern, e.g. -1 as 0xFFFFFFFF, which ReadSettingsKey casts back to -1.
void WriteSettingsKey(const StoredSettings& s) {
    DeleteSettingsKey();
    for (const auto& v : kLongValues) {
        DWORD d = static_cast<DWORD>(s.*v.field);
        WriteSettingsValue(v.name, REG_DWORD, std::string(reinterpret_cast<const char*>(&d), 4));
    }
    for (const auto& v : kDwordValues)
        WriteSettingsValue(v.name, REG_DWORD,
                           std::string(reinterpret_cast<const char*>(&(s.*v.field)), 4));
    // Texts are stored as UTF-16 with exactly one terminating zero, (n+1)*2 bytes, the form
    // ReadSettingsKey checks for.
    for (const auto& v : kTextValues) {
        std::wstring text = Widen(s.*v.field);
        WriteSettingsValue(v.name, REG_SZ,
                           std::string(reinterpret_cast<const char*>(text.c_str()),
                                       (text.size() + 1) * sizeof(wchar_t)));
    }
}

// Asks for the size first, then reads into a buffer one byte larger; *data gets exactly the stored
// bytes, so an empty value gives an empty string. A value that grew between the two queries fails.
bool ReadSettingsValue(const std::string& name, DWORD* type, std::string* data) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(kSettingsKey).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG r = RegQueryValueExW(key, Widen(name).c_str(), nullptr, type, nullptr, &size);
    std::vector<BYTE> bytes(size + 1);
    if (r == ERROR_SUCCESS)
        r = RegQueryValueExW(key, Widen(name).c_str(), nullptr, type, bytes.data(), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return false;
    data->assign(reinterpret_cast<const char*>(bytes.data()), size);
    return true;
}

// Creates the key if it is missing; data is written as raw bytes, so the caller supplies any
// terminator itself.
bool WriteSettingsValue(const std::string& name, DWORD type, const std::string& data) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(kSettingsKey).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG r =
        RegSetValueExW(key, Widen(name).c_str(), 0, type,
                       reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// False when the key or the value is missing.
bool DeleteSettingsValue(const std::string& name) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(kSettingsKey).c_str(), 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return false;
    LONG r = RegDeleteValueW(key, Widen(name).c_str());
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// Reads into *s and returns true only if nothing was noted; each bad value adds one note to
// *problem and leaves its field as it was.
bool ReadSettingsKey(StoredSettings* s, std::string* problem) {
    problem->clear();
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(kSettingsKey).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        *problem = "the key does not exist";
        return false;
    }
    // 4 + 3 + 9 tabled values make 16; any other count is noted, but the tabled values are still
    // read.
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                     nullptr, nullptr, nullptr);
    if (count != 16)
        *problem += " the key holds " + std::to_string(count) + " values, not 16;";
    for (const auto& v : kLongValues) {
        DWORD d = 0;
        if (ReadDword(key, v.name, &d, problem))
            s->*v.field = static_cast<LONG>(d);
    }
    for (const auto& v : kDwordValues)
        ReadDword(key, v.name, &(s->*v.field), problem);
    for (const auto& v : kTextValues) {
        // A text of 1024 or more units does not fit, fails with ERROR_MORE_DATA and is noted as a
        // problem.
        wchar_t data[1024];
        DWORD type = 0, size = sizeof data;
        LONG r = RegQueryValueExW(key, Widen(v.name).c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(data), &size);
        // REG_SZ data are the text and exactly one terminating zero.
        const size_t units = size / sizeof(wchar_t);
        // E.g. "ab" stored as 6 bytes gives 3 units with data[2] zero and wcslen 2, which passes;
        // an embedded zero makes wcslen too short and fails. The last unit is checked before
        // wcslen runs, so wcslen always stops inside the buffer.
        if (r != ERROR_SUCCESS || type != REG_SZ || size % sizeof(wchar_t) != 0 || units == 0 ||
            data[units - 1] != L'\0' || wcslen(data) + 1 != units) {
            *problem += std::string(" ") + v.name + " is not a terminated REG_SZ;";
            continue;
        }
        s->*v.field = Narrow(data);
    }
    RegCloseKey(key);
    return problem->empty();
}

// Holds and lockers.

namespace {

// A file beside the test program.
std::string BesideTestProgram(const char* name) {
    // GetModuleFileNameA returns the full buffer size when it had to cut the path; that case keeps
    // nothing, and the name then stands alone, relative to the current folder.
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n < sizeof path ? n : 0);
    size_t slash = p.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + name;
}

// Puts the purpose and the program's process ID into the name, so each program under test gets its
// own pair of events.
std::string EventName(const char* what, DWORD processId) {
    return std::string("quorvel-e2e-") + what + "-" + std::to_string(processId);
}

} // namespace

// Loads the hook DLL from beside the test program, looks up the procedure for the chosen point and
// hooks only the dialog's thread with WH_CALLWNDPROC; the two named events are created before the
// hook is set.
bool InstallHold(const Program& program, HoldPoint point, Hold* hold, std::string* error) {
    std::string dll = BesideTestProgram("qvpause.dll");
    HMODULE module = LoadLibraryA(dll.c_str());
    const char* name = point == HoldPoint::Hide ? "HoldAtHide" : "HoldAtUrlRead";
    // Through void*: FARPROC and HOOKPROC differ in their parameters.
    HOOKPROC proc =
        module ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
    if (!proc) {
        *error = "no " + std::string(name) + " in " + dll;
        return false;
    }
    DWORD pid = program.process.dwProcessId;
    // Auto-reset: each hold is reported once; manual-reset: one "go" for all.
    hold->held = CreateEventA(nullptr, FALSE, FALSE, EventName("held", pid).c_str());
    hold->go = CreateEventA(nullptr, TRUE, FALSE, EventName("go", pid).c_str());
    DWORD thread = GetWindowThreadProcessId(program.dialog, nullptr);
    hold->hook = SetWindowsHookExA(WH_CALLWNDPROC, proc, module, thread);
    // Whichever step failed, RemoveHold closes what was made and resets *hold; GetLastError
    // reflects the last failing call.
    if (!hold->held || !hold->go || !hold->hook) {
        *error = "cannot hook the dialog's thread: " + SystemMessage(GetLastError());
        RemoveHold(hold);
        return false;
    }
    return true;
}

// True once a hold was reported; the auto-reset event then counts as consumed, so the next call
// waits for the next hold.
bool WaitHeld(const Hold& hold, DWORD timeoutMs) {
    return hold.held && WaitForSingleObject(hold.held, timeoutMs) == WAIT_OBJECT_0;
}

// The manual-reset event stays set, so every hold that comes after this passes at once.
void LetGo(const Hold& hold) {
    if (hold.go)
        SetEvent(hold.go);
}

// Go is set before unhooking, so nothing waiting on it stays blocked while the handles are closed;
// the reset to Hold() makes a second call harmless.
void RemoveHold(Hold* hold) {
    LetGo(*hold);
    if (hold->hook)
        UnhookWindowsHookEx(hold->hook);
    if (hold->held)
        CloseHandle(hold->held);
    if (hold->go)
        CloseHandle(hold->go);
    *hold = Hold();
}

// Each path is quoted so it reaches the locker as one argument. On success *locker holds the
// running process and its handles for EndLocker.
bool StartLocker(const std::vector<std::string>& paths, PROCESS_INFORMATION* locker,
                 std::string* error) {
    std::string line = "\"" + BesideTestProgram("qvlock.exe") + "\"";
    for (const std::string& p : paths)
        line += " \"" + p + "\"";
    std::vector<char> mutableLine(line.begin(), line.end());
    mutableLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    *locker = PROCESS_INFORMATION();
    if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, locker)) {
        *error = "cannot start " + line + ": " + SystemMessage(GetLastError());
        return false;
    }
    // Locked once no one else can open the files even for reading.
    bool locked = WaitUntil([&] {
        if (WaitForSingleObject(locker->hProcess, 0) == WAIT_OBJECT_0)
            return true;
        for (const std::string& p : paths) {
            // Full sharing is asked for, so the open can fail only when another process holds a
            // handle that shares nothing.
            HANDLE h = CreateFileA(p.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
                return false;
            }
        }
        return true;
    });
    if (!locked || WaitForSingleObject(locker->hProcess, 0) == WAIT_OBJECT_0) {
        *error = "qvlock did not hold the files open";
        EndLocker(locker);
        return false;
    }
    return true;
}

// Exit code 0; resetting *locker makes a second call harmless.
void EndLocker(PROCESS_INFORMATION* locker) {
    if (locker->hProcess) {
        TerminateProcess(locker->hProcess, 0);
        WaitForSingleObject(locker->hProcess, kWaitTimeoutMs);
        CloseHandle(locker->hProcess);
        CloseHandle(locker->hThread);
    }
    *locker = PROCESS_INFORMATION();
}

// Files.

std::string FreshFolder(const std::string& name) {
    // The result of GetTempPathA is not checked; CreateDirectoryA fails harmlessly when the base
    // folder already exists.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string base = std::string(temp) + "quorvel-e2e";
    CreateDirectoryA(base.c_str(), nullptr);
    return FreshFolderIn(base, name);
}

namespace {

// Clears attributes such as read-only first, since DeleteFileA refuses read-only files, then
// empties and removes each subfolder depth first; the folder itself stays.
void EmptyFolder(const std::string& folder) {
    for (const std::string& file : FolderFiles(folder)) {
        std::string path = folder + "\\" + file;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
    for (const std::string& sub : FolderFolders(folder)) {
        std::string path = folder + "\\" + sub;
        EmptyFolder(path);
        RemoveDirectoryA(path.c_str());
    }
}

} // namespace

// The path is returned even when it could not be created; the caller finds out on first use.
std::string FreshFolderIn(const std::string& parent, const std::string& name) {
    std::string folder = parent + "\\" + name;
    CreateDirectoryW(Widen(folder).c_str(), nullptr);
    EmptyFolder(folder);
    return folder;
}

// Reads in 64 KiB chunks until ReadFile reports 0 bytes, which marks the end of the file; on
// failure *bytes may hold what was read before the error.
bool ReadBytes(const std::string& path, std::string* bytes) {
    bytes->clear();
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0)
        bytes->append(buffer, got);
    CloseHandle(file);
    return ok;
}

// CREATE_ALWAYS truncates an existing file; a short write or a failing close both count as
// failure.
bool WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr) &&
              written == bytes.size();
    return CloseHandle(file) && ok;
}

// Folders count as existing too.
bool FileExists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names of a folder's files, or of its folders, sorted.
static std::vector<std::string> FolderEntries(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Widen(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = Narrow(found.cFileName);
        bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder == folders && name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FolderFiles(const std::string& folder) {
    return FolderEntries(folder, false);
}

std::vector<std::string> FolderFolders(const std::string& folder) {
    return FolderEntries(folder, true);
}

// Empty text for an unknown code; the trailing line end is trimmed off.
std::string SystemMessage(DWORD error) {
    wchar_t text[256] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                   LANG_USER_DEFAULT, text, sizeof text / sizeof text[0], nullptr);
    return TrimRight(Narrow(text));
}

// --- Text of any script -----------------------------------------------------

bool FreshFolderWide(const std::string& path) {
    // Only files directly in the folder are deleted and subfolders stay; false if the folder
    // cannot be made or any file cannot be deleted, though deleting continues past such a file.
    if (!CreateDirectoryW(Widen(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    bool ok = true;
    for (const std::string& name : FolderFiles(path)) {
        std::wstring file = Widen(path + "\\" + name);
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        ok = DeleteFileW(file.c_str()) && ok;
    }
    return ok;
}

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::wstring QuotedArgument(const std::wstring& arg) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            backslashes++;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

} // namespace

// Runs a console program without a window and waits up to timeoutMs; returns whether it ended
// within that time. Each argument is quoted so the C runtime parses it back as one argument.
bool RunConsoleProgram(const std::string& program, const std::vector<std::string>& args,
                       DWORD* exitCode, DWORD timeoutMs) {
    std::wstring line = QuotedArgument(Widen(program));
    for (const std::string& arg : args)
        line += L" " + QuotedArgument(Widen(arg));
    std::vector<wchar_t> mutableLine(line.begin(), line.end());
    mutableLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        return false;
    bool ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
    // A program still running at the deadline is terminated with exit code 1.
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

} // namespace e2e
