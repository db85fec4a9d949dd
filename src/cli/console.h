// The console around a run, the only platform calls of quorvel-cli: standard
// streams, terminals, and Ctrl-C / SIGTERM turned into a cancelled run.
#ifndef QUORVEL_CLI_CONSOLE_H
#define QUORVEL_CLI_CONSOLE_H

#include <atomic>
#include <stdint.h>
#include <stdio.h>

// Once at start. POSIX: SIGPIPE ignored, so that a reader that went away ends
// the run as a write error. Windows: standard output and error in binary
// mode, so that LF stays LF.
void PrepareConsole();

// True when stream (stdout or stderr) is a terminal or console window.
bool IsConsole(FILE* stream);

// True when error, a failed write of the list to standard output in the
// platform's codes, says that the reader of the pipe went away (| head).
bool ReaderWentAway(uint32_t error);

// The same for the last failed write through stdio (count, preview, help).
bool StdioReaderWentAway();

// From now on Ctrl-C, SIGTERM and SIGHUP (Windows: Ctrl-C and Ctrl-Break) set
// *cancel instead of ending the program, and end at once any wait of the
// output for a reader; a second one ends the program at once.
void CatchInterrupts(std::atomic<bool>* cancel);

// The exit status for the interrupt that came (130 for Ctrl-C, 143 for
// SIGTERM, 129 for SIGHUP), or 0 when none came.
int InterruptStatus();

#endif
