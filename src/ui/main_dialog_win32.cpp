// The main dialog: templates and ranges in, a generation run on a worker
// thread, the outcome in the status bar, settings restored and saved.
#include "ui/app_win32.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <commctrl.h>
#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "cmdline/cmdline.h"
#include "ui/control_text_win32.h"
#include "ui/dialog_run.h"
#include "ui/dpi_win32.h"
#include "resources/resource.h"
#include "settings/settings_store.h"
#include "ui/layout_win32.h"
#include "ui/priority.h"
#include "ui/status_bar_win32.h"
#include "ui/status_text.h"
#include "text/wide_win32.h"
#include "text/utf.h"

HINSTANCE g_instance;
HWND g_mainDialog;
char g_unrecognisedOptions[OPTION_TEXT_SIZE];

static HANDLE s_worker;
static DWORD s_workerId;
static bool s_closing;
static bool s_startStops;   // a run is going: Start reads "Stop"
static WNDPROC s_startProc; // the Start button's own window procedure
static std::atomic<bool> s_stopWorker;
static char s_statusText[STATUS_TEXT_SIZE];

// How long closing waits for a run to stop before the dialog ends anyway.
static const DWORD kStopTimeoutMs = 5000;

// A string of the string table, or the built-in text where it is missing.
static std::string LoadStatus(UINT id) {
    std::string text = LoadText(id);
    return text.empty() ? std::string(StatusText(id)) : text;
}

// During a run Start reads "Stop" and stops it; between runs it reads "Start".
static void SetStartText(bool running) {
    SetItemText(g_mainDialog, IDC_START,
                LoadStatus(running ? IDS_STOP_BUTTON : IDS_START_BUTTON).c_str());
}

// During a run Start does not say it is a push button to the dialog manager,
// so that it never becomes the default: Enter, wherever the focus stands
// (Start itself too), asks for IDOK, which stops nothing. A click, Space on
// it and its mnemonic (which needs only DLGC_BUTTON) still press it.
static LRESULT CALLBACK StartButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallWindowProcW(s_startProc, button, message, wParam, lParam);
    if (message == WM_GETDLGCODE && s_startStops)
        result &= ~(LRESULT)(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
    return result;
}

void SetProcessPriorityIndex(int index) {
    SetPriorityClass(GetCurrentProcess(), ProcessPriorityClassFor(index));
}

void SetWorkerPriorityIndex(HANDLE thread, int index) {
    SetThreadPriority(thread, ThreadPriorityFor(index));
}

static void SetStatus(const char* text) {
    SetItemText(g_mainDialog, IDC_STATUS, text);
}

const VariableControls g_variableControls[JOB_VARIABLES] = {
    {IDC_USE_A, IDC_A_START, IDC_A_END},
    {IDC_USE_B, IDC_B_START, IDC_B_END},
    {IDC_USE_C, IDC_C_START, IDC_C_END},
};

// Every edit field: the most characters the program can store of it, and
// its settings field.
static const struct {
    int id;
    int capacity;
    char* stored;
} kFields[] = {
    {IDC_URL, SETTINGS_LONG_CHARS, g_settings.URL},
    {IDC_DOWNLOAD_TO, SETTINGS_LONG_CHARS, g_settings.DownloadDestination},
    {IDC_OUTPUT_FILE, SETTINGS_LONG_CHARS, g_settings.Filename},
    {IDC_A_START, SETTINGS_SHORT_CHARS, g_settings.Astart},
    {IDC_B_START, SETTINGS_SHORT_CHARS, g_settings.Bstart},
    {IDC_C_START, SETTINGS_SHORT_CHARS, g_settings.Cstart},
    {IDC_A_END, SETTINGS_SHORT_CHARS, g_settings.Aend},
    {IDC_B_END, SETTINGS_SHORT_CHARS, g_settings.Bend},
    {IDC_C_END, SETTINGS_SHORT_CHARS, g_settings.Cend},
};

