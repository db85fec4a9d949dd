/*
 * Parses one decimal number as typed in a range field, with blanks allowed before and after, into
 * a 32-bit unsigned value.
 */
#include "generate/range.h"

static bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ReadNumber(const char* text, uint32_t* value) {
    const char* p = text;
    while (IsBlank(*p))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    if (*p < '0' || *p > '9')
        return false;
    uint64_t n = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        n = n * 10 + (uint64_t)(*p - '0');
        // Checking after each digit keeps n at most UINT32_MAX before the next multiply, so n * 10
        // + 9 never wraps 64 bits.
        if (n > UINT32_MAX)
            return false;
    }
    // "12O" typed for 120 is no number: only blanks may follow the digits.
    while (IsBlank(*p))
        p++;
    if (*p != '\0')
        return false;
    if (negative && n != 0)
        return false;
    *value = (uint32_t)n;
    return true;
}
