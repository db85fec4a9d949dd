// The status bar's texts of a job, without any window: reasons and warnings
// for tables of dialog fields, and the size, progress and result texts for
// given counts, with fixed number and size formatters.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <random>
#include <set>
#include <string>

#include "../generate/reference_expand.h"
#include "text/utf.h"
#include "ui/job_status.h"

namespace {

// Groups digits in threes with commas, as an English locale does.
void GroupedNumber(const char* digits, char* out, size_t size) {
    std::string grouped;
    size_t n = strlen(digits);
    for (size_t i = 0; i < n; i++) {
        if (i > 0 && (n - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    snprintf(out, size, "%s", grouped.c_str());
}

// Whole decimal units: enough to tell which byte count reached the formatter.
void DecimalSize(uint64_t bytes, char* out, size_t size) {
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000) {
        snprintf(out, size, "%llu bytes", (unsigned long long)bytes);
        return;
    }
    int unit = 0;
    uint64_t value = bytes / 1000;
    while (value >= 1000 && unit < 5) {
        value /= 1000;
        unit++;
    }
    snprintf(out, size, "%llu %s", (unsigned long long)value, kUnits[unit]);
}

const StatusFormat kFormat = {GroupedNumber, DecimalSize};

void TestSize(U128 bytes, char* text, size_t size) {
    FormatByteCount(bytes, kFormat, text, size);
}

struct Var {
    bool on;
    const char* start;
    const char* end;
};

const Var kOff = {false, "", ""};

DialogFields Fields(const char* url, const char* destination, Var a = kOff, Var b = kOff,
                    Var c = kOff) {
    DialogFields f;
    f.url = url;
    f.destination = destination;
    const Var vars[JOB_VARIABLES] = {a, b, c};
    for (int v = 0; v < JOB_VARIABLES; v++)
        f.variables[v] = {vars[v].on, vars[v].start, vars[v].end};
    return f;
}

std::string Reason(const DialogFields& f) {
    char text[JOB_STATUS_TEXT_SIZE] = "untouched";
    bool found = FieldsReason(f, text, sizeof text);
    EXPECT_EQ(found, text[0] != '\0') << text;
    return text;
}

std::string Warning(const DialogFields& f) {
    char text[JOB_STATUS_TEXT_SIZE] = "untouched";
    bool found = FieldsWarning(f, text, sizeof text);
    EXPECT_EQ(found, text[0] != '\0') << text;
    return text;
}

// Whether a run of the fields would get past its checks: the dialog's own
// rules and the core's check of its job.
bool RunAccepts(const DialogFields& f) {
    // The dialog's run refuses a template longer than its field holds, in
    // the field's characters (UTF-16 units); a URL list reads no destination.
    std::u16string url = Utf8ToUtf16(f.url, strlen(f.url));
    std::u16string destination = Utf8ToUtf16(f.destination, strlen(f.destination));
    if (url.size() > SETTINGS_LONG_CHARS ||
        (f.format != FORMAT_URLS && destination.size() > SETTINGS_LONG_CHARS))
        return false;
    JobVariable vars[JOB_VARIABLES];
    if (DialogVariables(f.variables, vars) != DIALOG_CREATED)
        return false;
    Settings settings = {};
    settings.Format = f.format;
    snprintf(settings.URL, sizeof settings.URL, "%s", f.url);
    snprintf(settings.DownloadDestination, sizeof settings.DownloadDestination, "%s",
             f.destination);
    RunResult result;
    return CheckJob(DialogJob(settings, vars), &result) == RUN_CREATED;
}

const std::string kUrl257(257, 'u'); // longer than the dialog's run reads
const std::string kDest257(257, 'd');
const std::string kUrl249 = std::string(249, 'u') + "&A";    // 256 with a 7-digit A
const std::string kUrl250 = std::string(250, 'u') + "&A";    // 257
const std::string kDest250 = std::string(250, 'd') + "&a";   // 257
const std::string kDestLit = std::string(252, 'd') + "&&&&"; // 256 characters, as long as read

std::string Repeat(const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; i++)
        text += piece;
    return text;
}
const std::string kCyrillic256 = Repeat("\xd0\x97", 256); // "З": two bytes, one unit
const std::string kCyrillic257 = Repeat("\xd0\x97", 257);
const std::string kCyrillic249A = Repeat("\xd0\x97", 249) + "&A"; // 256 with a 7-digit A
const std::string kCyrillic250A = Repeat("\xd0\x97", 250) + "&A"; // 257
const std::string kEmoji128 = Repeat("\xf0\x9f\x98\x80", 128);    // U+1F600: two units each
const std::string kEmoji128x = kEmoji128 + "x";
DialogFields Curl(DialogFields f) {
    f.format = FORMAT_CURL;
    return f;
}
DialogFields Urls(DialogFields f) {
    f.format = FORMAT_URLS;
    return f;
}
const char kEmptyUrl[] = "Every entry's URL would be empty: the URL template is empty or holds "
                         "only variables that are off";

TEST(JobStatus, ReasonsNameTheVariableAndAgreeWithTheRun) {
    struct Case {
        DialogFields fields;
        const char* reason;
    } cases[] = {
        // Valid fields give no reason.
        {Fields("u&A&B", "d&A&B", {true, "0000", "9999"}, {true, "000", "999"}), ""},
        {Fields("u&A", "d", {true, "1", "3"}, kOff, {false, "x", "120"}), ""},
        {Fields("u&A", "d", {true, " 5", "10"}), ""}, // the run reads " 5" as 5, width 2
        {Fields("u&A", "d", {true, "+7", "12"}), ""},
        {Fields("u&A", "d", {true, "-0", "12"}), ""},
        {Fields("u&A", "d", {true, "01", "1 "}), ""}, // blanks may follow the digits
        {Fields("u&A", "d", {true, "4294967295", "4294967295"}), ""},
        {Fields("u&A", "d", {true, "000000000000001", "000000000000009"}), ""}, // 15 digits
        // Start above end, as typed.
        {Fields("u&A", "d", {true, "120", "001"}), "A: start 120 is above end 001"},
        {Fields("u&C", "d", kOff, kOff, {true, "5", "4"}), "C: start 5 is above end 4"},
        // Texts that hold no number.
        {Fields("u&B", "d", kOff, {true, "O12", "200"}), "B: \"O12\" is not a number"},
        {Fields("u&B", "d", kOff, {true, "12O", "200"}), "B: \"12O\" is not a number"},
        {Fields("u&A", "d", {true, "3x", "5y"}), "A: \"3x\" is not a number"},
        {Fields("u&A", "d", {true, "1", "-"}), "A: \"-\" is not a number"},
        {Fields("u&B", "d", kOff, {true, "100", "x3"}), "B: \"x3\" is not a number"},
        {Fields("u&A", "d", {true, "", "5"}), "A: start is empty"},
        {Fields("u&A", "d", {true, "5", "  "}), "A: end is empty"},
        {Fields("u&A", "d", {true, nullptr, nullptr}), "A: start is empty"},
        {Fields("u&A", "d", {true, "-1", "99"}), "A: \"-1\" is outside 0 to 4294967295"},
        {Fields("u&A", "d", {true, "0000000000", "4294967296"}),
         "A: \"4294967296\" is outside 0 to 4294967295"},
        // Widths.
        {Fields("u&C", "d", kOff, kOff, {true, "1", "10"}),
         "C: start and end need the same number of digits"},
        {Fields("u&A", "d", {true, "05", "5"}), "A: start and end need the same number of digits"},
        {Fields("u&A", "d", {true, "0000000000000001", "0000000000000009"}),
         "A: start can have at most 15 digits"},
        // The first variable with a problem is named, and a text's own problem
        // comes before widths and order.
        {Fields("u", "d", {true, "1", "3"}, {true, "9", "1"}, {true, "x", "1"}),
         "B: start 9 is above end 1"},
        {Fields("u", "d", {true, "x", "10"}), "A: \"x\" is not a number"},
        // Lines: every value renders at its width.
        {Fields(kUrl249.c_str(), "d", {true, "0000000", "0000009"}), ""},
        {Fields(kUrl250.c_str(), "d", {true, "0000000", "0000009"}),
         "URL: a line would be longer than 256 characters"},
        {Fields("u", kDest250.c_str(), {true, "0000000", "0000009"}),
         "Download to: a line would be longer than 256 characters"},
        {Fields("u", kDestLit.c_str()), ""},
        // A URL that expands to nothing: the core refuses it, in its words.
        {Fields("", "C:\\dl\\f.jpg"), kEmptyUrl},
        {Fields("", "d&A", {true, "1", "3"}), kEmptyUrl},
        {Fields("&B", "d&A", {true, "1", "3"}), kEmptyUrl},
        // Templates longer than the run reads.
        {Fields(kUrl257.c_str(), "d"), "URL: the template is longer than 256 characters"},
        {Fields("u", kDest257.c_str()), "Download to: the template is longer than 256 characters"},
        {Fields(kUrl250.c_str(), "d"), ""}, // A off: "&A" expands to nothing
        // Characters as the field counts them, whatever their UTF-8 bytes (in
        // a curl config, which holds them all).
        {Curl(Fields(kCyrillic256.c_str(), "d")), ""},
        {Curl(Fields(kCyrillic257.c_str(), "d")),
         "URL: the template is longer than 256 characters"},
        {Curl(Fields("u", kCyrillic257.c_str())),
         "Download to: the template is longer than 256 characters"},
        {Curl(Fields(kEmoji128.c_str(), "d")), ""}, // 128 surrogate pairs: 256 units
        {Curl(Fields(kEmoji128x.c_str(), "d")), "URL: the template is longer than 256 characters"},
        {Curl(Fields(kCyrillic249A.c_str(), "d", {true, "0000000", "0000009"})), ""},
        {Curl(Fields(kCyrillic250A.c_str(), "d", {true, "0000000", "0000009"})),
         "URL: a line would be longer than 256 characters"},
        // A URL list ignores the destination field, however long.
        {Urls(Fields("u&A", kDest257.c_str(), {true, "1", "3"})), ""},
        // The core's refusals, in its words: an empty URL, a character the
        // GRX list's code page (1252 off Windows) lacks.
        {Fields("", "C:\\dl\\f.jpg"), kEmptyUrl},
        {Fields("", "d&A", {true, "1", "3"}), kEmptyUrl},
        {Fields("&B", "d"), kEmptyUrl},
        {Fields("u&A", "C:\\\xd0\x97\\&A", {true, "1", "3"}),
         "The GRX list cannot hold \"\xd0\x97\" (code page 1252): choose another list "
         "type, or change the destination"},
        {Curl(Fields("u&A", "C:\\\xd0\x97\\&A", {true, "1", "3"})), ""},
        {Fields("\xe7\x94\xbb&A", "d&A", {true, "1", "3"}),
         "The GRX list cannot hold \"\xe7\x94\xbb\" (code page 1252): choose another "
         "list type, or change the URL"},
        // Shown without its number where it shows itself; a control character has nothing else.
        {Fields("u&A", "d\xc2\x85&A", {true, "1", "3"}),
         "The GRX list cannot hold U+0085 (code page 1252): choose another list type, or change "
         "the destination"},
        {Fields("u&A", "caf\xc3\xa9&A", {true, "1", "3"}), ""}, // in code page 1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("url \"") + c.fields.url + "\"");
        EXPECT_EQ(Reason(c.fields), c.reason);
        EXPECT_EQ(RunAccepts(c.fields), c.reason[0] == '\0');
    }
}

TEST(JobStatus, WarningsNameWhatTheExpansionDoesUnasked) {
    struct Case {
        DialogFields fields;
        const char* warning;
    } cases[] = {
        {Fields("http://x/&A/&B.jpg", "C:\\dl\\&A_&B.jpg", {true, "1", "3"}, {true, "08", "10"}),
         ""},
        // A variable used but switched off: it expands to nothing.
        {Fields("u&A&B", "d&A", {true, "1", "3"}), "&B is used but B is off"},
        {Fields("u&A&b", "d&A", {true, "1", "3"}), "&B is used but B is off"},
        {Fields("u&A", "d&A_&C", {true, "1", "3"}), "&C is used but C is off"},
        // An '&' that starts no variable is dropped with its character.
        {Fields("p?id=&A&size=big", "d&A", {true, "1", "3"}),
         "\"&s\" is not a variable: write \"&&\" for \"&\""},
        {Fields("u&A", "d&1&A", {true, "1", "3"}),
         "\"&1\" is not a variable: write \"&&\" for \"&\""},
        {Fields("u&A&&x", "d&A", {true, "1", "3"}), ""},
        {Fields("u&A&", "d&A", {true, "1", "3"}),
         "the \"&\" at the end of the URL is not a variable: write \"&&\" for \"&\""},
        {Fields("u&AB", "d&A", {true, "1", "3"}), ""}, // A, then a literal B
        // A variable on but in neither template: the same entry again and again.
        {Fields("u", "d", {true, "1", "3"}),
         "A is on but used in neither template: every entry repeats"},
        {Fields("u&&A", "d&&a", {true, "1", "3"}),
         "A is on but used in neither template: every entry repeats"},
        {Fields("u&A", "d", {true, "1", "3"}, kOff, {true, "0", "1"}),
         "C is on but used in neither template: every entry repeats"},
        {Fields("u", "d", {true, "5", "5"}), ""},    // one value: nothing repeats
        {Fields("u", "d", {false, "3x", "5y"}), ""}, // off: its texts play no part
        // The order when several apply: the one that loses most comes first.
        {Fields("u&B&s", "d", {true, "1", "3"}), "&B is used but B is off"},
        {Fields("u&s&A", "d", {true, "1", "3"}, kOff, {true, "1", "2"}),
         "\"&s\" is not a variable: write \"&&\" for \"&\""},
        {Fields("u&A&", "d", {true, "1", "3"}, kOff, {true, "1", "2"}),
         "the \"&\" at the end of the URL is not a variable: write \"&&\" for \"&\""},
        // Entries sharing a destination, in the core's short words.
        {Fields("u&A", "C:\\dl\\f.jpg", {true, "1", "3"}),
         "entries share the destination \"C:\\dl\\f.jpg\""},
        {Fields("u&A&B", "d&A", {true, "1", "3"}, {true, "7", "8"}),
         "entries share the destination \"d1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("url \"") + c.fields.url + "\"");
        EXPECT_EQ(Reason(c.fields), "") << "the warning cases must be able to run";
        EXPECT_EQ(Warning(c.fields), c.warning);
    }
}

// Start asks exactly when a brute-force look at the fields sees what the user
// probably does not mean: an '&' that names nothing, a variable used but off
// or on (with several values) but unused, two entries with one destination.
// The job line then warns too, and the question names what the core found.
TEST(JobStatus, StartAsksExactlyWhenTheListIsProbablyNotMeant) {
    std::mt19937 rng(19);
    const char alphabet[] = "&&&&AaBbCcs/.x";
    int asked = 0, clean = 0;
    for (int round = 0; round < 3000; round++) {
        std::string tmpl[2];
        for (std::string& t : tmpl)
            for (int i = 0, n = 1 + rng() % 8; i < n; i++)
                t += alphabet[rng() % (sizeof alphabet - 1)];
        std::string texts[3][2];
        Var vars[3];
        for (int v = 0; v < 3; v++) {
            unsigned start = rng() % 5, count = 1 + rng() % 3;
            texts[v][0] = std::to_string(start);
            texts[v][1] = std::to_string(start + count - 1);
            vars[v] = {rng() % 3 != 0, texts[v][0].c_str(), texts[v][1].c_str()};
        }
        DialogFields f = Fields(tmpl[0].c_str(), tmpl[1].c_str(), vars[0], vars[1], vars[2]);
        if (!Reason(f).empty())
            continue; // refused: nothing to ask
        SCOPED_TRACE("'" + tmpl[0] + "' '" + tmpl[1] + "'");

        // The templates read character by character.
        bool stray = false, used[3] = {false, false, false};
        for (const std::string& t : tmpl)
            for (size_t i = 0; i < t.size(); i++) {
                if (t[i] != '&')
                    continue;
                static const char kNames[] = "AaBbCc";
                const char* letter = i + 1 < t.size() ? strchr(kNames, t[i + 1]) : nullptr;
                if (i + 1 < t.size() && t[i + 1] == '&')
                    i++;
                else if (letter)
                    used[(letter - kNames) / 2] = true, i++;
                else
                    stray = true, i++;
            }
        bool amiss = stray;
        for (int v = 0; v < 3; v++)
            amiss = amiss || (used[v] && !vars[v].on) ||
                    (vars[v].on && !used[v] && texts[v][0] != texts[v][1]);
        // Every combination's destination, by the reference expansion.
        std::set<std::string> destinations;
        uint64_t entries = 0;
        JobVariable jv[3];
        ASSERT_EQ(DialogVariables(f.variables, jv), DIALOG_CREATED);
        for (uint32_t a = jv[0].start; a <= jv[0].end; a++)
            for (uint32_t b = jv[1].start; b <= jv[1].end; b++)
                for (uint32_t c = jv[2].start; c <= jv[2].end; c++) {
                    const uint32_t now[3] = {a, b, c};
                    std::string values[3];
                    for (int v = 0; v < 3; v++)
                        values[v] = jv[v].enabled ? Padded(now[v], jv[v].width) : "";
                    destinations.insert(ReferenceExpand(tmpl[1], values));
                    entries++;
                }
        amiss = amiss || destinations.size() < entries;

        std::string question = "untouched";
        bool asks = FieldsQuestion(f, &question);
        EXPECT_EQ(amiss, asks);
        EXPECT_EQ(asks, !question.empty());
        EXPECT_EQ(asks, !Warning(f).empty()) << "the job's line warns whenever Start asks";
        if (asks) {
            EXPECT_EQ(0u, question.rfind("The list may not be what you mean:", 0)) << question;
            EXPECT_EQ("Write the list anyway?",
                      question.substr(question.size() - strlen("Write the list anyway?")));
        }
        (asks ? asked : clean)++;
    }
    EXPECT_GT(asked, 100);
    EXPECT_GT(clean, 100);
}

// The question names the core's findings as sentences, the first few of many.
TEST(JobStatus, TheQuestionNamesTheFindings) {
    std::string q;
    ASSERT_TRUE(FieldsQuestion(Fields("u&A", "C:\\dl\\f.jpg", {true, "1", "3"}), &q));
    EXPECT_EQ("The list may not be what you mean:\n\n"
              "Entries share the destination \"C:\\dl\\f.jpg\" (A=1 and A=2): A is missing from "
              "the destination template: put \"&A\" in it.\n\n"
              "Write the list anyway?",
              q);
    ASSERT_TRUE(FieldsQuestion(Fields("u&A&B", "d&A", {true, "1", "3"}), &q));
    EXPECT_NE(std::string::npos,
              q.find("\n\"&B\" in the URL template names B, which is off: switch B on, or write "
                     "\"&&B\" for the text \"&B\".\n"))
        << q;
    // Six stray '&'s: four are named, and the count of the rest.
    ASSERT_TRUE(FieldsQuestion(Fields("u&A&s&t&u&v&w&x", "d&A", {true, "1", "3"}), &q));
    EXPECT_NE(std::string::npos, q.find("\"&v\" in the URL template is not a variable")) << q;
    EXPECT_EQ(std::string::npos, q.find("\"&w\"")) << q;
    EXPECT_NE(std::string::npos, q.find("\n(and 2 more)\n")) << q;
    // Nothing to ask: clean fields, and fields Start refuses.
    EXPECT_FALSE(FieldsQuestion(Fields("u&A", "d&A", {true, "1", "3"}), &q));
    EXPECT_EQ("", q);
    EXPECT_FALSE(FieldsQuestion(Fields("", "d&s"), &q));
    EXPECT_FALSE(FieldsQuestion(Fields("u&A&s", "d", {true, "3", "1"}), &q));
}

// The fields become the dialog's job: GRX entries, values as wide as the start
// text, switched-off variables rendering nothing.
TEST(JobStatus, CountsTheJobStartWouldRun) {
    struct Case {
        DialogFields fields;
        uint64_t entries, bytes;
    } cases[] = {
        // "URL: pics/img01.jpg" CR LF "File: C:\dl\img01.jpg" CR LF: 44 bytes.
        {Fields("pics/img&A.jpg", "C:\\dl\\img&A.jpg", {true, "01", "03"}), 3, 3 * 44},
        {Fields("u&A&B", "d&A&B", {true, "0000", "9999"}, {true, "000", "999"}), 10000000,
         10000000ull * (5 + 8 + 2 + 6 + 8 + 2)},
        {Fields("u&A&B", "d", {true, "1", "3"}), 3, 3 * (5 + 2 + 2 + 6 + 1 + 2)},
        {Fields("u", "d"), 1, 5 + 1 + 2 + 6 + 1 + 2},
        {Fields("u&A", "d", {true, "   7", "  12"}), 6, 6 * (5 + 5 + 2 + 6 + 1 + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.url);
        JobCount count;
        ASSERT_TRUE(CountFields(c.fields, &count));
        EXPECT_EQ(0, Compare(count.entries, MakeU128(c.entries)));
        EXPECT_EQ(0, Compare(count.bytes, MakeU128(c.bytes)));
        EXPECT_FALSE(count.overflow);
    }
    // All three variables at their widest: 2^96 entries of 75 bytes.
    Var widest = {true, "0000000000", "4294967295"};
    JobCount count;
    ASSERT_TRUE(CountFields(Fields("&A&B&C", "&A&B&C", widest, widest, widest), &count));
    EXPECT_EQ(0, Compare(count.entries, U128{(uint64_t)1 << 32, 0}));
    EXPECT_EQ(0, Compare(count.bytes, U128{(uint64_t)75 << 32, 0}));
    // Fields Start refuses have no count.
    EXPECT_FALSE(CountFields(Fields("u&A", "d", {true, "120", "001"}), &count));
    EXPECT_FALSE(CountFields(Fields(kUrl250.c_str(), "d", {true, "0000000", "0000009"}), &count));
}

TEST(JobStatus, TextsAreBoundedByTheirBuffers) {
    std::string longText(300, '7');
    DialogFields f = Fields("u&A", "d", {true, "x", longText.c_str()});
    char small[16];
    EXPECT_TRUE(
        FieldsReason(Fields("u&A", "d", {true, longText.c_str(), "1"}), small, sizeof small));
    EXPECT_EQ(strlen(small), sizeof small - 1);
    char text[JOB_STATUS_TEXT_SIZE];
    EXPECT_TRUE(FieldsReason(f, text, sizeof text));
    EXPECT_EQ(std::string(text), "A: \"x\" is not a number");
    char progress[20];
    FormatRunProgress(3700000, MakeU128(10000000), 2220, kFormat, progress, sizeof progress);
    EXPECT_EQ(std::string(progress), "3,700,000 of 10,000");
}

U128 PowerOfTwo(int n) {
    return n >= 64 ? U128{(uint64_t)1 << (n - 64), 0} : U128{0, (uint64_t)1 << n};
}

TEST(JobStatus, SizeTexts) {
    struct Case {
        U128 entries, bytes;
        const char* text;
    } cases[] = {
        {MakeU128(10000000), MakeU128(295000000), "10,000,000 entries, 295 MB"},
        {MakeU128(1), MakeU128(29), "1 entry, 29 bytes"},
        {MakeU128(0), MakeU128(0), "0 entries, 0 bytes"},
        {MakeU128(999), MakeU128(999999), "999 entries, 999 KB"},
        // Up to 2^63 - 1 bytes the system words the size; beyond, whole exabytes.
        {MakeU128(1000), MakeU128(UINT64_MAX >> 1), "1,000 entries, 9 EB"},
        {MakeU128(1000), PowerOfTwo(63), "1,000 entries, 8 EB"},
        {MakeU128(1000), Add(PowerOfTwo(63), PowerOfTwo(59)), "1,000 entries, 9 EB"}, // 8.5: up
        {MakeU128(1000), Sub(Add(PowerOfTwo(63), PowerOfTwo(59)), MakeU128(1)),
         "1,000 entries, 8 EB"},
        {PowerOfTwo(96), PowerOfTwo(105),
         "79,228,162,514,264,337,593,543,950,336 entries, 35,184,372,088,832 EB"},
    };
    for (const Case& c : cases) {
        char text[JOB_STATUS_TEXT_SIZE];
        FormatJobSize(c.entries, c.bytes, kFormat, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text);
    }
}

TEST(JobStatus, ProgressTexts) {
    struct Case {
        uint64_t done, total, elapsedMs;
        const char* text;
    } cases[] = {
        {3700000, 10000000, 2220, "3,700,000 of 10,000,000 entries, about 4 s left"},
        {0, 10000000, 800, "0 of 10,000,000 entries"},
        {10000000, 10000000, 9000, "10,000,000 of 10,000,000 entries"},
        {1, 2, 10, "1 of 2 entries, about 1 s left"},
        {5000, 1000000, 1000, "5,000 of 1,000,000 entries, about 3 min left"},
        {1000000, 1000000000, 1000, "1,000,000 of 1,000,000,000 entries, about 17 min left"},
        {1, 1000000000, 1, "1 of 1,000,000,000 entries, about 12 days left"},
    };
    for (const Case& c : cases) {
        char text[JOB_STATUS_TEXT_SIZE];
        FormatRunProgress(c.done, MakeU128(c.total), c.elapsedMs, kFormat, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text);
    }
    // A count beyond 64 bits still reads as a number of entries.
    char text[JOB_STATUS_TEXT_SIZE];
    FormatRunProgress(0, PowerOfTwo(64), 0, kFormat, text, sizeof text);
    EXPECT_EQ(std::string(text), "0 of 18,446,744,073,709,551,616 entries");
}

TEST(JobStatus, TimeLeftRoundsUpToSecondsThenToTheNearestUnit) {
    struct Case {
        uint64_t ms;
        const char* text;
    } cases[] = {
        {0, "about 1 s left"},
        {1, "about 1 s left"},
        {1000, "about 1 s left"},
        {1001, "about 2 s left"},
        {59000, "about 59 s left"},
        {59001, "about 1 min left"},
        {150000, "about 3 min left"},
        {89 * 60000, "about 89 min left"},
        {90 * 60000, "about 2 h left"},
        {47 * 3600000ull, "about 47 h left"},
        {48 * 3600000ull, "about 2 days left"},
        {UINT64_MAX, "about 213503982335 days left"},
    };
    for (const Case& c : cases) {
        char text[64];
        FormatTimeLeft(c.ms, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text) << c.ms << " ms";
    }
}

TEST(JobStatus, ResultTexts) {
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"C:\\dl\\list.grx", "10,000,000 entries, 295 MB written to list.grx"},
        {"list.grx", "10,000,000 entries, 295 MB written to list.grx"},
        {"D:list.grx", "10,000,000 entries, 295 MB written to list.grx"},
        {"/tmp/lists/list.grx", "10,000,000 entries, 295 MB written to list.grx"},
        {"", "10,000,000 entries, 295 MB written"},
        {nullptr, "10,000,000 entries, 295 MB written"},
    };
    for (const Case& c : cases) {
        char text[JOB_STATUS_TEXT_SIZE];
        FormatRunWritten(10000000, 295000000, c.path, kFormat, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text);
    }
    // The run's refusal for want of space, worded with these sizes.
    RunResult refused = {};
    refused.outcome = RUN_NO_SPACE;
    refused.bytesNeeded = MakeU128(295000000);
    refused.bytesFree = 120000000;
    char text[RESULT_TEXT_SIZE];
    Job job = {};
    job.url = "u";
    EXPECT_EQ(DialogResultText(refused, job, text, TestSize), DIALOG_NO_SPACE);
    EXPECT_EQ(std::string(text), "Not enough disk space: the list needs 295 MB, 120 MB are free");
    // Beyond what a 64-bit count holds, in exabytes still exact to the unit.
    refused.bytesNeeded = U128{(uint64_t)75 << 32, 0};
    DialogResultText(refused, job, text, TestSize);
    EXPECT_EQ(std::string(text),
              "Not enough disk space: the list needs 5,153,960,755,200 EB, 120 MB are free");
}

