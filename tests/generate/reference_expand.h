// A small reference expander for the tests and fuzz targets: the template syntax read
// character by character, independently of the parser the program uses.
#ifndef QUORVEL_TESTS_REFERENCE_EXPAND_H
#define QUORVEL_TESTS_REFERENCE_EXPAND_H

#include <stdlib.h>

#include <string>

inline void Check(bool condition) {
    if (!condition)
        abort();
}

// The bytes of the UTF-8 character at tmpl[at]: 1 for ASCII and for a byte
// that starts no well-formed sequence (no overlong form, nothing past U+10FFFF).
inline size_t ReferenceCharacterBytes(const std::string& tmpl, size_t at) {
    const unsigned char lead = (unsigned char)tmpl[at];
    size_t n = lead >= 0xF0 && lead <= 0xF4   ? 4
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xC2 && lead <= 0xDF ? 2
                                              : 1;
    if (n == 1 || at + n > tmpl.size())
        return 1;
    unsigned long cp = lead & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; k++) {
        const unsigned char b = (unsigned char)tmpl[at + k];
        if ((b & 0xC0) != 0x80)
            return 1;
        cp = cp << 6 | (b & 0x3F);
    }
    const unsigned long least[5] = {0, 0, 0x80, 0x800, 0x10000};
    return cp >= least[n] && cp <= 0x10FFFF ? n : 1;
}

// values[0..2] are the rendered texts of A, B and C.
inline std::string ReferenceExpand(const std::string& tmpl, const std::string values[3]) {
    std::string out;
    for (size_t i = 0; i < tmpl.size(); i++) {
        if (tmpl[i] != '&') {
            out += tmpl[i];
            continue;
        }
        if (i + 1 == tmpl.size())
            break;
        char c = tmpl[++i];
        // An '&' before a character of several bytes drops the whole character.
        i += ReferenceCharacterBytes(tmpl, i) - 1;
        if (c == '&')
            out += '&';
        else if (c == 'A' || c == 'a')
            out += values[0];
        else if (c == 'B' || c == 'b')
            out += values[1];
        else if (c == 'C' || c == 'c')
            out += values[2];
    }
    return out;
}

// value zero-padded to width digits (wider values whole).
inline std::string Padded(unsigned long value, unsigned width) {
    std::string digits = std::to_string(value);
    return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}

#endif