// Reads a field into out, in UTF-8: capacity characters (UTF-16 units, as
// the field counts them) take at most three bytes each, and the terminator.
// The field limits typing to its capacity, but text set by other means
// (WM_SETTEXT) can be longer: it is refused (false, out untouched) instead of
// being cut.
static bool ReadField(HWND dialog, int id, char* out, int capacity) {
    std::string text;
    if (!ControlTextWithin(GetDlgItem(dialog, id), (size_t)capacity, &text) ||
        text.size() > (size_t)capacity * 3)
        return false;
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The run's own copy of what it reads at its start. The dialog's record
// belongs to the dialog's thread (the save dialog writes its output path
// during a run): the run keeps the path it read, whatever the field says later.
static Settings s_run;

// Reads the fields for a run in the order output path, destination, URL,
// then each switched-on variable's texts. 0, or the status text id of the
// first text longer than its field can hold.
static UINT ReadRunFields(HWND dialog, VariableSwitch switches[JOB_VARIABLES]) {
    static char texts[JOB_VARIABLES][2][SETTINGS_SHORT_TEXT];
    const struct {
        int id;
        char* out;
        UINT tooLong;
    } longTexts[] = {
        {IDC_OUTPUT_FILE, s_run.Filename, IDS_PATH_TOO_LONG},
        {IDC_DOWNLOAD_TO, s_run.DownloadDestination, IDS_DESTINATION_TOO_LONG},
        {IDC_URL, s_run.URL, IDS_URL_TOO_LONG},
    };
    for (const auto& t : longTexts) {
        // A URL list ignores the destination field, whatever it holds.
        if (t.id == IDC_DOWNLOAD_TO && DialogListFormat(s_run.Format) == FORMAT_URLS)
            continue;
        if (!ReadField(dialog, t.id, t.out, SETTINGS_LONG_CHARS))
            return t.tooLong;
    }
    for (int v = 0; v < JOB_VARIABLES; v++) {
        switches[v].enabled =
            IsDlgButtonChecked(dialog, g_variableControls[v].useId) == BST_CHECKED;
        texts[v][0][0] = texts[v][1][0] = '\0';
        switches[v].startText = texts[v][0];
        switches[v].endText = texts[v][1];
        // The texts of a switched-off variable play no part.
        if (switches[v].enabled &&
            (!ReadField(dialog, g_variableControls[v].startId, texts[v][0], SETTINGS_SHORT_CHARS) ||
             !ReadField(dialog, g_variableControls[v].endId, texts[v][1], SETTINGS_SHORT_CHARS)))
            return IDS_RANGE_TOO_LONG;
    }
    return 0;
}

DWORD WINAPI GenerationWorker(LPVOID) {
    static char result[RESULT_TEXT_SIZE];
    HWND dialog = g_mainDialog;
    VariableSwitch switches[JOB_VARIABLES];
    UINT tooLong = ReadRunFields(dialog, switches);
    if (tooLong == 0) {
        // Only Stop, or closing, cancels a run.
        if (RunDialogJobWithProgress(s_run, switches, &s_stopWorker, result) == DIALOG_CANCELLED)
            StatusSentence(LoadStatus(IDS_STOPPED), result, sizeof result);
    } else {
        StatusSentence(LoadStatus(tooLong), result, sizeof result);
    }
    // Synchronous: the dialog has shown the text before this thread touches it again.
    SendMessageW(dialog, WM_USER, RUN_DONE_CODE, (LPARAM)result);
    return 0;
}

// Asks, in a message box of the dialog, whether to write a list that the
// core finds probably not meant; true when there is nothing to ask or the
// answer is Yes. The default answer, No (Enter, Escape), writes nothing.
static bool ConfirmRun() {
    static bool asking; // a Start sent while the question is open asks nothing more
    std::string question;
    if (asking)
        return false;
    if (!StatusBarQuestion(&question))
        return true;
    asking = true;
    int answer = ShowMessage(g_mainDialog, question.c_str(), LoadStatus(IDS_QUESTION_TITLE).c_str(),
                             MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING);
    asking = false;
    return answer == IDYES;
}

// Start (id IDC_START) or Enter (IDOK, the default id during a run). During
// a run Start, which reads "Stop", stops it; Enter does nothing, so that an
// impatient second Enter neither starts nor stops a run.
static void StartRequest(WORD id) {
    if (s_worker) {
        if (id == IDC_START)
            s_stopWorker = true; // the run removes its temporary file and says it stopped
        return;
    }
    if (!ConfirmRun())
        return;
    s_stopWorker = false;
    s_run.Format = g_settings.Format; // the type chosen when the run starts
    StatusBarRunStarted();            // before the worker can publish its first count
    s_worker = CreateThread(NULL, 0, GenerationWorker, NULL, 0, &s_workerId);
    std::string text;
    if (!s_worker) {
        text = LoadStatus(IDS_THREAD_FAILED);
        StatusBarRunEnded();
    } else {
        text = LoadStatus(IDS_WORKING);
        s_startStops = true; // after DM_SETDEFID, which needs Start's own code
        SetStartText(true);
        LayoutKeepFocus(IDC_URL); // wherever the focus was, it stays on a control that takes keys
        if (OptionTable[OPTION_PT].set)
            SetWorkerPriorityIndex(s_worker, OptionTable[OPTION_PT].value);
    }
    SetStatus(text.c_str());
}

static void RunDone(LPARAM text) {
    s_startStops = false; // before DM_SETDEFID makes Start the default again
    std::string ended = LoadStatus(IDS_ENDED);
    SetStatus(text ? (const char*)text : ended.c_str());
    StatusBarRunEnded();
    if (s_closing)
        return; // closing owns the handle and waits for the thread's end
    if (s_worker)
        CloseHandle(s_worker);
    s_worker = NULL;
    SetStartText(false);
}

// The list types of the save dialog, in the order of ListFormat.
static const SaveFileType kListTypes[FORMAT_COUNT] = {
    {"GRX list (*.grx)", "*.grx"},
    {"aria2 input file (*.aria2)", "*.aria2"},
    {"curl config (*.curl)", "*.curl"},
    {"URL list (*.txt)", "*.txt"},
};

// A URL list holds no destination: its field and label are greyed, and the
// run ignores them.
static void ShowListFormat(HWND dialog) {
    BOOL destination = DialogListFormat(g_settings.Format) != FORMAT_URLS;
    EnableWindow(GetDlgItem(dialog, IDC_DOWNLOAD_LABEL), destination);
    EnableWindow(GetDlgItem(dialog, IDC_DOWNLOAD_TO), destination);
}

static void Browse() {
    // The field's path is offered first (the record's when the field holds
    // more than fits); the user's choice goes to the record only when confirmed.
    std::string file;
    if (!ControlTextWithin(GetDlgItem(g_mainDialog, IDC_OUTPUT_FILE), SETTINGS_LONG_CHARS, &file))
        file = g_settings.Filename;
    int type = (int)DialogListFormat(g_settings.Format);
    if (!ChooseSaveFile(g_mainDialog, "List file", kListTypes, FORMAT_COUNT, &type, &file))
        return;
    // The field holds no more than SETTINGS_LONG_CHARS characters: a longer
    // choice is refused rather than cut.
    if (Utf16Length(file.data(), file.size()) > SETTINGS_LONG_CHARS) {
        SetStatus(LoadStatus(IDS_PATH_TOO_LONG).c_str());
        return;
    }
    memcpy(g_settings.Filename, file.c_str(), file.size() + 1);
    g_settings.Format = (uint32_t)type;
    SetItemText(g_mainDialog, IDC_OUTPUT_FILE, g_settings.Filename);
    ShowListFormat(g_mainDialog);
    StatusBarFieldsChanged(); // size and refusals follow the chosen type
}

// The window rectangle to keep: the restored one for a minimised or
// maximised dialog, which would otherwise reopen as an icon-sized sliver.
static RECT NormalWindowRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    if (!IsIconic(window) && !IsZoomed(window))
        return rect;
    WINDOWPLACEMENT placement;
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return rect;
    // The normal position is in work-area coordinates; move it to the screen's.
    rect = placement.rcNormalPosition;
    MONITORINFO monitor;
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY), &monitor))
        OffsetRect(&rect, monitor.rcWork.left - monitor.rcMonitor.left,
                   monitor.rcWork.top - monitor.rcMonitor.top);
    return rect;
}

