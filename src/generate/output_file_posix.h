// What the POSIX output layer offers beyond output_file.h.
//
// A list that replaces a file on Linux behaves as a careful user of cp, mv and
// a shell redirect expects: a symbolic link stays a link and the list goes to
// the file it names (created when missing, as a redirect does), a link loop is
// an error; a list without its owner's write bit is refused before anything is
// written, whoever runs the program; the new list keeps the permissions, and
// where the process may set them the owner and group, of the one it replaces.
// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are written through
// that descriptor, as a shell does, never replaced.
#ifndef QUORVEL_OUTPUT_FILE_POSIX_H
#define QUORVEL_OUTPUT_FILE_POSIX_H

// Unnamed temporary files (O_TMPFILE) are used where the file system has them;
// tests turn them off to run the named temporary file that stands in elsewhere.
void AllowAnonymousOutput(bool allowed);

// For a signal handler (async-signal-safe): an output call that waits (for the
// reader of a fifo, or for room in a full pipe) returns at once with EINTR, and
// so does every later one, so that the run ends at the first interrupt.
void InterruptOutput();

// Undoes InterruptOutput: for tests that go on after one.
void ResumeOutput();

// The permissions a temporary file carries from just after its creation (once
// it is locked) to the moment before its rename: write-only for its owner,
// which no ordinary file is. With its name ("~qv", eight hex digits, ".tmp")
// it marks what a killed run left.
enum { TEMP_FILE_MODE = 0200 };

#endif
