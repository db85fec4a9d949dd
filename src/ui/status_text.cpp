#include "ui/status_text.h"

#include <stdio.h>
#include <string.h>

bool FormatStatusWithText(char* out, size_t size, const char* format, const char* text) {
    if (size == 0)
        return false;
    const char* slot = strstr(format, "%s");
    if (!slot)
        slot = format + strlen(format); // no place for the text: it goes at the end
    const int head = (int)(slot - format);
    const char* tail = *slot ? slot + 2 : slot;
    const size_t textLength = strlen(text), tailLength = strlen(tail);
    if ((size_t)head + textLength + tailLength < size) {
        snprintf(out, size, "%.*s%s%s", head, format, text, tail);
        return true;
    }
    static const char kMark[] = "...";
    size_t fixed = (size_t)head + (sizeof kMark - 1) + tailLength;
    size_t keep = fixed < size ? size - 1 - fixed : 0;
    // Where even the format does not fit, snprintf cuts what is left.
    snprintf(out, size, "%.*s%.*s%s%s", head, format, (int)keep, text, kMark, tail);
    return false;
}
