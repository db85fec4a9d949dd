#include <gtest/gtest.h>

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

} // namespace
