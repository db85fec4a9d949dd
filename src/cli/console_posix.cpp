// The console over POSIX: signals and terminals.
#include "cli/console.h"
#include "generate/output_file_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool>* s_cancel;
volatile sig_atomic_t s_signal;

void OnInterrupt(int signal) {
    s_signal = signal;
    s_cancel->store(true, std::memory_order_relaxed); // lock-free: safe in a handler
    InterruptOutput(); // a run waiting for a fifo's or pipe's reader stops waiting
}

} // namespace

void PrepareConsole() {
    signal(SIGPIPE, SIG_IGN);
}

void Utf8Arguments(int*, char***) {
    // The bytes the program was given: a name or URL is passed on unchanged.
}

bool WriteText(FILE* stream, const char* text, size_t size) {
    return fwrite(text, 1, size, stream) == size;
}

bool IsConsole(FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

bool PathIsConsoleOf(const char* path, FILE* stream) {
    // /dev/tty names the terminal by another device number: any terminal
    // counts. Only a character device is opened, as the run would open it.
    struct stat named;
    if (isatty(fileno(stream)) != 1 || stat(path, &named) != 0 || !S_ISCHR(named.st_mode))
        return false;
    int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool terminal = isatty(fd) == 1;
    close(fd);
    return terminal;
}

bool ReaderWentAway(uint32_t error) {
    return error == EPIPE;
}

bool StdioReaderWentAway() {
    return errno == EPIPE;
}

void CatchInterrupts(std::atomic<bool>* cancel) {
    s_cancel = cancel;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // One interrupt cancels the run; the handler then reverts to the default,
    // so that a second one ends the program at once. No SA_RESTART: a call
    // that waits returns. A closed terminal (SIGHUP) is one more interrupt.
    action.sa_flags = SA_RESETHAND;
    static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

int InterruptStatus() {
    return s_signal == 0 ? 0 : 128 + (int)s_signal;
}
