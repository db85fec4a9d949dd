// The Win32 side of the text layer: UTF-8 strings in, wide strings for the
// ...W calls, and back. wchar_t is a UTF-16 code unit on Windows.
#ifndef QUORVEL_TEXT_WIDE_WIN32_H
#define QUORVEL_TEXT_WIDE_WIN32_H

#include <string>
#include <string.h>
#include <wchar.h>

#include "text/utf.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is a UTF-16 code unit");

inline std::wstring Widen(const char* utf8, size_t length) {
    std::u16string w = Utf8ToUtf16(utf8, length);
    return std::wstring((const wchar_t*)w.data(), w.size());
}
inline std::wstring Widen(const std::string& utf8) {
    return Widen(utf8.data(), utf8.size());
}
inline std::wstring Widen(const char* utf8) {
    return utf8 ? Widen(utf8, strlen(utf8)) : std::wstring();
}

inline std::string Narrow(const wchar_t* wide, size_t length) {
    return Utf16ToUtf8((const char16_t*)wide, length);
}
inline std::string Narrow(const wchar_t* wide) {
    return wide ? Narrow(wide, wcslen(wide)) : std::string();
}
inline std::string Narrow(const std::wstring& wide) {
    return Narrow(wide.data(), wide.size());
}

#endif
