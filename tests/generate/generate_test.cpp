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
#include "generate/job.h"
#include "generate/range.h"

namespace fs = std::filesystem;

namespace {

// The expansion of one entry whose variables hold these values at these
// widths; a width of 0 is a variable switched off.
std::string Expand(const char* tmpl, uint32_t a, uint32_t ad, uint32_t b = 0, uint32_t bd = 0,
                   uint32_t c = 0, uint32_t cd = 0) {
    Job job = {};
    job.url = tmpl;
    job.format = FORMAT_URLS;
    // Each variable gets a range of one value, with start and end both equal to it, so entry index
    // 0 is the job's only entry and holds exactly these values. The width decides both whether the
    // variable is on and how far its value pads.
    const uint32_t values[3] = {a, b, c}, widths[3] = {ad, bd, cd};
    for (int v = 0; v < 3; v++)
        job.variables[v] =
            JobVariable{widths[v] > 0, VARIABLE_NUMBERS, values[v], values[v], 1, widths[v]};
    std::string url;
    // Only the URL is read back: nullptr is passed for the destination's output, and the job has
    // no destination template.
    ExpandEntry(job, MakeU128(0), &url, nullptr);
    return url;
}

TEST(Expand, PadsToTheWidthAndKeepsWiderValuesWhole) {
    struct Case {
        uint32_t value, digits;
        const char* text;
    } cases[] = {
        {2, 1, "2"},
        {7, 3, "007"},
        {10, 3, "010"},
        {0, 0, ""}, // switched off
        {123, 2, "123"},
        {0, 5, "00000"},
        {4294967295u, 10, "4294967295"},
        {42, 15, "000000000000042"},
    };
    // Each case expands "&A" alone, so the text is the rendered value and nothing else. For
    // example, 7 at width 3 pads to "007", while 123 at width 2 stays "123" because padding only
    // adds zeros.
    for (const Case& c : cases)
        EXPECT_EQ(Expand("&A", c.value, c.digits), c.text)
            << c.value << " with " << c.digits << " digits";
}

TEST(Expand, FollowsTheTemplateSyntax) {
    EXPECT_EQ(Expand("pics/img&A.jpg", 2, 1), "pics/img2.jpg");
    EXPECT_EQ(Expand("x&A", 7, 3), "x007");
    EXPECT_EQ(Expand("&&A", 5, 1), "&A");      // a literal ampersand, then the letter
    EXPECT_EQ(Expand("&a-&A", 5, 2), "05-05"); // lower case names the same variable
    // Both "&x" and "&1" are dropped, which leaves the digits 1, 2 and 3 joined.
    EXPECT_EQ(Expand("1&x2&13", 5, 1), "123"); // unknown pairs vanish entirely
    EXPECT_EQ(Expand("abc&", 5, 1), "abc");    // a trailing '&' vanishes
    EXPECT_EQ(Expand("no variables", 5, 3, 6, 2, 7, 1), "no variables");
    EXPECT_EQ(Expand("a&Ab&Bc&Cd", 0, 0), "abcd"); // switched-off variables vanish
    EXPECT_EQ(Expand("&AB", 9, 1), "9B");          // only the letter after '&' counts
    EXPECT_EQ(Expand("&A&B&C", 1, 1, 22, 2, 333, 3), "122333");
    EXPECT_EQ(Expand("", 1, 1), "");
}

// The cases mark the edges: blanks are skipped before and after the digits but not between them,
// and leading zeros and a '+' are accepted. "-0" reads as zero while any other minus is refused,
// and 4294967295 is the largest value taken.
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
        // The starting value is only a sentinel: for refused inputs the test never looks at it, so
        // nothing is checked about what a refusal leaves there.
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
        // 42 appears as eight hex digits, 0000002a, after "~qv". Whatever stands before the list's
        // own name, a drive such as "C:" included, is kept as written.
        ASSERT_TRUE(FormatTempPath(out, sizeof out, c.path, 42));
        EXPECT_STREQ(out, c.temp);
    }
    char small[16];
    // "dir/~qv0000002a.tmp" needs 19 characters plus the terminator, 20 bytes in all, which is
    // more than the 16 given. So the call fails and leaves an empty string rather than a cut-off
    // path.
    EXPECT_FALSE(FormatTempPath(small, sizeof small, "dir/list.grx", 42));
    EXPECT_STREQ(small, "");
}

} // namespace