TEST(JobStatus, ProgressPositionInThousandths) {
    struct Case {
        uint64_t done;
        U128 total;
        int position;
    } cases[] = {
        {0, MakeU128(10), 0},
        {1, MakeU128(10), 100},
        {3700000, MakeU128(10000000), 370},
        {999999, MakeU128(1000000), 999},
        {10, MakeU128(10), PROGRESS_RANGE},
        {11, MakeU128(10), PROGRESS_RANGE},
        {5, MakeU128(0), 0},
        {UINT64_MAX / 4, PowerOfTwo(64), 250},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPosition(c.done, c.total), c.position) << c.done;
}

TEST(JobStatus, GroupingOfTheLocaleBecomesTheSystemsNumber) {
    struct Case {
        const char* grouping;
        unsigned value;
    } cases[] = {{"3;0", 3}, {"3;2;0", 32}, {"3", 30}, {"3;2", 320}, {"0", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GroupingFromLocale(c.grouping), c.value) << c.grouping;
}

// Between runs the result has the whole bar; during a run part 0 keeps half
// and the progress bar the rest, never less than its least width where the
// bar is wider than that.
TEST(JobStatus, ThePartsOfTheStatusBar) {
    for (int least : {24, 36, 48})
        for (int width : {-5, 0, 1, 10, 47, 48, 60, 200, 444, 560, 1280, 5000}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << ", least " << least);
            int edges[2] = {7, 7};
            ASSERT_EQ(1, StatusPartEdges(width, false, least, edges));
            EXPECT_EQ(-1, edges[0]);
            ASSERT_EQ(2, StatusPartEdges(width, true, least, edges));
            EXPECT_EQ(-1, edges[1]);
            EXPECT_GE(edges[0], 0);
            EXPECT_LE(edges[0], width < 0 ? 0 : width / 2);
            if (width >= least) {
                EXPECT_GE(width - edges[0], least) << "no room for the progress bar";
            }
            if (width >= 2 * least) {
                EXPECT_EQ(width / 2, edges[0]);
            }
        }
}

} // namespace
