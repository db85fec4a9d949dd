// Drives a running quorvel.exe from another process: starts it, finds its
// dialogs, types into its fields, presses its buttons, reads its status bar,
// and reads and writes its registry key and the files it makes. Every wait is
// a poll with a bound, and every message goes through SendMessageTimeout, so
// a hung program fails the caller instead of hanging it.
#ifndef QUORVEL_E2E_DRIVER_WIN32_H
#define QUORVEL_E2E_DRIVER_WIN32_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Bounds of the waits. Generous: the first start of a program in a fresh Wine
// prefix takes several seconds, and the machine may be busy.
const DWORD kStartTimeoutMs = 60000;
const DWORD kWaitTimeoutMs = 20000;
const UINT kSendTimeoutMs = 10000;

// Windows path of quorvel.exe; a Unix path (as CMake gives it) is turned into
// its Z: drive form.
void SetProgramPath(const char* path);
const std::string& ProgramPath();

// Polls condition until it holds or timeoutMs have passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kWaitTimeoutMs);

// One started quorvel.exe and its main dialog.
struct Program {
    PROCESS_INFORMATION process = {};
    HWND dialog = nullptr;
};

// Starts quorvel.exe with the command tail and waits for its main dialog.
bool StartProgram(const std::string& tail, Program* program, std::string* error);
// True once the process has ended.
bool HasExited(const Program& program);
bool WaitForExit(const Program& program, DWORD timeoutMs = kWaitTimeoutMs);
// Ends the process if it still runs and releases its handles.
void EndProgram(Program* program);
// Ends every process started by this process that is still running.
void EndChildProcesses();

// Ids of the process's threads.
std::vector<DWORD> ProcessThreads(DWORD processId);
// Waits for a thread of the process that is not among known and suspends it,
// so that a run on it stays in progress for as long as the caller wishes.
// Returns the thread's handle for ResumeThread, or null.
HANDLE HoldNewThread(DWORD processId, const std::vector<DWORD>& known,
                     DWORD timeoutMs = kWaitTimeoutMs);

// A visible top-level window of the process with this class and caption.
HWND FindProcessWindow(DWORD processId, const char* className, const char* caption);

HWND Item(const Program& program, int id);
// Every descendant window as "class#id" (for messages when a control is missing).
std::string DescribeChildren(HWND window);
// The first descendant window of the class, or null.
HWND FindDescendant(HWND window, const char* className);
// The window's text as UTF-8, through the wide WM_GETTEXT: every character;
// for a status bar, its part 0.
std::string Text(HWND window);
bool SetText(HWND window, const std::string& text);
// Posts the UTF-16 units of a UTF-8 text to the window as typed characters.
bool PostCharsW(HWND window, const std::string& utf8);
bool IsChecked(HWND button);
bool SetChecked(HWND button, bool checked);
// WM_COMMAND for the control id, as a click on it would send: synchronous, or
// posted (for commands that open a modal dialog or end the program).
bool SendCommand(HWND dialog, int id);
bool PostCommand(HWND dialog, int id);
// A click on the button: synchronous (returns once the dialog has handled it),
// or posted.
bool Click(HWND dialog, int id);
bool PostClick(HWND dialog, int id);
// Gives the control the keyboard focus, as a click into it would, then posts a
// key press to it; the dialog's message loop treats it as typed.
bool PressKeyIn(HWND dialog, int id, UINT virtualKey);
// Posts a key press to the window, wherever the focus is.
bool PostKey(HWND window, UINT virtualKey);
// A left click in the middle of the window, as the mouse gives it: a button
// takes the focus on the press and is clicked on the release.
bool PostMouseClick(HWND window);
// Posts a typed character to the window.
bool PostChar(HWND window, char c);
// Posts the letter typed with Alt held to the window, as the keyboard sends a
// mnemonic; the dialog's message loop acts on it.
bool PostMnemonic(HWND window, char letter);
// The window that has the keyboard focus in the program's dialog thread, or null.
HWND FocusedWindow(const Program& program);
std::string StatusText(const Program& program);
// The two status lines by what they say: part 0 is the status bar's first part
// (the run's result), part 1 the job's line above the bar (the job's size, a
// reason, a warning, a run's progress), as UTF-8. Read through SB_GETTEXTW, whose buffer
// must lie in the program's own memory.
std::string StatusPartText(const Program& program, int part);
// The rectangle of a part of the status bar control id (IDC_STATUS or
// IDC_JOB_STATUS), in its client coordinates, through SB_GETRECT; empty when
// the control does not answer.
RECT StatusPartRect(const Program& program, int id, int part);
// Right edges of the status bar's parts through SB_GETPARTS, whose buffer must
// lie in the program's own memory; empty when the bar does not answer.
std::vector<int> StatusParts(const Program& program);
// The progress bar inside the status bar, or null.
HWND StatusProgressBar(const Program& program);
// The bar's position through PBM_GETPOS; -1 when it does not answer.
int ProgressPos(HWND bar);
// One message to the window and back; false when it did not answer within
// timeoutMs. *ms gets the time the round trip took.
bool RoundTrip(HWND window, double* ms, UINT timeoutMs = kSendTimeoutMs);
// A number grouped and a byte count worded as this system shows them (the
// program's status bar uses the same calls).
std::string SystemNumber(const std::string& digits);
std::string SystemSize(unsigned long long bytes);
// Waits for the status bar to show expected; *last gets the text last seen.
bool WaitForStatus(const Program& program, const std::string& expected, std::string* last);
// Presses Start and waits for the run to end (Start reads "Start" again); returns the status text.
std::string RunOnce(const Program& program);
// A run is going: Start reads "Stop".
bool IsRunning(const Program& program);
// Waits for the run to end: Start reads "Start" again.
bool WaitForRunEnd(const Program& program, DWORD timeoutMs = kWaitTimeoutMs);
// The question Start asks before writing a list the program finds probably
// not meant: a message box the main dialog owns, or null once timeoutMs have passed.
HWND WaitForQuestion(const Program& program, DWORD timeoutMs = kWaitTimeoutMs);
// The message box's text, through the wide calls.
std::string QuestionText(HWND box);
// Presses Start, answers Yes to its question, and waits for the run to end;
// returns the status text.
std::string RunAnsweringYes(const Program& program);

