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
