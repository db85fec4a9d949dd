// Status texts made of a format from the string table and a text of unknown
// length (the unrecognised command-line options).
#ifndef QUORVEL_STATUS_TEXT_H
#define QUORVEL_STATUS_TEXT_H

#include <stddef.h>

enum { STATUS_TEXT_SIZE = 256 }; // the dialog's status text: 255 characters

// Writes format into out (size bytes) with text in place of its first "%s";
// the rest of format is taken literally. When the whole does not fit, as much
// of text as fits is kept and "..." follows it before the rest of the format:
// 'Invalid command line parameter(s) "-xxxxxxxx..."'. Returns false when text
// was cut.
bool FormatStatusWithText(char* out, size_t size, const char* format, const char* text);

#endif
