// The job's line and the progress bar: the job's size, a reason or a warning
// while the fields change, and a run's progress from the counter it publishes,
// read by a timer on this (the user-interface) thread. The worker sends no
// message per entry and takes no lock.
#include "ui/status_bar_win32.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "generate/job.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "text/utf.h"
#include "text/wide_win32.h"
#include "ui/app_win32.h"
#include "ui/control_text_win32.h"
#include "ui/dpi_win32.h"

namespace {

enum { PART_BAR = 1 }; // the status bar's part that holds the progress bar during a run

const UINT_PTR kTimerId = 0x5142; // "QB"
const UINT kTimerMs = 250;        // about four times a second
const int kProgressId = 0x5143;   // the bar's id among the status bar's children
const int kBarLeast = 24;         // the progress bar's least width at 96 DPI

HWND s_dialog;
HWND s_bar;      // the status bar: the run's result, and the progress bar during a run
HWND s_jobLine;  // the job's line above it
HWND s_progress; // the progress bar, a child of s_bar
WNDPROC s_barProc;
bool s_running;
bool s_counted;       // the fields as the job's line last told them can run...
U128 s_total;         // ...with this many entries
bool s_showsProgress; // the running job was counted: the job's line counts its entries
bool s_changedInRun;  // a field changed while the job's line counted a run
char s_warning[JOB_STATUS_TEXT_SIZE];    // the fields' warning as last told; empty for none
char s_runWarning[JOB_STATUS_TEXT_SIZE]; // the running job's, told again after it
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
    // The separators may lie outside the ANSI code page (a no-break space).
    wchar_t decimal[8] = L".", thousand[8] = L",", groupingW[16] = L"3;0";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 8);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, groupingW, 16);
    NUMBERFMTW format = {};
    format.NumDigits = 0;   // whole numbers: the locale's own format would add decimals
    format.LeadingZero = 1; // else zero itself comes out empty
    format.Grouping = GroupingFromLocale(Narrow(groupingW).c_str());
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousand;
    format.NegativeOrder = 1;
    wchar_t grouped[96];
    if (GetNumberFormatW(LOCALE_USER_DEFAULT, 0, Widen(digits).c_str(), &format, grouped, 96) == 0)
        snprintf(out, size, "%s", digits);
    else
        CopyUtf8(Narrow(grouped), out, size);
}

void SystemSize(uint64_t bytes, char* out, size_t size) {
    wchar_t text[64];
    if (!StrFormatByteSizeW((LONGLONG)bytes, text, 64))
        snprintf(out, size, "%llu bytes", (unsigned long long)bytes);
    else
        CopyUtf8(Narrow(text), out, size);
}

void SystemByteCount(U128 bytes, char* out, size_t size) {
    FormatByteCount(bytes, g_systemFormat, out, size);
}

// The job's line: one part, the whole width.
void SetJobLine(const char* text) {
    SendMessageW(s_jobLine, SB_SETTEXTW, 0, (LPARAM)Widen(text).c_str());
}

// A control's whole text, in UTF-8.
std::string FieldText(int id) {
    return ControlText(GetDlgItem(s_dialog, id));
}

// The fields as the worker will read them, read here on the dialog's thread;
// whole, so that a template longer than the run takes is seen.
struct FieldTexts {
    std::string url, destination;
    std::string texts[JOB_VARIABLES][2];
    DialogFields fields;
};

void ReadFields(FieldTexts* f) {
    f->url = FieldText(IDC_URL);
    f->destination = FieldText(IDC_DOWNLOAD_TO);
    f->fields.url = f->url.c_str();
    f->fields.destination = f->destination.c_str();
    f->fields.format = DialogListFormat(g_settings.Format);
    for (int v = 0; v < JOB_VARIABLES; v++) {
        f->texts[v][0] = FieldText(g_variableControls[v].startId);
        f->texts[v][1] = FieldText(g_variableControls[v].endId);
        VariableSwitch& sw = f->fields.variables[v];
        sw.enabled = IsDlgButtonChecked(s_dialog, g_variableControls[v].useId) == BST_CHECKED;
        sw.startText = f->texts[v][0].c_str();
        sw.endText = f->texts[v][1].c_str();
    }
}

// Part 1 for the fields as they stand, worked out anew at every change of
// them and shown unless show is false; their count is kept for the next run,
// so that Start itself reads no field.
FieldTexts s_fields; // as last read; large, so not on the stack

void TellFields(bool show) {
    FieldTexts& f = s_fields;
    ReadFields(&f);
    char text[JOB_STATUS_TEXT_SIZE];
    JobCount count;
    s_counted = false;
    s_warning[0] = '\0';
    if (!FieldsReason(f.fields, text, sizeof text)) {
        s_counted = CountFields(f.fields, &count);
        if (s_counted)
            s_total = count.entries;
        if (FieldsWarning(f.fields, text, sizeof text)) {
            snprintf(s_warning, sizeof s_warning, "%s", text);
        } else {
            if (s_counted)
                FormatJobSize(count.entries, count.bytes, g_systemFormat, text, sizeof text);
            else
                text[0] = '\0';
        }
    }
    if (show)
        SetJobLine(text);
}

