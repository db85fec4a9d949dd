// GRX lists made on Linux are written in Windows-1252 (see codepage.h).
#include "generate/codepage.h"

#include "text/utf.h"

namespace {

// Windows-1252's bytes 0x80 to 0x9F; 0 where the code page has no character.
// From 0xA0 on its bytes are the code points U+00A0 to U+00FF.
const uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool ToByte(uint32_t codePoint, char* byte) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        *byte = (char)codePoint;
        return true;
    }
    for (int i = 0; i < 32; i++) {
        if (kHigh[i] != 0 && kHigh[i] == codePoint) {
            *byte = (char)(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

unsigned ListCodePage() {
    return 1252;
}

CodePageResult ToListCodePage(const std::string& utf8, std::string* out, uint32_t* codePoint) {
    out->clear();
    for (size_t i = 0; i < utf8.size();) {
        uint32_t c = 0;
        size_t used = 1;
        if (!DecodeUtf8(utf8.data() + i, utf8.size() - i, &c, &used)) {
            *codePoint = (unsigned char)utf8[i];
            return CODEPAGE_NOT_UTF8;
        }
        char byte = 0;
        if (!ToByte(c, &byte)) {
            *codePoint = c;
            return CODEPAGE_CANNOT_HOLD;
        }
        *out += byte;
        i += used;
    }
    return CODEPAGE_OK;
}
