// Text inside the program is UTF-8; Windows takes UTF-16 at its wide (...W)
// calls. These conversions are the one place where the two meet. They lose
// nothing: a lone surrogate in a Windows name (which the system allows in file
// names) becomes the three-byte form of its code unit and comes back as it was.
#ifndef QUORVEL_TEXT_UTF_H
#define QUORVEL_TEXT_UTF_H

#include <stddef.h>
#include <stdint.h>
#include <string>

// UTF-16 code units to UTF-8.
std::string Utf16ToUtf8(const char16_t* text, size_t length);

// UTF-8 to UTF-16 code units. A byte that starts no valid sequence becomes
// U+FFFD; *valid (when given) says whether every byte was read as UTF-8.
std::u16string Utf8ToUtf16(const char* text, size_t length, bool* valid = nullptr);

// The code point that starts at text (length bytes available) and, in *used,
// the bytes it takes (at least 1). A byte that starts no valid sequence gives
// its own value with *used 1 and false.
bool DecodeUtf8(const char* text, size_t length, uint32_t* codePoint, size_t* used);

// The number of UTF-16 code units the UTF-8 text becomes (what an edit field
// counts as characters): Utf8ToUtf16(text, length).size() without building it.
size_t Utf16Length(const char* text, size_t length);

// Copies UTF-8 text into out (size bytes, terminator included) as far as it
// fits, cut at the start of a character, never inside one. Nothing when size is 0.
void CopyUtf8(const std::string& text, char* out, size_t size);

// Appends the UTF-8 form of a code point (below 0x110000; surrogates too).
void AppendUtf8(std::string& out, uint32_t codePoint);

#endif
