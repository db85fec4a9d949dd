// The console over Win32: console control events and the standard streams.
#include "cli/console.h"

#include <windows.h>
#include <shellapi.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "text/wide_win32.h"

namespace {

std::atomic<bool>* s_cancel;
std::atomic<int> s_status{0};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (s_status.exchange(130) != 0)
        return FALSE; // the second one: the default handler ends the program
    s_cancel->store(true, std::memory_order_relaxed);
    return TRUE;
}

} // namespace

void PrepareConsole() {
    // Lists, counts and messages end lines with LF, byte for byte as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void Utf8Arguments(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return; // no memory: the ANSI arguments are all there is
    texts.clear();
    for (int i = 0; i < count; i++)
        texts.push_back(Narrow(wide[i]));
    LocalFree(wide);
    pointers.clear();
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr); // argv[argc] is null, as main's own
    *argc = count;
    *argv = pointers.data();
}

bool WriteText(FILE* stream, const char* text, size_t size) {
    HANDLE handle = (HANDLE)_get_osfhandle(_fileno(stream));
    DWORD mode;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return fwrite(text, 1, size, stream) == size;
    fflush(stream); // what stdio holds comes first
    std::wstring wide = Widen(text, size);
    size_t done = 0;
    while (done < wide.size()) {
        // Older consoles take no more than about 64 KB at once.
        DWORD chunk = (DWORD)(wide.size() - done < 8192 ? wide.size() - done : 8192);
        if (chunk == 8192 && IS_HIGH_SURROGATE(wide[done + chunk - 1]))
            chunk--; // a pair stays whole
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + done, chunk, &written, NULL) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool IsConsole(FILE* stream) {
    // _isatty is also true for NUL: only a console has a console mode.
    DWORD mode;
    HANDLE handle = (HANDLE)_get_osfhandle(_fileno(stream));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The console's device names; "con.txt" and "CON:" name it too, as every
// reserved name does with an extension or a colon.
bool PathIsConsoleOf(const char* path, FILE* stream) {
    if (!IsConsole(stream))
        return false;
    std::wstring name = Widen(path);
    size_t start = name.find_last_of(L"\\/");
    name = name.substr(start == std::wstring::npos ? 0 : start + 1);
    size_t end = name.find_first_of(L".:");
    name = name.substr(0, end);
    while (!name.empty() && name.back() == L' ')
        name.pop_back();
    return _wcsicmp(name.c_str(), L"CON") == 0 || _wcsicmp(name.c_str(), L"CONOUT$") == 0;
}

// Windows and Wine say it in three ways, depending on the pipe's state: a
// reader that closed it before or during the write.
bool ReaderWentAway(uint32_t error) {
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

bool StdioReaderWentAway() {
    // The C runtime maps only some of the system's codes to EPIPE.
    return errno == EPIPE || ReaderWentAway(GetLastError());
}

void CatchInterrupts(std::atomic<bool>* cancel) {
    s_cancel = cancel;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

int InterruptStatus() {
    return s_status.load();
}