void ShowProgress() {
    uint64_t done = s_progressCounter.entries.load(std::memory_order_relaxed);
    char text[JOB_STATUS_TEXT_SIZE];
    FormatRunProgress(done, s_total, GetTickCount() - s_started, g_systemFormat, text, sizeof text);
    SetJobLine(text);
    SendMessageW(s_progress, PBM_SETPOS, ProgressPosition(done, s_total), 0);
}

void CALLBACK ProgressTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (s_running && s_showsProgress)
        ShowProgress();
}

// The status bar holds the run's result alone between runs; during a run
// part 0 says "working..." in half of it and the progress bar fills the rest.
void PlaceParts() {
    RECT client;
    GetClientRect(s_bar, &client);
    int edges[2];
    bool running = s_running && s_showsProgress;
    int count = StatusPartEdges(client.right - client.left, running,
                                ScaleForDpi(kBarLeast, WindowDpi(s_bar)), edges);
    SendMessageW(s_bar, SB_SETPARTS, count, (LPARAM)edges);
    RECT part;
    if (s_progress && running && SendMessageW(s_bar, SB_GETRECT, PART_BAR, (LPARAM)&part)) {
        InflateRect(&part, -1, -1);
        int width = part.right > part.left ? part.right - part.left : 0;
        MoveWindow(s_progress, part.left, part.top, width, part.bottom - part.top, TRUE);
    }
}

// The status bar is moved by the dialog's layout: its own messages are the
// one place that sees every change of its width.
LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallWindowProcW(s_barProc, bar, message, wParam, lParam);
    if (message == WM_SIZE)
        PlaceParts();
    return result;
}

} // namespace

const StatusFormat g_systemFormat = {SystemNumber, SystemSize};

bool StatusBarQuestion(std::string* question) {
    // One reading of the fields for the job's line, the question and the
    // warning kept through the run.
    TellFields(true);
    return FieldsQuestion(s_fields.fields, question);
}

void StatusBarAttach(HWND dialog) {
    s_dialog = dialog;
    s_bar = GetDlgItem(dialog, IDC_STATUS);
    s_jobLine = GetDlgItem(dialog, IDC_JOB_STATUS);
    int whole = -1;
    SendMessageW(s_jobLine, SB_SETPARTS, 1, (LPARAM)&whole);
    s_progress = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0, s_bar,
                                 (HMENU)(INT_PTR)kProgressId, g_instance, NULL);
    SendMessageW(s_progress, PBM_SETRANGE32, 0, PROGRESS_RANGE);
    s_barProc = (WNDPROC)SetWindowLongPtrW(s_bar, GWLP_WNDPROC, (LONG_PTR)BarProc);
    PlaceParts();
    TellFields(true);
}

void StatusBarCommand(WORD id, WORD code) {
    // Only edits send EN_CHANGE; of the buttons, only the three boxes change the job.
    bool box = code == BN_CLICKED && id >= IDC_USE_A && id <= IDC_USE_C;
    if (!s_bar || !(code == EN_CHANGE || box))
        return;
    StatusBarFieldsChanged();
}

void StatusBarFieldsChanged() {
    if (!s_bar)
        return;
    if (s_running)
        s_changedInRun = true; // the job's line counts the run's entries until it ends
    else
        TellFields(true);
}

void StatusBarRunStarted() {
    s_running = true;
    // Enter during a run must neither start nor stop one: it asks for IDOK,
    // a start request, instead of pressing Start.
    SendMessageW(s_dialog, DM_SETDEFID, IDOK, 0);
    s_progressCounter.entries.store(0, std::memory_order_relaxed);
    s_progressCounter.bytes.store(0, std::memory_order_relaxed);
    s_record = RunRecord();
    s_changedInRun = false;
    // The warning was asked about and answered: it is told again after the run.
    snprintf(s_runWarning, sizeof s_runWarning, "%s", s_warning);
    s_showsProgress = s_counted;
    if (s_showsProgress) {
        s_started = GetTickCount();
        SendMessageW(s_progress, PBM_SETPOS, 0, 0);
        PlaceParts(); // part 1 opens for the bar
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
    SendMessageW(s_dialog, DM_SETDEFID, IDC_START, 0);
    KillTimer(s_dialog, kTimerId);
    ShowWindow(s_progress, SW_HIDE);
    PlaceParts();
    if (s_record.created) {
        if (s_changedInRun)
            TellFields(false); // the next run's count; the job's line tells what was written
        // Part 0 says the list was written; a warning it was written despite stays in view.
        char text[JOB_STATUS_TEXT_SIZE];
        FormatRunWritten(s_record.entries, s_record.bytes, s_record.path, g_systemFormat, text,
                         sizeof text);
        SetJobLine(s_runWarning[0] != '\0' ? s_runWarning : text);
    } else {
        TellFields(true);
    }
}
