// The console around a run, the only platform calls of quorvel-cli: standard
// streams, terminals, and Ctrl-C / SIGTERM turned into a cancelled run.
#ifndef QUORVEL_CLI_CONSOLE_H
#define QUORVEL_CLI_CONSOLE_H

#include <atomic>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Once at start. POSIX: SIGPIPE ignored, so that a reader that went away ends
// the run as a write error. Windows: standard output and error in binary
// mode, so that LF stays LF.
void PrepareConsole();

// The program's arguments as UTF-8, whatever the system's code page. Windows:
// read again from the UTF-16 command line (argv holds them in the ANSI code
// page, which loses what it cannot hold); POSIX: argv as it is. The strings
// live until the program ends.
void Utf8Arguments(int* argc, char*** argv);

// Writes UTF-8 text to stream (stdout or stderr). A Windows console gets it
// through WriteConsoleW, so that every character shows whatever the console's
// code page; anything else (a file, a pipe, a terminal on POSIX) the bytes as
// they are. False when the write fails.
bool WriteText(FILE* stream, const char* text, size_t size);

// True when stream (stdout or stderr) is a terminal or console window.
bool IsConsole(FILE* stream);

// True when stream (stderr) is a terminal or console and the file named path
// is one too: -o /dev/stdout, /dev/tty, CON. A list written there would mix
// with the progress line.
bool PathIsConsoleOf(const char* path, FILE* stream);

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
