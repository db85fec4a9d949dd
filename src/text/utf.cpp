/*
 * Converts between UTF-8 and UTF-16 code units one code point at a time: DecodeUtf8 reads one
 * sequence and AppendUtf8 writes one, and the string converters loop over them. Surrogate values
 * are decoded and encoded like any other code point, so a lone UTF-16 unit survives a round trip.
 * CopyUtf8 truncates into a fixed buffer without splitting a sequence.
 */
#include "text/utf.h"

#include <string.h>

bool DecodeUtf8(const char* text, size_t length, uint32_t* codePoint, size_t* used) {
    const unsigned char* s = (const unsigned char*)text;
    *used = 1;
    *codePoint = length > 0 ? s[0] : 0;
    // Empty input gives false with code point 0 and *used 1; a byte below 0x80 is its own code
    // point.
    if (length == 0 || s[0] < 0x80)
        return length > 0;
    // Lead byte: sequence length and the smallest code point it may carry (no
    // overlong forms). Surrogates are taken: they are how lone UTF-16 units travel.
    size_t n;
    uint32_t cp, least;
    // 0xC0 and 0xC1 are excluded because they could only encode values below 0x80.
    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        n = 2, cp = s[0] & 0x1F, least = 0x80;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        n = 3, cp = s[0] & 0x0F, least = 0x800;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        n = 4, cp = s[0] & 0x07, least = 0x10000;
    } else {
        return false;
    }
    // A truncated or broken sequence fails with *used still 1, so callers step one byte and
    // resynchronise.
    if (length < n)
        return false;
    for (size_t i = 1; i < n; i++) {
        if ((s[i] & 0xC0) != 0x80)
            return false;
        cp = cp << 6 | (s[i] & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and is rejected as overlong.
    if (cp < least || cp > 0x10FFFF)
        return false;
    *codePoint = cp;
    *used = n;
    return true;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | cp >> 6);
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | cp >> 12);
        out += (char)(0x80 | (cp >> 6 & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | cp >> 18);
        out += (char)(0x80 | (cp >> 12 & 0x3F));
        out += (char)(0x80 | (cp >> 6 & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        uint32_t unit = text[i];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            i++;
        } else {
            AppendUtf8(out, unit); // a lone surrogate keeps its own value
        }
    }
    return out;
}

size_t Utf16Length(const char* text, size_t length) {
    size_t units = 0;
    for (size_t i = 0; i < length;) {
        uint32_t cp;
        size_t used;
        bool ok = DecodeUtf8(text + i, length - i, &cp, &used);
        // An invalid byte counts as one unit because Utf8ToUtf16 replaces it with U+FFFD.
        units += ok && cp >= 0x10000 ? 2 : 1; // a bad byte becomes one U+FFFD
        i += used;
    }
    return units;
}

std::u16string Utf8ToUtf16(const char* text, size_t length, bool* valid) {
    std::u16string out;
    out.reserve(length);
    bool ok = true;
    for (size_t i = 0; i < length;) {
        uint32_t cp;
        size_t used;
        if (!DecodeUtf8(text + i, length - i, &cp, &used)) {
            ok = false;
            cp = 0xFFFD;
        }
        i += used;
        if (cp >= 0x10000) {
            out += (char16_t)(0xD800 + ((cp - 0x10000) >> 10));
            out += (char16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += (char16_t)cp;
        }
    }
    if (valid)
        *valid = ok;
    return out;
}

void CopyUtf8(const std::string& text, char* out, size_t size) {
    if (size == 0)
        return;
    // One byte is kept for the terminator.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // This backs up off continuation bytes so the cut lands on a lead byte. For "aé" (61 C3 A9)
    // and size 3, n starts at 2, byte A9 continues, so n becomes 1 and the output is "a".
    while (n > 0 && n < text.size() && ((unsigned char)text[n] & 0xC0) == 0x80)
        n--;
    memcpy(out, text.data(), n);
    out[n] = '\0';
}
