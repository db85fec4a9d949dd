// What the POSIX output layer offers beyond output_file.h: a switch for tests.
#ifndef QUORVEL_OUTPUT_FILE_POSIX_H
#define QUORVEL_OUTPUT_FILE_POSIX_H

// Unnamed temporary files (O_TMPFILE) are used where the file system has them;
// tests turn them off to run the named temporary file that stands in elsewhere.
void AllowAnonymousOutput(bool allowed);

#endif
