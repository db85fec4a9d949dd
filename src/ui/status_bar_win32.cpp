// The status bar's parts 1 and 2: the job's size, a reason or a warning
// while the fields change, and a run's progress from the counter it publishes,
// read by a timer on this (the user-interface) thread. The worker sends no
// message per entry and takes no lock.
#include "ui/status_bar_win32.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "generate/job.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "ui/app_win32.h"

namespace {

enum { PART_SIZE = 1, PART_BAR = 2, PART_COUNT = 3 };

const UINT_PTR kTimerId = 0x5142; // "QB"
const UINT kTimerMs = 250;        // about four times a second
const int kProgressId = 0x5143;   // the bar's id among the status bar's children
const int kStartEndText = 256;    // start and end texts as the worker reads them

HWND s_dialog;
HWND s_bar;      // the status bar
HWND s_progress; // the progress bar, a child of s_bar
WNDPROC s_barProc;
bool s_running;
bool s_counted;       // the fields as part 1 last told them can run...
U128 s_total;         // ...with this many entries
bool s_showsProgress; // the running job was counted: part 1 counts its entries
bool s_changedInRun;  // a field changed while part 1 counted a run
DWORD s_started;
RunProgress s_progressCounter;

// What the worker recorded before its completion notice.
struct RunRecord {
    bool created;
    uint64_t entries, bytes;
    char path[SETTINGS_LONG_TEXT];
};
RunRecord s_record;

void SystemNumber(const char* digits, char* out, size_t size) {
    char decimal[8] = ".", thousand[8] = ",", grouping[16] = "3;0";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof decimal);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, sizeof thousand);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, grouping, sizeof grouping);
    NUMBERFMTA format = {};
    format.NumDigits = 0;   // whole numbers: the locale's own format would add decimals
    format.LeadingZero = 1; // else zero itself comes out empty
    format.Grouping = GroupingFromLocale(grouping);
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousand;
    format.NegativeOrder = 1;
    if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits, &format, out, (int)size) == 0)
        snprintf(out, size, "%s", digits);
}

void SystemSize(uint64_t bytes, char* out, size_t size) {
    if (!StrFormatByteSize64A((LONGLONG)bytes, out, (UINT)size))
        snprintf(out, size, "%llu bytes", (unsigned long long)bytes);
}

void SystemByteCount(U128 bytes, char* out, size_t size) {
    FormatByteCount(bytes, g_systemFormat, out, size);
}

void SetPart(int part, const char* text) {
    SendMessageA(s_bar, SB_SETTEXTA, part, (LPARAM)text);
}

// The fields as the worker will read them, read here on the dialog's thread.
struct FieldTexts {
    // A byte to spare, so that a template set longer than the run takes is seen.
    char url[SETTINGS_LONG_TEXT + 1];
    char destination[SETTINGS_LONG_TEXT + 1];
    char texts[JOB_VARIABLES][2][kStartEndText];
    DialogFields fields;
};

void ReadFields(FieldTexts* f) {
    GetDlgItemTextA(s_dialog, IDC_URL, f->url, sizeof f->url);
    GetDlgItemTextA(s_dialog, IDC_DOWNLOAD_TO, f->destination, sizeof f->destination);
    f->fields.url = f->url;
    f->fields.destination = f->destination;
    for (int v = 0; v < JOB_VARIABLES; v++) {
        GetDlgItemTextA(s_dialog, g_variableControls[v].startId, f->texts[v][0], kStartEndText);
        GetDlgItemTextA(s_dialog, g_variableControls[v].endId, f->texts[v][1], kStartEndText);
        VariableSwitch& sw = f->fields.variables[v];
        sw.enabled = IsDlgButtonChecked(s_dialog, g_variableControls[v].useId) == BST_CHECKED;
        sw.startText = f->texts[v][0];
        sw.endText = f->texts[v][1];
    }
}

// Part 1 for the fields as they stand, worked out anew at every change of
// them and shown unless show is false; their count is kept for the next run,
// so that Start itself reads no field.
void TellFields(bool show) {
    static FieldTexts f; // large; the dialog's thread only
    ReadFields(&f);
    char text[JOB_STATUS_TEXT_SIZE];
    JobCount count;
    s_counted = false;
    if (!FieldsReason(f.fields, text, sizeof text)) {
        s_counted = CountFields(f.fields, &count);
        if (s_counted)
            s_total = count.entries;
        if (!FieldsWarning(f.fields, text, sizeof text)) {
            if (s_counted)
                FormatJobSize(count.entries, count.bytes, g_systemFormat, text, sizeof text);
            else
                text[0] = '\0';
        }
    }
    if (show)
        SetPart(PART_SIZE, text);
}

void ShowProgress() {
    uint64_t done = s_progressCounter.entries.load(std::memory_order_relaxed);
    char text[JOB_STATUS_TEXT_SIZE];
    FormatRunProgress(done, s_total, GetTickCount() - s_started, g_systemFormat, text, sizeof text);
    SetPart(PART_SIZE, text);
    SendMessageA(s_progress, PBM_SETPOS, ProgressPosition(done, s_total), 0);
}

void CALLBACK ProgressTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (s_running && s_showsProgress)
        ShowProgress();
}