// Rectangles: a window's in screen coordinates, a control's in its dialog's
// client coordinates.
RECT WindowRect(HWND window);
RECT ControlRect(HWND dialog, int id);
bool MoveTo(HWND window, int x, int y, int width, int height);
bool operator==(const RECT& a, const RECT& b);
std::string Describe(const RECT& r);

// What a test types into the main dialog.
struct Form {
    std::string url, destination, output;
    bool use[3] = {false, false, false};
    std::string start[3], end[3];
};
bool FillForm(const Program& program, const Form& form);
// A form with A alone switched on, from start to end.
inline Form FormOfA(const std::string& url, const std::string& destination,
                    const std::string& output, const char* start, const char* end) {
    Form form;
    form.url = url;
    form.destination = destination;
    form.output = output;
    form.use[0] = true;
    form.start[0] = start;
    form.end[0] = end;
    return form;
}

// The program's registry key, HKCU\Software\Veskaran Freeware\Quorvel.
extern const char kSettingsKey[];
// Texts are UTF-8, read and written through the wide calls.
struct StoredSettings {
    LONG posx = 0, posy = 0, width = 0, height = 0;
    DWORD version = 0, flags = 0;
    std::string Astart, Aend, Bstart, Bend, Cstart, Cend;
    std::string URL, DownloadDestination, Filename;
    DWORD Format = 0;
};
bool operator==(const StoredSettings& a, const StoredSettings& b);
std::string Describe(const StoredSettings& s);
bool SettingsKeyExists();
void DeleteSettingsKey();
// Replaces the key by one holding exactly the 16 values of s.
void WriteSettingsKey(const StoredSettings& s);
// Reads the key; false with *problem set when it is missing, holds another
// number of values, or a value has the wrong type or size.
bool ReadSettingsKey(StoredSettings* s, std::string* problem);
// One value of the key as the registry holds it: its type and its bytes.
bool ReadSettingsValue(const std::string& name, DWORD* type, std::string* data);
bool WriteSettingsValue(const std::string& name, DWORD type, const std::string& data);
bool DeleteSettingsValue(const std::string& name);

// Holding the program's dialog thread at one message (qvpause.dll, beside
// the test program): the thread signals when it is held and goes on when told,
// or after 30 s; while held it still serves messages sent to it.
enum class HoldPoint {
    Hide,    // the main dialog is about to be hidden
    UrlRead, // the worker asks for the URL field's text
};
struct Hold {
    HHOOK hook = nullptr;
    HANDLE held = nullptr, go = nullptr;
};
bool InstallHold(const Program& program, HoldPoint point, Hold* hold, std::string* error);
bool WaitHeld(const Hold& hold, DWORD timeoutMs = kWaitTimeoutMs);
// Lets the held thread go on, and every later hold pass at once.
void LetGo(const Hold& hold);
// Lets go, removes the hook and releases the handles.
void RemoveHold(Hold* hold);

// Another program (qvlock.exe, beside the test program) holding files open
// without sharing, until EndLocker ends it by its process id.
bool StartLocker(const std::vector<std::string>& paths, PROCESS_INFORMATION* locker,
                 std::string* error);
void EndLocker(PROCESS_INFORMATION* locker);

// Files, in Windows paths (UTF-8, through the wide calls).
// A new empty folder for one test under the temporary folder, or under parent.
std::string FreshFolder(const std::string& name);
std::string FreshFolderIn(const std::string& parent, const std::string& name);
bool ReadBytes(const std::string& path, std::string* bytes);
bool WriteBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names of the files in a folder, sorted; folders are left out.
std::vector<std::string> FolderFiles(const std::string& folder);
// Names of the folders in a folder, sorted.
std::vector<std::string> FolderFolders(const std::string& folder);
// The system's message text for an error code, trailing blanks and line breaks removed.
std::string SystemMessage(DWORD error);

// Makes the folder (a UTF-8 path) if it is missing and removes the files in it.
bool FreshFolderWide(const std::string& path);
// Runs a console program with the arguments (each quoted as the C runtime
// reads them) and waits for its end; false when it could not start or did
// not end within timeoutMs. *exitCode gets its status.
bool RunConsoleProgram(const std::string& program, const std::vector<std::string>& args,
                       DWORD* exitCode, DWORD timeoutMs = kWaitTimeoutMs);

} // namespace e2e

#endif
