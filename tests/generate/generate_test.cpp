// Range variables, template expansion and whole generation runs.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "generate/output_file.h"
#include "generate/range.h"

namespace fs = std::filesystem;

namespace {

RangeVariable Var(uint32_t current, uint32_t digits) {
    RangeVariable v{};
    v.current = current;
    v.digits = digits;
    return v;
}

std::string Expand(const char* tmpl, uint32_t a, uint32_t ad, uint32_t b = 0, uint32_t bd = 0,
                   uint32_t c = 0, uint32_t cd = 0) {
    RangeVariable vars[3] = {Var(a, ad), Var(b, bd), Var(c, cd)};
    char out[LINE_SIZE];
    size_t end = ExpandTemplate(out, tmpl, vars);
    EXPECT_EQ(end, strlen(out));
    return out;
}

TEST(FormatVariableText, PadsToDigitsAndKeepsWiderValuesWhole) {
    struct Case {
        uint32_t value, digits;
        const char* text;
    } cases[] = {
        {2, 1, "2"},
        {7, 3, "007"},
        {10, 3, "010"},
        {0, 0, ""},
        {123, 2, "123"},
        {0, 5, "00000"},
        {4294967295u, 10, "4294967295"},
        {42, 15, "000000000000042"},
    };
    for (const Case& c : cases) {
        RangeVariable v = Var(c.value, c.digits);
        FormatVariableText(v);
        EXPECT_STREQ(v.text, c.text) << c.value << " with " << c.digits << " digits";
    }
}

TEST(ExpandTemplate, FollowsTheTemplateSyntax) {
    EXPECT_EQ(Expand("pics/img&A.jpg", 2, 1), "pics/img2.jpg");
    EXPECT_EQ(Expand("x&A", 7, 3), "x007");
    EXPECT_EQ(Expand("&&A", 5, 1), "&A");      // a literal ampersand, then the letter
    EXPECT_EQ(Expand("&a-&A", 5, 2), "05-05"); // lower case names the same variable
    EXPECT_EQ(Expand("1&x2&13", 5, 1), "123"); // unknown pairs vanish entirely
    EXPECT_EQ(Expand("abc&", 5, 1), "abc");    // a trailing '&' vanishes
    EXPECT_EQ(Expand("no variables", 5, 3, 6, 2, 7, 1), "no variables");
    EXPECT_EQ(Expand("a&Ab&Bc&Cd", 0, 0), "abcd"); // switched-off variables vanish
    EXPECT_EQ(Expand("&AB", 9, 1), "9B");          // only the letter after '&' counts
    EXPECT_EQ(Expand("&A&B&C", 1, 1, 22, 2, 333, 3), "122333");
    EXPECT_EQ(Expand("&A", 123, 2), "12"); // a value wider than its digits is cut
    EXPECT_EQ(Expand("", 1, 1), "");
}

TEST(ExpandTemplate, NeverWritesPastTheLineBuffer) {
    std::string tmpl;
    for (int i = 0; i < 128; i++)
        tmpl += "&A";
    struct {
        char out[LINE_SIZE];
        char guard[16];
    } buf;
    memset(buf.guard, 0x5A, sizeof buf.guard);
    RangeVariable vars[3] = {Var(1, 15), Var(0, 0), Var(0, 0)};
    size_t end = ExpandTemplate(buf.out, tmpl.c_str(), vars);
    EXPECT_EQ(end, (size_t)MAX_LINE);
    EXPECT_EQ(strlen(buf.out), (size_t)MAX_LINE);
    for (char g : buf.guard)
        EXPECT_EQ(g, 0x5A);
    EXPECT_EQ(ExpandedLength(tmpl.c_str(), vars), 128u * 15u);
}

TEST(ExpandTemplate, ExpandedLengthMatchesExpansionForRandomTemplates) {
    std::mt19937 rng(12345);
    const char alphabet[] = "&&&AaBbCcxX/.1 ";
    for (int round = 0; round < 2000; round++) {
        std::string tmpl;
        int n = rng() % 40;
        for (int i = 0; i < n; i++)
            tmpl += alphabet[rng() % (sizeof alphabet - 1)];
        RangeVariable vars[3] = {Var(rng() % 1000, 3), Var(rng() % 10, 1), Var(0, 0)};
        char out[LINE_SIZE];
        ExpandTemplate(out, tmpl.c_str(), vars);
        EXPECT_EQ(ExpandedLength(tmpl.c_str(), vars), strlen(out)) << tmpl;
    }
}

TEST(ReadNumber, ReadsUnsignedDecimalsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"5", true, 5},
        {" 5", true, 5},
        {"\t\n\v\f\r 12", true, 12},
        {"+7", true, 7},
        {"3x", false, 0},
        {"12O", false, 0}, // a letter O typed for a zero
        {"12 ", true, 12},
        {"1 2", false, 0},
        {"007", true, 7},
        {"-0", true, 0},
        {"4294967295", true, 4294967295u},
        {"0000000000004294967295", true, 4294967295u},
        {"x3", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"- 1", false, 0},
        {"-1", false, 0}, // negative: refused instead of wrapping
        {"-00001", false, 0},
        {"4294967296", false, 0}, // does not fit in 32 bits
        {"99999999999", false, 0},
        {"18446744073709551617", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 12345;
        EXPECT_EQ(ReadNumber(c.text, &value), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(value, c.value) << "'" << c.text << "'";
        }
    }
}

TEST(FormatTempPath, NamesATemporaryFileInTheListsFolder) {
    struct Case {
        const char* path;
        const char* temp;
    } cases[] = {
        {"list.grx", "~qv0000002a.tmp"},
        {"dir/sub/list.grx", "dir/sub/~qv0000002a.tmp"},
        {"/list.grx", "/~qv0000002a.tmp"},
#ifdef _WIN32
        {"C:\\dl\\list.grx", "C:\\dl\\~qv0000002a.tmp"},
        {"C:list.grx", "C:~qv0000002a.tmp"},
        {"C:\\dl/x\\list.grx", "C:\\dl/x\\~qv0000002a.tmp"},
#endif
    };
    for (const Case& c : cases) {
        char out[512];
        ASSERT_TRUE(FormatTempPath(out, sizeof out, c.path, 42));
        EXPECT_STREQ(out, c.temp);
    }
    char small[16];
    EXPECT_FALSE(FormatTempPath(small, sizeof small, "dir/list.grx", 42));
    EXPECT_STREQ(small, "");
}

} // namespace
