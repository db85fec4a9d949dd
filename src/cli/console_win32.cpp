// The console over Win32: console control events and the standard streams.
#include "cli/console.h"

#include <windows.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>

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

bool IsConsole(FILE* stream) {
    // _isatty is also true for NUL: only a console has a console mode.
    DWORD mode;
    HANDLE handle = (HANDLE)_get_osfhandle(_fileno(stream));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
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
