// GRX lists made on Windows are written in the system's ANSI code page.
#include "generate/codepage.h"

#include <windows.h>

#include "text/utf.h"

namespace {

// One character (one or two UTF-16 units) into the code page; false when the
// code page has no exact form for it.
bool Convert(UINT codePage, const wchar_t* text, int length, std::string* out) {
    BOOL usedDefault = FALSE;
    BOOL* used = codePage == CP_UTF8 ? nullptr : &usedDefault;
    DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int size = WideCharToMultiByte(codePage, flags, text, length, nullptr, 0, nullptr, used);
    if (size <= 0 || usedDefault)
        return false;
    std::string bytes((size_t)size, '\0');
    usedDefault = FALSE;
    if (WideCharToMultiByte(codePage, flags, text, length, &bytes[0], size, nullptr, used) !=
            size ||
        usedDefault)
        return false;
    *out += bytes;
    return true;
}

} // namespace

unsigned ListCodePage() {
    return GetACP();
}

CodePageResult ToListCodePage(const std::string& utf8, std::string* out, uint32_t* codePoint) {
    out->clear();
    UINT codePage = GetACP();
    for (size_t i = 0; i < utf8.size();) {
        uint32_t c = 0;
        size_t used = 1;
        if (!DecodeUtf8(utf8.data() + i, utf8.size() - i, &c, &used)) {
            *codePoint = (unsigned char)utf8[i];
            return CODEPAGE_NOT_UTF8;
        }
        if (c < 0x80) { // ASCII is the same in every ANSI code page
            *out += (char)c;
            i += used;
            continue;
        }
        std::u16string wide = Utf8ToUtf16(utf8.data() + i, used);
        if (!Convert(codePage, (const wchar_t*)wide.data(), (int)wide.size(), out)) {
            *codePoint = c;
            return CODEPAGE_CANNOT_HOLD;
        }
        i += used;
    }
    return CODEPAGE_OK;
}
