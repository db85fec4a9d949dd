#include "generate/range.h"

#include <stdio.h>
#include <string.h>

#include "generate/template.h"

void FormatVariableText(RangeVariable& variable) {
    // "%3.3u": the precision supplies the leading zeros, the equal width adds nothing.
    char format[32];
    snprintf(format, sizeof format, "%%%u.%uu", (unsigned)variable.digits,
             (unsigned)variable.digits);
    snprintf(variable.text, sizeof variable.text, format, (unsigned)variable.current);
}

size_t ExpandTemplate(char* out, const char* tmpl, RangeVariable* variables) {
    for (int v = 0; v < VARIABLE_COUNT; v++)
        FormatVariableText(variables[v]);
    size_t o = 0;
    for (const TemplatePiece& p : ParseTemplate(tmpl).pieces) {
        const char* text = p.literal.data();
        size_t n = p.literal.size();
        if (p.variable >= 0) {
            const RangeVariable& var = variables[p.variable];
            text = var.text;
            n = strnlen(var.text, sizeof var.text);
            if (n > var.digits)
                n = var.digits; // a value wider than its digits is cut
        }
        if (n > MAX_LINE - o)
            n = MAX_LINE - o;
        memcpy(out + o, text, n);
        o += n;
    }
    out[o] = '\0';
    return o;
}

size_t ExpandedLength(const char* tmpl, const RangeVariable* variables) {
    size_t length = 0;
    for (const TemplatePiece& p : ParseTemplate(tmpl).pieces)
        length += p.variable < 0 ? p.literal.size() : variables[p.variable].digits;
    return length;
}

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
