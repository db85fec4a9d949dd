// The code page of a GRX list. A GRX reader takes the system's ANSI code page,
// so the list is written in it: on Windows the system's own (GetACP), elsewhere
// Windows-1252, the code page of most Western Windows systems. Every other
// list is UTF-8.
#ifndef QUORVEL_CODEPAGE_H
#define QUORVEL_CODEPAGE_H

#include <stdint.h>
#include <string>

// The number of the code page GRX lists are written in (1252, 1251, 65001...).
unsigned ListCodePage();

enum CodePageResult {
    CODEPAGE_OK,
    CODEPAGE_CANNOT_HOLD, // *codePoint is the first character the code page lacks
    CODEPAGE_NOT_UTF8,    // the text is not UTF-8; *codePoint is the first bad byte
};

// Converts UTF-8 text into the list's code page, exactly or not at all: a
// character the code page lacks is never replaced by '?' or a look-alike.
CodePageResult ToListCodePage(const std::string& utf8, std::string* out, uint32_t* codePoint);

#endif