static LONG Clamp32(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (LONG)v;
}

// Puts the dialog at its saved rectangle, brought wholly inside the nearest
// monitor's work area and to at least the template's size, so that a saved
// window that was hardly visible (or of a nonsense size) is usable again.
static void RestoreWindowRect(HWND dialog) {
    int32_t x = g_settings.posx, y = g_settings.posy;
    // The monitor the saved rectangle is on, with its size at least minimal.
    RECT saved = {x, y,
                  Clamp32((int64_t)x + std::max<int64_t>(g_settings.width, g_layout.minWidth)),
                  Clamp32((int64_t)y + std::max<int64_t>(g_settings.height, g_layout.minHeight))};
    HMONITOR monitor = MonitorFromRect(&saved, MONITOR_DEFAULTTONULL);
    if (!monitor) {
        // On no monitor any more: from the template position, at the saved size.
        RECT now;
        GetWindowRect(dialog, &now);
        x = now.left;
        y = now.top;
        monitor = MonitorFromRect(&now, MONITOR_DEFAULTTONEAREST);
    }
    MONITORINFO info;
    info.cbSize = sizeof info;
    LayoutRect work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoW(monitor, &info))
        work = {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    LayoutRect r = LayoutFitRestored(x, y, g_settings.width, g_settings.height, g_layout.minWidth,
                                     g_layout.minHeight, &work);
    // Not snapped: a snap line may lie outside the work area.
    LayoutPlaceDialog(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Shows what the load left in the record: a value that could not be read
// leaves its field as the template has it (empty, unchecked); the rectangle
// only when all four of its values were read.
static void Restore(HWND dialog, bool rect) {
    if (rect)
        RestoreWindowRect(dialog);
    static const struct {
        int id;
        const char* text;
    } texts[] = {
        {IDC_URL, g_settings.URL},
        {IDC_DOWNLOAD_TO, g_settings.DownloadDestination},
        {IDC_OUTPUT_FILE, g_settings.Filename},
        {IDC_A_START, g_settings.Astart},
        {IDC_B_START, g_settings.Bstart},
        {IDC_C_START, g_settings.Cstart},
        {IDC_A_END, g_settings.Aend},
        {IDC_B_END, g_settings.Bend},
        {IDC_C_END, g_settings.Cend},
    };
    for (const auto& t : texts)
        SetItemText(dialog, t.id, t.text);
    static const uint32_t bits[JOB_VARIABLES] = {FLAG_USE_A, FLAG_USE_B, FLAG_USE_C};
    for (int v = 0; v < JOB_VARIABLES; v++)
        CheckDlgButton(dialog, g_variableControls[v].useId,
                       (g_settings.flags & bits[v]) ? BST_CHECKED : BST_UNCHECKED);
}

static void InitDialog(HWND dialog) {
    g_mainDialog = dialog;
    g_layoutDialog = dialog;
    SendMessageW(dialog, WM_SETICON, ICON_BIG, (LPARAM)LoadIconW(g_instance, L"MyWinIcon"));
    LayoutCapture();

    DpiAttach(dialog); // the fixed-pitch font of the long fields, for the window's DPI
    SendMessageW(dialog, DM_SETDEFID, IDC_START, 0);
    s_startProc = (WNDPROC)SetWindowLongPtrW(GetDlgItem(dialog, IDC_START), GWLP_WNDPROC,
                                             (LONG_PTR)StartButtonProc);
    // No field takes more typed text than the program can store.
    for (const auto& f : kFields)
        SendDlgItemMessageW(dialog, f.id, EM_LIMITTEXT, (WPARAM)f.capacity, 0);

    const uint32_t read = LoadSettings(g_settingsStore);
    Restore(dialog, (read & SETTINGS_RECT_ROWS) == SETTINGS_RECT_ROWS);

    if (g_unrecognisedOptions[0] != '\0') {
        std::string format = LoadText(IDS_BAD_OPTIONS);
        // Options too long for the status text show as far as they fit, then ..."
        FormatStatusWithText(s_statusText, sizeof s_statusText, format.c_str(),
                             g_unrecognisedOptions);
        SetStatus(s_statusText);
    }
    ShowListFormat(dialog); // the restored list type
    StatusBarAttach(dialog);
}

// Asks a running worker to stop at its next entry. From here on a run still
// going removes its temporary file, and the chosen file keeps its bytes.
static void RequestStop() {
    s_stopWorker = true;
    if (s_worker)
        s_closing = true; // closing now owns the handle and waits for the thread's end
}

// Waits for a worker asked to stop, serving its reads of the dialog and its
// completion notice meanwhile.
static void WaitForWorker() {
    if (!s_worker)
        return;
    HANDLE worker = s_worker;
    DWORD deadline = GetTickCount() + kStopTimeoutMs;
    for (;;) {
        DWORD now = GetTickCount();
        DWORD left = (int32_t)(deadline - now) > 0 ? deadline - now : 0;
        DWORD r = MsgWaitForMultipleObjects(1, &worker, FALSE, left, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            break; // the thread ended, or the time is up
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    CloseHandle(worker);
    s_worker = NULL;
}

static void Close(HWND dialog) {
    // First of all, before anything that may take time (hiding the dialog has
    // taken seconds under Wine): a run still going must not finish the list
    // behind a closing dialog.
    RequestStop();

    RECT rect = NormalWindowRect(dialog);
    g_settings.posx = rect.left < 0 ? 0 : rect.left;
    g_settings.posy = rect.top < 0 ? 0 : rect.top;
    g_settings.width = rect.right - rect.left;
    g_settings.height = rect.bottom - rect.top;
    // What every field shows. A field holding more than the record can keep
    // (put there by other means than typing) keeps the record's text rather
    // than a cut one.
    for (const auto& f : kFields)
        ReadField(dialog, f.id, f.stored, f.capacity);
    g_settings.flags = 0;
    static const uint32_t bits[JOB_VARIABLES] = {FLAG_USE_A, FLAG_USE_B, FLAG_USE_C};
    for (int v = 0; v < JOB_VARIABLES; v++)
        if (IsDlgButtonChecked(dialog, g_variableControls[v].useId) == BST_CHECKED)
            g_settings.flags |= bits[v];
    g_settings.version = PROGRAM_VERSION;

    // The user sees the dialog go at once; the stopping run ends behind it.
    ShowWindow(dialog, SW_HIDE);
    WaitForWorker();
    SaveSettings(g_settingsStore);
    EndDialog(dialog, IDOK);
}

static BOOL Command(HWND dialog, WORD id) {
    switch (id) {
    case IDC_BROWSE:
        Browse();
        return TRUE;
    case IDC_START:
    case IDOK:
        StartRequest(id);
        return TRUE;
    case IDC_INFO: {
        char version[32];
        snprintf(version, sizeof version, "Version %u.%2.2u", 0u, (unsigned)PROGRAM_VERSION);
        ShowInfoDialog(IDC_INFO_TEXT, "Quorvel for GetRight", version, g_buildDate, g_buildTime);
        return TRUE;
    }
    case IDC_EXIT:
    case IDCANCEL:
    case IDABORT:
        Close(dialog);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        StatusBarCommand(LOWORD(wParam), HIWORD(wParam)); // part 1 follows the fields
        return Command(dialog, LOWORD(wParam));
    case WM_USER:
        // DM_GETDEFID is WM_USER too: the dialog manager asks it for the default button.
        if (LOWORD(wParam) != RUN_DONE_CODE)
            break;
        RunDone(lParam);
        return TRUE;
    case WM_DPICHANGED:
        DpiChanged(dialog, wParam, lParam);
        return TRUE;
    }
    return LayoutMessageProc(message, wParam, lParam);
}