// The width part 0's text takes in the bar's font, with room for the part's
// borders, so that the run's result is read whole whenever the bar allows.
int Part0Need() {
    char text[JOB_STATUS_TEXT_SIZE];
    LRESULT length = SendMessageA(s_bar, SB_GETTEXTLENGTHA, 0, 0);
    if (LOWORD(length) == 0 || LOWORD(length) >= sizeof text)
        return LOWORD(length) == 0 ? 0 : INT_MAX / 2;
    SendMessageA(s_bar, SB_GETTEXTA, 0, (LPARAM)text);
    HDC dc = GetDC(s_bar);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(s_bar, WM_GETFONT, 0, 0));
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
    SelectObject(dc, old);
    ReleaseDC(s_bar, dc);
    const int kBorders = 12;
    return size.cx + kBorders;
}

// Parts follow the bar's width and part 0's text; the progress bar sits
// inside part 2.
void PlaceParts() {
    RECT client;
    GetClientRect(s_bar, &client);
    int edges[PART_COUNT];
    // During a run part 0 says "working..." and part 1 needs the room.
    bool running = s_running && s_showsProgress;
    StatusPartEdges(client.right - client.left, running ? 0 : Part0Need(), running, edges);
    SendMessageA(s_bar, SB_SETPARTS, PART_COUNT, (LPARAM)edges);
    RECT part;
    if (s_progress && SendMessageA(s_bar, SB_GETRECT, PART_BAR, (LPARAM)&part)) {
        InflateRect(&part, -1, -1);
        int width = part.right > part.left ? part.right - part.left : 0;
        MoveWindow(s_progress, part.left, part.top, width, part.bottom - part.top, TRUE);
    }
}

// The status bar is moved by the dialog's layout and its part 0 set by the
// dialog: its own messages are the one place that sees every change of its
// width and of part 0's text.
LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallWindowProcA(s_barProc, bar, message, wParam, lParam);
    bool part0 = message == WM_SETTEXT || (message == SB_SETTEXTA && LOBYTE(LOWORD(wParam)) == 0);
    // During a run part 0 takes no more than half: its text need not be measured.
    if (message == WM_SIZE || (part0 && !s_running))
        PlaceParts();
    return result;
}

} // namespace

const StatusFormat g_systemFormat = {SystemNumber, SystemSize};

void StatusBarAttach(HWND dialog) {
    s_dialog = dialog;
    s_bar = GetDlgItem(dialog, IDC_STATUS);
    s_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0, s_bar,
                                 (HMENU)(INT_PTR)kProgressId, g_instance, NULL);
    SendMessageA(s_progress, PBM_SETRANGE32, 0, PROGRESS_RANGE);
    s_barProc = (WNDPROC)SetWindowLongPtrA(s_bar, GWLP_WNDPROC, (LONG_PTR)BarProc);
    PlaceParts();
    TellFields(true);
}

void StatusBarCommand(WORD id, WORD code) {
    // Only edits send EN_CHANGE; of the buttons, only the three boxes change the job.
    bool box = code == BN_CLICKED && id >= IDC_USE_A && id <= IDC_USE_C;
    if (!s_bar || !(code == EN_CHANGE || box))
        return;
    if (s_running)
        s_changedInRun = true; // part 1 counts the run's entries until it ends
    else
        TellFields(true);
}

void StatusBarRunStarted() {
    s_running = true;
    s_progressCounter.entries.store(0, std::memory_order_relaxed);
    s_progressCounter.bytes.store(0, std::memory_order_relaxed);
    s_record = RunRecord();
    s_changedInRun = false;
    s_showsProgress = s_counted;
    if (s_showsProgress) {
        s_started = GetTickCount();
        SendMessageA(s_progress, PBM_SETPOS, 0, 0);
        PlaceParts(); // part 2 opens for the bar
        ShowWindow(s_progress, SW_SHOWNA);
        ShowProgress();
        SetTimer(s_dialog, kTimerId, kTimerMs, ProgressTimer);
    }
}

DialogOutcome RunDialogJobWithProgress(const Settings& settings,
                                       const VariableSwitch switches[JOB_VARIABLES],
                                       const std::atomic<bool>* cancel, char* resultText) {
    const Settings& job = settings; // the run's own copy, read at its start
    RunControl control = {cancel, &s_progressCounter};
    RunResult result;
    DialogOutcome outcome =
        RunDialogJob(job, switches, &control, resultText, &result, SystemByteCount);
    // Read by the dialog's thread once the completion notice arrives.
    s_record.created = outcome == DIALOG_CREATED;
    s_record.entries = result.entries;
    s_record.bytes = result.bytes;
    snprintf(s_record.path, sizeof s_record.path, "%s", job.Filename);
    return outcome;
}

void StatusBarRunEnded() {
    if (!s_running)
        return;
    s_running = false;
    KillTimer(s_dialog, kTimerId);
    ShowWindow(s_progress, SW_HIDE);
    PlaceParts();
    if (s_record.created) {
        if (s_changedInRun)
            TellFields(false); // the next run's count; part 1 tells what was written
        char text[JOB_STATUS_TEXT_SIZE];
        FormatRunWritten(s_record.entries, s_record.bytes, s_record.path, g_systemFormat, text,
                         sizeof text);
        SetPart(PART_SIZE, text);
    } else {
        TellFields(true);
    }
}
