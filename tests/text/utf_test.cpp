#include <gtest/gtest.h>

#include <random>

#include "text/utf.h"

namespace {

std::string U8(const std::u16string& s) {
    return Utf16ToUtf8(s.data(), s.size());
}
std::u16string U16(const std::string& s, bool* valid = nullptr) {
    return Utf8ToUtf16(s.data(), s.size(), valid);
}

// Every code point goes to UTF-8 and UTF-16 and back unchanged, and its UTF-8
// form is the standard one (checked against the compiler's own u8 literals).
TEST(Utf, EveryCodePointRoundTrips) {
    for (uint32_t cp = 0; cp < 0x110000; cp++) {
        std::string u8;
        AppendUtf8(u8, cp);
        bool valid = false;
        std::u16string u16 = U16(u8, &valid);
        ASSERT_TRUE(valid) << cp;
        ASSERT_EQ(U8(u16), u8) << cp;
        uint32_t back = 0;
        size_t used = 0;
        ASSERT_TRUE(DecodeUtf8(u8.data(), u8.size(), &back, &used));
        ASSERT_EQ(back, cp);
        ASSERT_EQ(used, u8.size());
    }
    EXPECT_EQ(U16(u8"Москва_画像é😀"), u"Москва_画像é😀");
    EXPECT_EQ(U8(u"Москва_画像é😀"), std::string(u8"Москва_画像é😀"));
}

TEST(Utf, LoneSurrogatesSurvive) {
    const std::u16string names[] = {u"a\xD800", u"\xDC00z", u"\xDC00\xD800", u"\xD83D"};
    for (const std::u16string& name : names)
        EXPECT_EQ(U16(U8(name)), name);
}

TEST(Utf, InvalidBytesAreReplacedAndReported) {
    struct Case {
        const char* bytes;
        std::u16string expected;
    } cases[] = {
        {"\xC3", u"\xFFFD"},                               // cut short
        {"a\x80z", u"a\xFFFDz"},                           // a stray continuation byte
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                     // overlong
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // above U+10FFFF
        {"\xFF", u"\xFFFD"},
    };
    for (const Case& c : cases) {
        bool valid = true;
        EXPECT_EQ(U16(c.bytes, &valid), c.expected) << c.bytes;
        EXPECT_FALSE(valid) << c.bytes;
    }
}

// The length in UTF-16 units equals the length of the conversion, for random
// bytes that mix valid sequences of every length with broken ones.
TEST(Utf, Utf16LengthIsTheConversionsLength) {
    std::mt19937 rng(16);
    const char* const pieces[] = {
        "a",    "\xC3\xA9", "\xE7\x94\xBB", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\x80",
        "\xC3", "\xF0\x9F", "\xFF"};
    for (int round = 0; round < 2000; round++) {
        std::string text;
        for (int i = 0, n = rng() % 12; i < n; i++)
            text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        ASSERT_EQ(Utf16Length(text.data(), text.size()), U16(text).size()) << text;
    }
}

// A bounded copy keeps whole characters: "a" + "é" + "画" + "😀" (1+2+3+4 bytes)
// into buffers of every size from 1 to 12.
TEST(Utf, CopyUtf8CutsAtTheStartOfACharacter) {
    const std::string text = "a\xC3\xA9\xE7\x94\xBB\xF0\x9F\x98\x80";
    const char* const expected[] = {"",
                                    "a",
                                    "a",
                                    "a\xC3\xA9",
                                    "a\xC3\xA9",
                                    "a\xC3\xA9",
                                    "a\xC3\xA9\xE7\x94\xBB",
                                    "a\xC3\xA9\xE7\x94\xBB",
                                    "a\xC3\xA9\xE7\x94\xBB",
                                    "a\xC3\xA9\xE7\x94\xBB",
                                    text.c_str(),
                                    text.c_str()};
    for (size_t size = 1; size <= 12; size++) {
        char out[16];
        memset(out, 'x', sizeof out);
        CopyUtf8(text, out, size);
        EXPECT_STREQ(expected[size - 1], out) << size;
        EXPECT_EQ('x', out[size]) << "wrote past " << size << " bytes";
    }
    char untouched = 'x';
    CopyUtf8(text, &untouched, 0);
    EXPECT_EQ('x', untouched);
}

} // namespace
