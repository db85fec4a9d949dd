// The job core: the formats' bytes, its refusals, exact counting and entries
// computed from their index.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdio.h>

#include <random>
#include <string>
#include <thread>

#include "generate/job.h"
#include "generate/prepared_job.h"
#include "generate/template.h"
#include "generate/u128.h"

namespace {

// A switched-off variable; CheckJob does not check off variables, so its range plays no part.
JobVariable Off() {
    return JobVariable{false, VARIABLE_NUMBERS, 0, 0, 1, 0};
}
// The initializer's order is enabled, kind, start, end, step, width. Width 0 writes values without
// padding, as in the "urls" case where 9 to 11 become "9", "10" and "11".
JobVariable Numbers(uint32_t start, uint32_t end, uint32_t width, uint32_t step = 1) {
    return JobVariable{true, VARIABLE_NUMBERS, start, end, step, width};
}
// Start and end are the letters' character codes, and the width is fixed at 1 since each value
// renders as one character.
JobVariable Letters(char start, char end, uint32_t step = 1) {
    return JobVariable{true, VARIABLE_LETTERS, (uint32_t)start, (uint32_t)end, step, 1};
}

// outputPath stays null because these tests hand the list to memory sinks, not to a file. maxLine
// 0 is the setting under which the tests write lines of any length, even the 1.5 MiB URLs further
// down.
Job MakeJob(ListFormat format, const char* url, const char* destination, JobVariable a = Off(),
            JobVariable b = Off(), JobVariable c = Off()) {
    Job job;
    job.url = url;
    job.destination = destination;
    job.variables[0] = a;
    job.variables[1] = b;
    job.variables[2] = c;
    job.format = format;
    job.maxLine = 0;
    job.outputPath = nullptr;
    return job;
}

// A ListSink callback that appends to the std::string given as context and never fails, so it
// never writes the error code.
bool AppendToString(void* context, const void* data, size_t size, uint32_t*) {
    ((std::string*)context)->append((const char*)data, size);
    return true;
}

// The list of a job written to memory; "" when the job is refused.
std::string List(const Job& job, RunResult* result = nullptr) {
    RunResult local;
    RunResult* r = result ? result : &local;
    // CheckJob runs first and fills the result with the refusal, so a caller can read why a job
    // gave "" from the same result.
    if (CheckJob(job, r) != RUN_CREATED)
        return "";
    std::string out;
    ListSink sink = {&out, AppendToString};
    // A checked job must then be written in full. EXPECT rather than ASSERT lets the function
    // still return what was written.
    EXPECT_EQ(WriteList(job, sink, nullptr, r), RUN_CREATED);
    return out;
}

std::string Decimal(U128 value) {
    // A 128-bit value has at most 39 decimal digits, so 48 characters always hold the text and its
    // terminator.
    char text[48];
    return ToDecimal(value, text, sizeof text);
}

TEST(Formats, WriteEachFormatsBytes) {
    struct Case {
        const char* name;
        Job job;
        const char* bytes;
    } cases[] = {
        {"grx", MakeJob(FORMAT_GRX, "http://h/&A.jpg", "C:\\dl\\&A.jpg", Numbers(1, 2, 2)),
         "URL: http://h/01.jpg\r\nFile: C:\\dl\\01.jpg\r\n"
         "URL: http://h/02.jpg\r\nFile: C:\\dl\\02.jpg\r\n"},
        {"grx with an empty destination", MakeJob(FORMAT_GRX, "u", ""), "URL: u\r\nFile: \r\n"},
        {"aria2", MakeJob(FORMAT_ARIA2, "http://h/&A", "/srv/d/&A.bin", Numbers(8, 9, 1)),
         "http://h/8\n dir=/srv/d\n out=8.bin\nhttp://h/9\n dir=/srv/d\n out=9.bin\n"},
#ifdef _WIN32 // a drive, and '\' separating folders
        {"aria2 Windows folder", MakeJob(FORMAT_ARIA2, "u", "C:\\dl\\x.jpg"),
         "u\n dir=C:\\dl\n out=x.jpg\n"},
        {"aria2 drive root", MakeJob(FORMAT_ARIA2, "u", "C:\\x.jpg"), "u\n dir=C:\\\n out=x.jpg\n"},
        {"aria2 drive folder and a value",
         MakeJob(FORMAT_ARIA2, "u", "C:\\dl\\x&A.jpg", Numbers(7, 7, 0)),
         "u\n dir=C:\\dl\n out=x7.jpg\n"},
        {"aria2 drive with '/'", MakeJob(FORMAT_ARIA2, "u", "c:/dl/x.jpg"),
         "u\n dir=c:/dl\n out=x.jpg\n"},
        {"aria2 relative folders with '\\'", MakeJob(FORMAT_ARIA2, "u", "dl\\x.jpg"),
         "u\n out=dl\\x.jpg\n"},
        // aria2 joins "\" and "x.jpg" as "\/x.jpg" and then makes it "//x.jpg"
        {"aria2 the root of the current drive", MakeJob(FORMAT_ARIA2, "u", "\\x.jpg"),
         "u\n dir=/\n out=x.jpg\n"},
        {"aria2 a folder of the current drive", MakeJob(FORMAT_ARIA2, "u", "\\dl\\x.jpg"),
         "u\n dir=\\dl\n out=x.jpg\n"},
        {"aria2 a network folder", MakeJob(FORMAT_ARIA2, "u", "\\\\srv\\share\\x.jpg"),
         "u\n dir=\\\\srv\\share\n out=x.jpg\n"},
#else // '\' is a character of a name
        {"aria2 backslash in a name", MakeJob(FORMAT_ARIA2, "u", "C:\\dl\\x.jpg"),
         "u\n out=C:\\dl\\x.jpg\n"},
        {"aria2 a drive is a name", MakeJob(FORMAT_ARIA2, "u", "C:x.jpg"), "u\n out=C:x.jpg\n"},
        {"aria2 backslash after a root", MakeJob(FORMAT_ARIA2, "u", "/d/a\\b1.jpg"),
         "u\n dir=/d\n out=a\\b1.jpg\n"},
#endif
        {"aria2 root", MakeJob(FORMAT_ARIA2, "u", "/x.jpg"), "u\n dir=/\n out=x.jpg\n"},
        {"aria2 no folder", MakeJob(FORMAT_ARIA2, "u", "x&A.jpg", Numbers(3, 3, 0)),
         "u\n out=x3.jpg\n"},
        {"aria2 relative folders go whole in out=",
         MakeJob(FORMAT_ARIA2, "u", "d&A/f", Numbers(1, 1, 2)), "u\n out=d01/f\n"},
        {"aria2 no destination", MakeJob(FORMAT_ARIA2, "u&A", nullptr, Numbers(1, 2, 0)),
         "u1\nu2\n"},
        {"curl", MakeJob(FORMAT_CURL, "http://h/[&A]", "C:\\dl\\\"&A\".jpg", Numbers(5, 5, 1)),
         "globoff\nfail\ncreate-dirs\nurl = \"http://h/[5]\"\noutput = "
         "\"C:\\\\dl\\\\\\\"5\\\".jpg\"\n"},
        {"curl without destination", MakeJob(FORMAT_CURL, "http://h/&A", nullptr, Numbers(1, 2, 0)),
         "globoff\nfail\nremote-name-all\nurl = \"http://h/1\"\nurl = \"http://h/2\"\n"},
        {"curl percent-encodes what it refuses raw",
         MakeJob(FORMAT_CURL, "http://h/a b\x7f\x01\xc3\xa9%&A", nullptr, Numbers(1, 1, 0)),
         "globoff\nfail\nremote-name-all\nurl = \"http://h/a%20b%7F%01\xc3\xa9%1\"\n"},
        {"aria2 and urls percent-encode blanks and control characters",
         MakeJob(FORMAT_ARIA2, "http://h/a b\t\x0b\x7f\xc3\xa9 ", "d \x01", Numbers(1, 1, 0)),
         "http://h/a%20b%09%0B%7F\xc3\xa9%20\n out=d \x01\n"},
        {"urls percent-encodes a blank at the end",
         MakeJob(FORMAT_URLS, "http://h/&A ", nullptr, Numbers(1, 1, 0)), "http://h/1%20\n"},
        {"curl writes the file '-' as ./-", MakeJob(FORMAT_CURL, "u&A", "-", Numbers(1, 1, 0)),
         "globoff\nfail\ncreate-dirs\nurl = \"u1\"\noutput = \"./-\"\n"},
        {"curl: '-' beside a value is a name", MakeJob(FORMAT_CURL, "u&A", "-&A", Numbers(1, 1, 0)),
         "globoff\nfail\ncreate-dirs\nurl = \"u1\"\noutput = \"-1\"\n"},
        {"urls", MakeJob(FORMAT_URLS, "http://h/?p=&A", nullptr, Numbers(9, 11, 0)),
         "http://h/?p=9\nhttp://h/?p=10\nhttp://h/?p=11\n"},
        {"nesting, steps and letters",
         MakeJob(FORMAT_URLS, "&a&b&c", nullptr, Numbers(0, 10, 3, 5), Letters('a', 'e', 2),
                 Letters('X', 'Y')),
         "000aX\n000aY\n000cX\n000cY\n000eX\n000eY\n005aX\n005aY\n005cX\n005cY\n005eX\n005eY\n"
         "010aX\n010aY\n010cX\n010cY\n010eX\n010eY\n"},
        {"a variable on but unused repeats entries",
         MakeJob(FORMAT_URLS, "u&&&x&", nullptr, Numbers(1, 3, 1)), "u&\nu&\nu&\n"},
        {"a value wider than its width is whole",
         MakeJob(FORMAT_URLS, "&A", nullptr, Numbers(98, 101, 2)), "98\n99\n100\n101\n"},
    };
    // For every case three numbers must agree: the length of the expected bytes, CountJob's
    // prediction in decimal, and the run's own byte total. The run's total is compared with the
    // low 64 bits of the count, since these lists are small.
    for (const Case& c : cases) {
        RunResult r;
        EXPECT_EQ(List(c.job, &r), c.bytes) << c.name;
        JobCount count = CountJob(c.job);
        EXPECT_EQ(Decimal(count.bytes), std::to_string(strlen(c.bytes))) << c.name;
        EXPECT_EQ(count.bytes.lo, r.bytes) << c.name;
    }
}

// Each case gives the outcome, the refusal and whether the refused text is the destination. The
// created cases expect REFUSE_NONE and false, so a created job's result carries no reason and no
// destination flag.
TEST(Formats, RefuseWhatTheirReaderWouldMisread) {
    struct Case {
        Job job;
        RunOutcome outcome;
        JobRefusal refusal;
        bool inDestination;
    } cases[] = {
        {MakeJob(FORMAT_GRX, "u\n", "d"), RUN_REFUSED, REFUSE_LINE_BREAK, false},
        {MakeJob(FORMAT_GRX, "u", "d\r"), RUN_REFUSED, REFUSE_LINE_BREAK, true},
        // A urls list takes no destination, whatever it holds; a URL's line
        // break is refused first in every format.
        {MakeJob(FORMAT_URLS, "u", "d\r"), RUN_REFUSED, REFUSE_NO_DESTINATION, true},
        {MakeJob(FORMAT_URLS, "u\n", "d\r"), RUN_REFUSED, REFUSE_LINE_BREAK, false},
        {MakeJob(FORMAT_GRX, "u\r", nullptr), RUN_REFUSED, REFUSE_LINE_BREAK, false},
        {MakeJob(FORMAT_CURL, "u", "d\n"), RUN_REFUSED, REFUSE_LINE_BREAK, true},
        {MakeJob(FORMAT_GRX, "u", nullptr), RUN_REFUSED, REFUSE_NEEDS_DESTINATION, true},
        {MakeJob(FORMAT_URLS, "u", "d"), RUN_REFUSED, REFUSE_NO_DESTINATION, true},
        {MakeJob(FORMAT_ARIA2, "u\t", nullptr), RUN_CREATED, REFUSE_NONE, false}, // %09
        {MakeJob(FORMAT_ARIA2, "u", "d\tx"), RUN_REFUSED, REFUSE_TAB, true},
        {MakeJob(FORMAT_ARIA2, "#u", nullptr), RUN_REFUSED, REFUSE_URL_START, false},
        {MakeJob(FORMAT_ARIA2, " u", nullptr), RUN_REFUSED, REFUSE_URL_START, false},
        {MakeJob(FORMAT_ARIA2, "&B#u", nullptr), RUN_REFUSED, REFUSE_URL_START, false},
        {MakeJob(FORMAT_URLS, "\tu", nullptr), RUN_REFUSED, REFUSE_URL_START, false},
        {MakeJob(FORMAT_URLS, "#u", nullptr), RUN_REFUSED, REFUSE_URL_START, false},
        {MakeJob(FORMAT_CURL, " u", "d"), RUN_REFUSED, REFUSE_URL_START, false},
        {MakeJob(FORMAT_CURL, "\x7fu", nullptr), RUN_REFUSED, REFUSE_URL_START, false},
        {MakeJob(FORMAT_URLS, "u \t\x01", nullptr), RUN_CREATED, REFUSE_NONE, false},
        {MakeJob(FORMAT_GRX, " u", "d"), RUN_CREATED, REFUSE_NONE, false},
        {MakeJob(FORMAT_ARIA2, "", nullptr), RUN_REFUSED, REFUSE_EMPTY_URL, false},
        {MakeJob(FORMAT_GRX, "&B", "d"), RUN_REFUSED, REFUSE_EMPTY_URL, false},
        {MakeJob(FORMAT_ARIA2, "u", "a/ b"), RUN_REFUSED, REFUSE_BLANK_NAME, true},
        {MakeJob(FORMAT_ARIA2, "u", "a /b"), RUN_REFUSED, REFUSE_BLANK_NAME, true},
        {MakeJob(FORMAT_ARIA2, "u", "a//b"), RUN_REFUSED, REFUSE_BLANK_NAME, true},
        {MakeJob(FORMAT_ARIA2, "u", "a/&B/b"), RUN_REFUSED, REFUSE_BLANK_NAME, true},
        {MakeJob(FORMAT_ARIA2, "u", "/a b/c d"), RUN_CREATED, REFUSE_NONE, false},
        {MakeJob(FORMAT_CURL, "u", "a/ b"), RUN_CREATED, REFUSE_NONE, false},
        {MakeJob(FORMAT_ARIA2, "u", "dir/"), RUN_REFUSED, REFUSE_EMPTY_FILE_NAME, true},
        {MakeJob(FORMAT_CURL, "u", "dir/&B"), RUN_REFUSED, REFUSE_EMPTY_FILE_NAME, true},
        {MakeJob(FORMAT_ARIA2, "&A#u", nullptr, Numbers(1, 2, 1)), RUN_CREATED, REFUSE_NONE, false},
        {MakeJob(FORMAT_CURL, "u", "dir/&A", Numbers(1, 2, 1)), RUN_CREATED, REFUSE_NONE, false},
        {MakeJob(FORMAT_URLS, "u", ""), RUN_CREATED, REFUSE_NONE, false},
#ifdef _WIN32 // a drive's current folder, which aria2 does not know
        {MakeJob(FORMAT_ARIA2, "u", "C:x.jpg"), RUN_REFUSED, REFUSE_DRIVE_RELATIVE, true},
        {MakeJob(FORMAT_ARIA2, "u", "c:dl\\x.jpg"), RUN_REFUSED, REFUSE_DRIVE_RELATIVE, true},
        {MakeJob(FORMAT_ARIA2, "u", "&BC:&A", Numbers(1, 2, 0)), RUN_REFUSED, REFUSE_DRIVE_RELATIVE,
         true},
        {MakeJob(FORMAT_CURL, "u", "C:x.jpg"), RUN_CREATED, REFUSE_NONE, false}, // curl knows it
#endif
    };
    // URL-start refusals follow the expanded text. "&B#u" with B off becomes "#u" and is refused,
    // while "&A#u" with A on starts with a digit and is written.
    for (const Case& c : cases) {
        RunResult r;
        EXPECT_EQ(CheckJob(c.job, &r), c.outcome) << c.job.url << " " << c.job.format;
        EXPECT_EQ(r.refusal, c.refusal) << c.job.url << " " << c.job.format;
        EXPECT_EQ(r.inDestination, c.inDestination) << c.job.url << " " << c.job.format;
    }
}

// Percent-encodes what a URL line of an aria2, curl or urls list must not hold
// raw, written here apart from the core as the oracle: blanks, control
// characters and DEL.
std::string Encoded(const std::string& url) {
    // Every byte is formatted, but the %XX text is used only for bytes up to 0x20 and for DEL.
    // Bytes from 0x80 up, such as the two of UTF-8 "é", stay raw, as the curl case above expects.
    // hex holds '%', two digits and the terminator.
    std::string out;
    for (unsigned char c : url) {
        char hex[4];
        snprintf(hex, sizeof hex, "%%%02X", c);
        out += c <= 0x20 || c == 0x7F ? std::string(hex) : std::string(1, (char)c);
    }
    return out;
}

// For random URL templates full of blanks, TABs, control characters and '#':
// the job is refused exactly when its URL would start with one of them, and
// otherwise each list's URL lines are the expanded URLs, encoded; the count is
// the list's size.
TEST(Formats, UrlsAreWrittenEncodedOrRefusedForRandomTemplates) {
    // A fixed seed makes the 600 templates the same on every run, so a failure can be replayed.
    std::mt19937 rng(11);
    // sizeof alphabet - 1 leaves out the terminating NUL. The last two bytes are UTF-8 "é" taken
    // one at a time, so templates also hold lone high bytes.
    const char alphabet[] = " \t\x01\x7f#&AaBx/%\xc3\xa9";
    const ListFormat formats[] = {FORMAT_ARIA2, FORMAT_CURL, FORMAT_URLS};
    int written = 0, refused = 0;
    for (int round = 0; round < 600; round++) {
        std::string url;
        for (int i = 0, n = 1 + rng() % 10; i < n; i++)
            url += alphabet[rng() % (sizeof alphabet - 1)];
        // A takes 9 and 10 unpadded and B the letters x and y. So every entry of a job starts with
        // the same kind of character, and the first entry stands for all of them.
        JobVariable a = rng() % 2 ? Numbers(9, 10, 0) : Off();
        JobVariable b = rng() % 2 ? Letters('x', 'y') : Off();
        ListFormat format = formats[rng() % 3];
        Job job = MakeJob(format, url.c_str(), nullptr, a, b);
        std::string first;
        // The first entry is expanded before the check, because the test compares the refusal with
        // what the expanded URL starts with, not with the template.
        ExpandEntry(job, MakeU128(0), &first, nullptr);
        RunResult r;
        if (CheckJob(job, &r) != RUN_CREATED) {
            // Other refusals are skipped without being counted, so only URL-start refusals weigh
            // in the total checked at the end.
            if (r.outcome != RUN_REFUSED || r.refusal != REFUSE_URL_START)
                continue; // another refusal: an '&' at the end, an empty URL...
            unsigned char c = (unsigned char)first[0];
            EXPECT_TRUE(c == '#' || c <= 0x20 || c == 0x7F) << url;
            refused++;
            continue;
        }
        ASSERT_FALSE(first.empty()) << url;
        unsigned char c = (unsigned char)first[0];
        EXPECT_FALSE(c == '#' || c <= 0x20 || c == 0x7F) << url;
        // Without a destination a curl list opens with globoff, fail and remote-name-all, while
        // aria2 and urls lists have no header.
        std::string expected = format == FORMAT_CURL ? "globoff\nfail\nremote-name-all\n" : "";
        JobCount count = CountJob(job);
        // There are at most four entries here (two values of A times two of B), so the low half of
        // the count is the whole count.
        for (uint64_t i = 0; i < count.entries.lo; i++) {
            std::string expanded;
            ExpandEntry(job, MakeU128(i), &expanded, nullptr);
            std::string line = Encoded(expanded);
            // Quoting comes after the encoding. The alphabet holds no '"' or '\', so the escaping
            // changes nothing here, and what the curl line adds is the url = "..." wrapping.
            if (format == FORMAT_CURL) { // inside curl's quotes
                std::string quoted;
                for (char ch : line)
                    quoted += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
                line = "url = \"" + quoted + "\"";
            }
            expected += line + "\n";
        }
        std::string list = List(job);
        ASSERT_EQ(list, expected) << url << " " << FormatName(format);
        EXPECT_EQ(Decimal(count.bytes), std::to_string(list.size())) << url;
        written++;
    }
    // Both answers are common: the comparison is not one-sided.
    EXPECT_GT(written, 100);
    EXPECT_GT(refused, 100);
}

TEST(CheckJob, NamesTheBadRangeAndTheLongLine) {
    RunResult r;
    // The second variable runs from 5 down to 4, an end below its start. r.variable counts from 0,
    // so it names the second.
    EXPECT_EQ(CheckJob(MakeJob(FORMAT_URLS, "u", nullptr, Numbers(1, 1, 1), Numbers(5, 4, 1)), &r),
              RUN_BAD_RANGE);
    EXPECT_EQ(r.variable, 1);
    // A step of 0 is a bad range too, here on the third variable.
    EXPECT_EQ(CheckJob(MakeJob(FORMAT_URLS, "u", nullptr, Off(), Off(), Numbers(1, 2, 1, 0)), &r),
              RUN_BAD_RANGE);
    EXPECT_EQ(r.variable, 2);
    // Off variables are not checked: their texts play no part.
    EXPECT_EQ(CheckJob(MakeJob(FORMAT_URLS, "u", nullptr,
                               JobVariable{false, VARIABLE_NUMBERS, 9, 1, 0, 0}),
                       &r),
              RUN_CREATED);

    // With width 15 the URL is 15 characters, and the destination, "x" plus 15 digits, is 16. So a
    // limit of 15 refuses the destination, and 16, its exact length, is allowed.
    Job job = MakeJob(FORMAT_GRX, "&A", "x&A", Numbers(0, 1, 15));
    job.maxLine = 15;
    EXPECT_EQ(CheckJob(job, &r), RUN_LINE_TOO_LONG);
    EXPECT_TRUE(r.inDestination);
    job.maxLine = 16;
    EXPECT_EQ(CheckJob(job, &r), RUN_CREATED);
    // At width 0 the last value, 1000, is the longest: 13 characters plus 4 digits make a
    // 17-character URL against the limit of 16, while the destination "x1000" stays short.
    job.variables[0] = Numbers(0, 1000, 0); // plain values: the widest is the last
    job.url = "0123456789012&A";
    EXPECT_EQ(CheckJob(job, &r), RUN_LINE_TOO_LONG);
    EXPECT_FALSE(r.inDestination);
    // Characters as an edit field counts them: "З" takes two bytes and one
    // unit, "😀" four bytes and two units (in a curl config: GRX's code page
    // would refuse them).
    job.format = FORMAT_CURL;
    job.url = "\xd0\x97\xd0\x97\xd0\x97\xd0\x97\xd0\x97\xd0\x97\xd0\x97\xd0\x97\xd0\x97\xd0\x97\xd0"
              "\x97\xd0\x97&A";
    // Counted in bytes, these 12 letters would be 24, plus 4 digits 28, and the job would be
    // refused.
    EXPECT_EQ(CheckJob(job, &r), RUN_CREATED); // 12 + 4 = 16
    job.url = "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0"
              "\x9f\x98\x80&Ax";
    // Counted as code points, the 6 emoji would make 6 + 4 + 1 = 11 and pass, so it is the two
    // units per emoji that push the line past 16.
    EXPECT_EQ(CheckJob(job, &r), RUN_LINE_TOO_LONG); // 12 + 4 + 1 = 17
    EXPECT_FALSE(r.inDestination);
}

TEST(CountJob, CountsAllThreeVariablesAtTheirWidest) {
    Job job = MakeJob(FORMAT_GRX, "&A&B&C", "d", Numbers(0, 4294967295u, 10),
                      Numbers(0, 4294967295u, 10), Numbers(0, 4294967295u, 10));
    // Each variable has 2^32 values, so the product 2^96 needs the high half of the count. Every
    // value pads to 10 digits, and 4294967295 already has 10, so every URL is 30 characters.
    JobCount count = CountJob(job);
    EXPECT_EQ(Decimal(count.entries), "79228162514264337593543950336"); // 2^96
    // Per entry: "URL: " + 30 digits + "\r\nFile: d\r\n".
    EXPECT_EQ(Decimal(count.bytes), Decimal(Mul(count.entries, 5 + 30 + 2 + 7 + 2, nullptr)));
    EXPECT_FALSE(count.overflow);

    std::string url, destination;
    // The last index gives every variable its end value.
    ExpandEntry(job, Sub(count.entries, MakeU128(1)), &url, &destination);
    EXPECT_EQ(url, "429496729542949672954294967295");
    EXPECT_EQ(destination, "d");
    // C runs fastest, as in the nesting case: index 2^32 + 7 splits into A = 0, B = 1 and C = 7,
    // each padded to ten digits.
    ExpandEntry(job, MakeU128(4294967296ull + 7), &url, &destination);
    EXPECT_EQ(url, "000000000000000000010000000007");
}

// Steps cut the values. 5 to 105 by 50 gives 5, 55 and 105. 7 to 1000 by 7 stops at 994, giving
// 142 values all padded to 3 digits, none wider. a to z by 2 gives 13 letters.
TEST(CountJob, CountsPlainValuesAcrossPowersOfTen) {
    struct Case {
        JobVariable variable;
        uint64_t entries, valueBytes;
    } cases[] = {
        {Numbers(1, 100, 0), 100, 9 + 90 * 2 + 3},
        {Numbers(0, 4294967295u, 0), 4294967296ull,
         10 + 90 * 2 + 900 * 3 + 9000 * 4 + 90000 * 5 + 900000 * 6 + 9000000ull * 7 +
             90000000ull * 8 + 900000000ull * 9 + 3294967296ull * 10},
        {Numbers(5, 105, 0, 50), 3, 1 + 2 + 3},
        {Numbers(7, 1000, 3, 7), 142, 142 * 3 + 0},
        {Letters('a', 'z', 2), 13, 13},
    };
    // Each list is one "&A" line per entry, so the bytes are the digits plus one newline per
    // entry. For example, 1 to 100 takes 9 one-digit values, 90 two-digit ones and "100", 192
    // bytes, plus 100 newlines.
    for (const Case& c : cases) {
        Job job = MakeJob(FORMAT_URLS, "&A", nullptr, c.variable);
        JobCount count = CountJob(job);
        EXPECT_EQ(Decimal(count.entries), std::to_string(c.entries)) << c.variable.end;
        EXPECT_EQ(Decimal(count.bytes), std::to_string(c.valueBytes + c.entries)) << c.variable.end;
    }
}

// For random jobs in every format: the count equals the bytes written, and
// the list's entries are those ExpandEntry computes from their index.
TEST(CountJob, MatchesTheListAndExpandEntryForRandomJobs) {
    std::mt19937 rng(7);
    // '&' appears three times so that variable pairs, "&&" and dropped pairs are common. '"' and
    // '\' exercise curl's escaping, and '/' exercises aria2's folder split.
    const char alphabet[] = "&&&AaBbCc/\\x.\"9";
    int compared = 0;
    for (int round = 0; round < 300; round++) {
        std::string tmpl[2];
        for (std::string& t : tmpl)
            for (int i = 0, n = 1 + rng() % 12; i < n; i++)
                t += alphabet[rng() % (sizeof alphabet - 1)];
        // The leading 'h' keeps every URL non-empty and off the refused starting characters. The
        // trailing 'f' usually gives the destination a file name, though a final '&' before it
        // makes "&f", which vanishes.
        tmpl[0] = "h" + tmpl[0];
        tmpl[1] += "f";
        JobVariable vars[3];
        for (JobVariable& v : vars) {
            // A quarter of the variables are off. The rest start below 120 and take at most 30
            // values, with a width of 0 to 3 and a step of 1 to 4.
            uint32_t start = rng() % 120;
            v = rng() % 4 == 0 ? Off()
                               : Numbers(start, start + rng() % 30, rng() % 4, 1 + rng() % 4);
        }
        // Only the formats before FORMAT_URLS (grx, aria2 and curl) are picked, since every job
        // here has a destination and a urls list refuses one.
        ListFormat format = (ListFormat)(rng() % FORMAT_URLS);
        Job job = MakeJob(format, tmpl[0].c_str(), tmpl[1].c_str(), vars[0], vars[1], vars[2]);
        RunResult r;
        if (CheckJob(job, &r) != RUN_CREATED)
            continue;
        std::string list = List(job);
        JobCount count = CountJob(job);
        ASSERT_EQ(Decimal(count.bytes), std::to_string(list.size())) << tmpl[0] << " " << tmpl[1];

        // A urls copy of the job, without its destination, writes just the expanded URLs one per
        // line. This lets the list be compared with ExpandEntry entry by entry.
        Job urls = job;
        urls.format = FORMAT_URLS;
        urls.destination = nullptr;
        std::string expected, url;
        // At most 30 values for each of three variables makes 27000 entries, so the low half holds
        // the count.
        for (uint64_t i = 0; i < count.entries.lo; i++) {
            ExpandEntry(job, MakeU128(i), &url, nullptr);
            expected += url + "\n";
        }
        ASSERT_EQ(List(urls), expected) << tmpl[0];
        compared++;
    }
    EXPECT_GT(compared, 200); // most random jobs are valid: the comparison is not vacuous
}

// Parts of random jobs: each part's list starts at its first entry computed
// from the index, holds the format's header, and the parts' entries joined are
// the whole list; each part's count is its bytes.
TEST(JobPart, PartsJoinToTheWholeListAndCountTheirBytes) {
    std::mt19937 rng(11);
    const char alphabet[] = "&AaBbCc/x9";
    for (int round = 0; round < 200; round++) {
        std::string tmpl[2];
        for (std::string& t : tmpl)
            for (int i = 0, n = 1 + rng() % 8; i < n; i++)
                t += alphabet[rng() % (sizeof alphabet - 1)];
        tmpl[0] = "h" + tmpl[0];
        tmpl[1] += "f";
        JobVariable vars[3];
        for (JobVariable& v : vars) {
            uint32_t start = rng() % 120;
            v = rng() % 4 == 0 ? Off()
                               : Numbers(start, start + rng() % 30, rng() % 4, 1 + rng() % 4);
        }
        ListFormat format = (ListFormat)(rng() % FORMAT_URLS);
        Job job = MakeJob(format, tmpl[0].c_str(), tmpl[1].c_str(), vars[0], vars[1], vars[2]);
        PreparedJob p;
        // PrepareJob also runs the check, and its outcome is read from p.check.
        PrepareJob(job, &p);
        if (p.check.outcome != RUN_CREATED)
            continue;
        std::string whole = List(job), joined;
        // One to nine parts, which can be more than the entries, so some parts hold none.
        uint64_t parts = 1 + rng() % 9;
        for (uint64_t k = 1; k <= parts; k++) {
            // Parts are numbered from 1 up to parts.
            JobSlice slice = JobPart(p.entries, k, parts);
            std::string out;
            ListSink sink = {&out, AppendToString};
            RunResult r;
            ASSERT_EQ(WritePrepared(p, &slice, sink, nullptr, &r), RUN_CREATED);
            ASSERT_EQ(Decimal(CountPrepared(p, &slice).bytes), std::to_string(out.size()));
            // Every part, an empty one included, opens with the format's header, so each part is a
            // list of its own.
            ASSERT_EQ(out.compare(0, p.shape.header.size(), p.shape.header), 0);
            // Dropping the header from every part after the first leaves it once in the joined
            // text, as in the whole list.
            joined += out.substr(k == 1 ? 0 : p.shape.header.size());
        }
        ASSERT_EQ(joined, whole) << tmpl[0] << " " << tmpl[1] << " " << parts;
    }
}

TEST(JobPart, SlicesByTheFormulaAtAnySize) {
    const U128 kHuge = {1ull << 32, 0}; // 2^96
    // In the last case, (part - 1) × entries would need about 160 bits, past 128, yet the expected
    // values are the formula's. The last part takes the ceiling of 2^96 / (2^64 - 1), which is
    // 2^32 + 1, and starts that far before the end.
    struct Case {
        U128 entries;
        uint64_t part, parts;
        const char* first;
        const char* count;
    } cases[] = {
        {MakeU128(10), 1, 3, "0", "3"},
        {MakeU128(10), 2, 3, "3", "3"},
        {MakeU128(10), 3, 3, "6", "4"},
        {MakeU128(2), 2, 5, "0", "0"},
        {MakeU128(2), 3, 5, "0", "1"},
        {MakeU128(2), 5, 5, "1", "1"},
        {kHuge, 3, 3, "52818775009509558395695966890", "26409387504754779197847983446"},
        {kHuge, UINT64_MAX, UINT64_MAX, "79228162514264337589248983039", "4294967297"},
    };
    // The cases follow first = floor((part - 1) × entries / parts) and count = floor(part ×
    // entries / parts) - first. So 10 entries in 3 parts start at 0, 3 and 6 with counts 3, 3 and
    // 4, and 2 entries in 5 parts leave parts 1, 2 and 4 empty.
    for (const Case& c : cases) {
        JobSlice s = JobPart(c.entries, c.part, c.parts);
        EXPECT_EQ(Decimal(s.first), c.first) << c.part << "/" << c.parts;
        EXPECT_EQ(Decimal(s.count), c.count) << c.part << "/" << c.parts;
    }
}

TEST(WriteList, StopsAtCancelAndReportsSinkErrors) {
    Job job = MakeJob(FORMAT_URLS, "u&A", nullptr, Numbers(0, 999999, 6));
    // The stop is asked for before the run starts, so no entry is written.
    std::atomic<bool> cancel{true};
    RunControl control = {&cancel, nullptr};
    std::string out;
    ListSink sink = {&out, AppendToString};
    RunResult r;
    EXPECT_EQ(WriteList(job, sink, &control, &r), RUN_CANCELLED);
    EXPECT_EQ(r.entries, 0u);

    // The failing sink reports code 28 and refuses the data. WriteList turns that into
    // RUN_FILE_ERROR and hands the code on in r.error.
    ListSink failing = {nullptr, [](void*, const void*, size_t, uint32_t* error) {
                            *error = 28;
                            return false;
                        }};
    EXPECT_EQ(WriteList(job, failing, nullptr, &r), RUN_FILE_ERROR);
    EXPECT_EQ(r.error, 28u);

    RunProgress progress;
    // Progress without a cancel flag: at the end the counters hold all 1000000 entries (0 to
    // 999999) and every byte the sink received.
    control = {nullptr, &progress};
    EXPECT_EQ(WriteList(job, sink, &control, &r), RUN_CREATED);
    EXPECT_EQ(progress.entries.load(), 1000000u);
    EXPECT_EQ(progress.bytes.load(), out.size());
}

// A sink that keeps what it is given and checks, at each call, that the
// progress counter tells the bytes written before it; it may be slow, fail at
// a call or ask for a stop at a call (as the dialog's Stop button does).
struct Recorder {
    std::string out;
    size_t calls = 0;
    bool slow = false;
    size_t failAt = 0;   // 1-based; 0: never
    size_t cancelAt = 0; // 1-based; 0: never
    // Must be set whenever cancelAt is not 0, since Record stores through it.
    std::atomic<bool>* cancel = nullptr;
    RunProgress* progress = nullptr;
    // Cleared at the first call where the counter differs from the bytes already kept.
    bool progressBehind = true; // the counter never ran ahead of the bytes written
};

bool Record(void* context, const void* data, size_t size, uint32_t* error) {
    Recorder& r = *(Recorder*)context;
    r.calls++;
    // The counter is compared before this call's data is appended, so it must tell exactly the
    // bytes of earlier calls, no more.
    if (r.progress && r.progress->bytes.load() != r.out.size())
        r.progressBehind = false;
    if (r.slow)
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    // The stop is asked for before the failure check, and a failing call appends nothing, so out
    // holds only the data of calls that succeeded.
    if (r.calls == r.cancelAt)
        r.cancel->store(true);
    if (r.calls == r.failAt) {
        *error = 28;
        return false;
    }
    r.out.append((const char*)data, size);
    return true;
}

// The list as the brute force writes it: every entry expanded from its index.
std::string ExpandedList(const PreparedJob& p) {
    std::string list, url, destination;
    // These jobs have far fewer than 2^64 entries, so the low half is the whole count.
    for (uint64_t i = 0; i < p.entries.lo; i++) {
        ExpandPrepared(p, MakeU128(i), &url, &destination);
        // Only GRX and urls lines are rebuilt here, so the cases below use only those two formats.
        list += p.job.format == FORMAT_GRX ? "URL: " + url + "\r\nFile: " + destination + "\r\n"
                                           : url + "\n";
    }
    return list;
}

// Lists of several megabytes pass the run's blocks: written by its second
// thread, slow sink or fast, with entries short and longer than a block,
// they are the brute force's bytes, and the progress counter follows the
// bytes written.
TEST(WriteList, LongListsAreTheExpansionOfEveryEntry) {
    // About 1.5 MiB of 'x' make each entry larger than a block.
    const std::string huge = "http://h/" + std::string(1536 * 1024, 'x') + "/&A";
    // In the grx case A grows from 1 to 5 digits and B takes 1 and 3, giving 99999 × 2 entries
    // whose lengths change as the run goes.
    struct Case {
        const char* name;
        Job job;
        bool slow;
    } cases[] = {
        {"urls",
         MakeJob(FORMAT_URLS, "http://h/&A/&B.jpg", nullptr, Numbers(0, 199, 3),
                 Numbers(0, 999, 0)),
         false},
        {"urls, a slow sink",
         MakeJob(FORMAT_URLS, "http://h/&A/&B.jpg", nullptr, Numbers(0, 199, 3),
                 Numbers(0, 999, 0)),
         true},
        {"grx, values that grow a digit",
         MakeJob(FORMAT_GRX, "u&A", "d\\&A&B", Numbers(1, 99999, 0), Numbers(1, 3, 0, 2)), false},
        {"entries larger than a block",
         MakeJob(FORMAT_URLS, huge.c_str(), nullptr, Numbers(1, 5, 0)), true},
    };
    for (const Case& c : cases) {
        PreparedJob p;
        PrepareJob(c.job, &p);
        ASSERT_EQ(p.check.outcome, RUN_CREATED) << c.name;
        RunProgress progress;
        RunControl control = {nullptr, &progress};
        Recorder recorder;
        recorder.slow = c.slow;
        recorder.progress = &progress;
        ListSink sink = {&recorder, Record};
        RunResult r;
        ASSERT_EQ(WritePrepared(p, nullptr, sink, &control, &r), RUN_CREATED) << c.name;
        std::string expected = ExpandedList(p);
        EXPECT_GT(expected.size(), 3u << 20) << c.name; // past the ring of blocks
        EXPECT_TRUE(recorder.out == expected) << c.name;
        EXPECT_EQ(r.bytes, expected.size()) << c.name;
        EXPECT_EQ(r.entries, p.entries.lo) << c.name;
        EXPECT_EQ(progress.bytes.load(), expected.size()) << c.name;
        EXPECT_EQ(progress.entries.load(), p.entries.lo) << c.name;
        EXPECT_TRUE(recorder.progressBehind) << c.name;
    }
}

// A write that fails ends the run with its error, and nothing is written after
// it; a stop asked for during the run ends it after a few more blocks at most.
// Either way the result tells the bytes that went out.
TEST(WriteList, AFailureOrAStopDuringALongListEndsIt) {
    // A million entries of about 21 bytes each with the newline, far more than a few blocks, so a
    // failure or stop at an early call always cuts the list short.
    Job job =
        MakeJob(FORMAT_URLS, "http://h/&A/&B.jpg", nullptr, Numbers(0, 999, 3), Numbers(0, 999, 3));
    struct Case {
        size_t failAt, cancelAt;
        bool slow;
    } cases[] = {{1, 0, false}, {2, 0, false}, {5, 0, true}, {0, 1, false}, {0, 3, true}};
    for (const Case& c : cases) {
        std::atomic<bool> cancel{false};
        RunProgress progress;
        RunControl control = {&cancel, &progress};
        Recorder recorder;
        recorder.failAt = c.failAt;
        recorder.cancelAt = c.cancelAt;
        recorder.cancel = &cancel;
        recorder.slow = c.slow;
        ListSink sink = {&recorder, Record};
        RunResult r;
        RunOutcome outcome = WriteList(job, sink, &control, &r);
        std::string where =
            "fail at " + std::to_string(c.failAt) + ", stop at " + std::to_string(c.cancelAt);
        if (c.failAt) {
            EXPECT_EQ(outcome, RUN_FILE_ERROR) << where;
            EXPECT_EQ(r.error, 28u) << where;
            // The sink is called exactly failAt times: after the failing call nothing more is
            // handed to it.
            EXPECT_EQ(recorder.calls, c.failAt) << where;
        } else {
            EXPECT_EQ(outcome, RUN_CANCELLED) << where;
            EXPECT_LE(recorder.calls, c.cancelAt + 4) << where; // the blocks made before the stop
        }
        // Both byte counts match what the sink kept, so the bytes of a failed call are not
        // counted.
        EXPECT_EQ(r.bytes, recorder.out.size()) << where;
        EXPECT_EQ(progress.bytes.load(), recorder.out.size()) << where;
        // Fewer than the million entries are counted, because the run ended early.
        EXPECT_LT(r.entries, 1000000u) << where;
    }
}

TEST(ParseTemplate, ReadsVariablesAmpersandsAndDroppedLetters) {
    // "&&" gives a literal '&' that joins "a" and "b" into one piece, and "&x" is dropped and
    // recorded. Lower-case "&b" names the second variable, and the final '&' vanishes without
    // being recorded among the dropped letters.
    ParsedTemplate t = ParseTemplate("a&&b&Ac&xd&b&");
    ASSERT_EQ(t.pieces.size(), 4u);
    EXPECT_EQ(t.pieces[0].literal, "a&b");
    EXPECT_EQ(t.pieces[1].variable, 0);
    EXPECT_EQ(t.pieces[2].literal, "cd");
    EXPECT_EQ(t.pieces[3].variable, 1);
    EXPECT_EQ(std::string(t.dropped.begin(), t.dropped.end()), "x");
}

TEST(U128, ArithmeticAndDecimals) {
    bool overflow = false;
    U128 max64 = MakeU128(UINT64_MAX);
    U128 sum = Add(max64, MakeU128(1), &overflow);
    EXPECT_EQ(Decimal(sum), "18446744073709551616");
    EXPECT_FALSE(overflow);
    // (2^64 - 1)² is 2^128 - 2^65 + 1, just below 2^128, so it fits. Doubling it, or adding it to
    // itself, overflows.
    U128 big = Mul(Mul(max64, UINT64_MAX, &overflow), 1, &overflow);
    EXPECT_EQ(Decimal(big), "340282366920938463426481119284349108225");
    EXPECT_FALSE(overflow);
    Mul(big, 2, &overflow);
    EXPECT_TRUE(overflow);
    // The flag is reset by hand before Add, so the next check tells Add's overflow apart from
    // Mul's.
    overflow = false;
    Add(big, big, &overflow);
    EXPECT_TRUE(overflow);
    uint64_t rem = 0;
    // Dividing by 1000 drops the last three digits from the quotient and returns them, 225, as the
    // remainder.
    EXPECT_EQ(Decimal(DivMod(big, 1000, &rem)), "340282366920938463426481119284349108");
    EXPECT_EQ(rem, 225u);
    EXPECT_EQ(Decimal(Sub(sum, MakeU128(2))), "18446744073709551614");
    // Compare returns 1 when the first value is larger.
    EXPECT_EQ(Compare(sum, max64), 1);
    EXPECT_EQ(Decimal(MakeU128(0)), "0");
}

TEST(FormatByName, KnowsTheFourFormats) {
    const char* names[] = {"grx", "aria2", "curl", "urls"};
    // The names' order matches the enum, grx at 0 through urls at 3, and each name reads back as
    // itself.
    for (int f = 0; f < FORMAT_COUNT; f++) {
        ListFormat format;
        ASSERT_TRUE(FormatByName(names[f], &format));
        EXPECT_EQ(format, (ListFormat)f);
        EXPECT_STREQ(FormatName(format), names[f]);
    }
    ListFormat format;
    // Names are matched with their case: "GRX" is refused.
    EXPECT_FALSE(FormatByName("GRX", &format));
    EXPECT_FALSE(FormatByName("wget", &format));
}

} // namespace
