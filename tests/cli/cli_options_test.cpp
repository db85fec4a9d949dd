// The console program's arguments: range texts, the option parser's verdicts
// and the job built from them, as tables of cases.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace {

// One accepted range text and what ParseRange must leave in the variable. A width of 0 means plain
// values; a positive width is the digit count every value is zero-padded to. For letters, start
// and end hold the characters' codes and width is 1.
struct GoodRange {
    const char* text;
    VariableKind kind;
    uint32_t start, end, step, width;
};

// How the width is chosen, traced: "001:120" has two sides of 3 characters, so width 3. "1:100"
// differs in length with no leading zero, so width 0. "5:010" also gets width 0, because only a
// leading zero in START asks for padding. The 15-digit row shows that 15 digits are accepted while
// the value stays at most 4294967295.
const GoodRange kGoodRanges[] = {
    // Same length: zero-padded to it.
    {"001:120", VARIABLE_NUMBERS, 1, 120, 1, 3},
    {"1:9", VARIABLE_NUMBERS, 1, 9, 1, 1},
    {"000:100:5", VARIABLE_NUMBERS, 0, 100, 5, 3},
    {"7:7", VARIABLE_NUMBERS, 7, 7, 1, 1},
    {"000000000000000:000004294967295", VARIABLE_NUMBERS, 0, 4294967295u, 1, 15},
    // Different lengths without a leading zero: plain values.
    {"1:100", VARIABLE_NUMBERS, 1, 100, 1, 0},
    {"0:4294967295", VARIABLE_NUMBERS, 0, 4294967295u, 1, 0},
    {"0:10", VARIABLE_NUMBERS, 0, 10, 1, 0},  // a lone 0 is no leading zero
    {"5:010", VARIABLE_NUMBERS, 5, 10, 1, 0}, // only START's zeros ask for padding
    {"1:250:7", VARIABLE_NUMBERS, 1, 250, 7, 0},
    // Letters, of one case.
    {"a:z", VARIABLE_LETTERS, 'a', 'z', 1, 1},
    {"A:Z", VARIABLE_LETTERS, 'A', 'Z', 1, 1},
    {"a:z:2", VARIABLE_LETTERS, 'a', 'z', 2, 1},
    {"q:q", VARIABLE_LETTERS, 'q', 'q', 1, 1},
    // Steps: a whole number from 1; leading zeros say nothing.
    {"1:10:01", VARIABLE_NUMBERS, 1, 10, 1, 0},
    {"1:10:4294967295", VARIABLE_NUMBERS, 1, 10, 4294967295u, 0},
};

// ASSERT_EQ inside the loop ends the whole test at the first refused text, so later rows go
// unchecked until it passes. SCOPED_TRACE puts the range text into every failure message.
TEST(ParseRange, GoodRanges) {
    for (const GoodRange& c : kGoodRanges) {
        SCOPED_TRACE(c.text);
        JobVariable v{};
        ASSERT_EQ(ParseRange(c.text, &v), RANGE_OK);
        EXPECT_TRUE(v.enabled);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.start, c.start);
        EXPECT_EQ(v.end, c.end);
        EXPECT_EQ(v.step, c.step);
        EXPECT_EQ(v.width, c.width);
    }
}

// A refused range text and the one error ParseRange must return for it.
struct BadRange {
    const char* text;
    RangeError error;
};

// The boundaries between errors, as these rows draw them. More than 15 digits is RANGE_INVALID
// ("1:1234567890123456"). Up to 15 digits but above 4294967295 is RANGE_TOO_LARGE. An empty step
// ("1:10:") has its own error, apart from RANGE_BAD_STEP. A text without two or three
// colon-separated parts is RANGE_SYNTAX.
const BadRange kBadRanges[] = {
    // Different lengths with a leading zero in START: the dialog's error.
    {"01:100", RANGE_DIGITS_DIFFER},
    {"00:5", RANGE_DIGITS_DIFFER},
    // Letters of two cases, or a letter with a number.
    {"a:Z", RANGE_MIXED},
    {"A:z", RANGE_MIXED},
    {"a:9", RANGE_MIXED},
    {"1:z", RANGE_MIXED},
    // Steps.
    {"1:10:0", RANGE_BAD_STEP},
    {"1:10:000", RANGE_BAD_STEP},
    {"1:10:", RANGE_EMPTY_STEP},
    {"1:10:-1", RANGE_BAD_STEP},
    {"1:10:x", RANGE_BAD_STEP},
    {"1:10:4294967296", RANGE_BAD_STEP},
    {"a:z:b", RANGE_BAD_STEP},
    // Order.
    {"20:10", RANGE_START_ABOVE_END},
    {"100:20", RANGE_START_ABOVE_END},
    {"z:a", RANGE_START_ABOVE_END},
    // Not digits, too many, too large.
    {"1x:5", RANGE_INVALID},
    {"-1:5", RANGE_INVALID},
    {"+1:5", RANGE_INVALID},
    {" 1:5", RANGE_INVALID},
    {"1:5 ", RANGE_INVALID},
    {":5", RANGE_INVALID},
    {"1:", RANGE_INVALID},
    {"aa:zz", RANGE_INVALID},
    {"0x1:0x9", RANGE_INVALID},
    {"1234567890123456:1234567890123457", RANGE_INVALID},
    {"1:1234567890123456", RANGE_INVALID},
    {"0:4294967296", RANGE_TOO_LARGE},
    {"4294967296:4294967297", RANGE_TOO_LARGE},
    {"999999999999999:999999999999999", RANGE_TOO_LARGE},
    // Shape.
    {"15", RANGE_SYNTAX},
    {"", RANGE_SYNTAX},
    {"1:2:3:4", RANGE_SYNTAX},
    {"1-10", RANGE_SYNTAX},
};

// start is preset to 12345 so a partial write can be seen. On every refusal the variable must keep
// that start, stay disabled, and the error must have a non-empty text.
TEST(ParseRange, BadRangesLeaveTheVariableAlone) {
    for (const BadRange& c : kBadRanges) {
        SCOPED_TRACE(c.text);
        JobVariable v{};
        v.start = 12345;
        RangeError error = ParseRange(c.text, &v);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(v.start, 12345u);
        EXPECT_FALSE(v.enabled);
        EXPECT_STRNE(RangeErrorText(error), "");
    }
}

// The loop walks the enum values from RANGE_SYNTAX up to RANGE_EMPTY_STEP as integers, so it
// covers exactly the errors whose values lie between those two.
TEST(ParseRange, MessagesAreLowerCase) {
    for (int e = RANGE_SYNTAX; e <= RANGE_EMPTY_STEP; e++) {
        const char* text = RangeErrorText((RangeError)e);
        EXPECT_TRUE(text[0] >= 'a' && text[0] <= 'z') << text;
    }
    // This is RangeErrorText's own wording. RangeMessage words the same fault differently: it
    // quotes the colon and writes the suggested range in full.
    EXPECT_STREQ(RangeErrorText(RANGE_EMPTY_STEP),
                 "the step after the second ':' is empty (drop the ':' for a step of 1)");
}

// Every refused range gets a message naming the variable, what is wrong and
// what to write instead; where the dialog meets the same fault, in the core's
// words.
TEST(RangeMessage, NamesTheVariableAndWhatToWrite) {
    // variable 0, 1 and 2 name A, B and C and their options -A, -B and -C. The suggestions are
    // derived from the text. A start above end is swapped and keeps its step: "e:a:2" becomes
    // a:e:2. For "007:1000" the start is padded to end's 4 digits (0007), or its zeros are dropped
    // (7).
    struct Case {
        int variable;
        const char* text;
        const char* message;
    } cases[] = {
        {0, "1:10:",
         "variable A (-A 1:10:): the step after the second \":\" is empty: write -A "
         "1:10 for a step of 1"},
        {0, "5:1", "variable A (-A 5:1): start 5 is above end 1: write -A 1:5"},
        {1, "e:a:2", "variable B (-B e:a:2): start e is above end a: write -B a:e:2"},
        {2, "010:009", "variable C (-C 010:009): start 010 is above end 009: write -C 009:010"},
        {0, "a:1",
         "variable A (-A a:1): start \"a\" and end \"1\" must both be numbers, or "
         "letters of the same case: write -A 1:9, -A a:z or -A A:Z"},
        {0, "1:2:0",
         "variable A (-A 1:2:0): the step is 0 (a step is a whole number from 1): "
         "write -A 1:2:2, or -A 1:2 for a step of 1"},
        {0, "1:2:x",
         "variable A (-A 1:2:x): the step \"x\" is not a whole number from 1 to "
         "4294967295: write -A 1:2:2, or -A 1:2 for a step of 1"},
        {0, "1:1234567890123456",
         "variable A (-A 1:1234567890123456): \"1234567890123456\" has 16 digits: a value has "
         "at most 15 (and is at most 4294967295)"},
        {0, "99999999999:1",
         "variable A (-A 99999999999:1): 99999999999 is above 4294967295, the "
         "largest value: write values up to 4294967295"},
        {1, "15",
         "variable B (-B 15): expected START:END or START:END:STEP: write -B 1:10, or "
         "-B 0:100:5 for every fifth value"},
        {0, "007:1000",
         "variable A (-A 007:1000): start 007 has a leading zero but not the 4 "
         "digits of end 1000: write -A 0007:1000 for padded values, or -A 7:1000 "
         "for plain ones"},
    };
    // ParseRange runs first to get the error that RangeMessage words. ASSERT_NE makes sure each
    // row really is a refusal, so the message is never checked for a range that was accepted.
    for (const Case& c : cases) {
        JobVariable v{};
        RangeError error = ParseRange(c.text, &v);
        ASSERT_NE(error, RANGE_OK) << c.text;
        EXPECT_EQ(RangeMessage(c.variable, c.text, error), c.message);
    }
    // Every kind of fault, for every bad range of the table above: one line.
    for (const BadRange& c : kBadRanges) {
        // Reuses every refused text from kBadRanges, numbered as variable C, so each error kind is
        // worded at least once.
        JobVariable v{};
        std::string message = RangeMessage(2, c.text, ParseRange(c.text, &v));
        // "variable C (-C" is exactly 14 characters, so the message must begin with it.
        EXPECT_EQ(message.compare(0, 14, "variable C (-C"), 0) << message;
        // A message must fit on one line: no newline anywhere in it.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// K/N must satisfy 1 <= K <= N. Leading zeros are read as decimal ("007/010" gives 7 and 10), and
// 18-digit values are accepted.
TEST(ParsePart, Table) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t part, parts;
    } cases[] = {
        {"1/1", true, 1, 1},
        {"2/3", true, 2, 3},
        {"3/3", true, 3, 3},
        {"007/010", true, 7, 10},
        {"999999999999999999/999999999999999999", true, 999999999999999999ull,
         999999999999999999ull},
        {"0/3", false, 0, 0},
        {"4/3", false, 0, 0},
        {"x/2", false, 0, 0},
        {"1/0", false, 0, 0},
        {"1/", false, 0, 0},
        {"/2", false, 0, 0},
        {"2", false, 0, 0},
        {"1/2/3", false, 0, 0},
        {"-1/2", false, 0, 0},
        {" 1/2", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start at 0. A refused row therefore only shows they end at 0; it cannot
        // tell untouched from zeroed.
        uint64_t part = 0, parts = 0;
        EXPECT_EQ(ParsePart(c.text, &part, &parts), c.ok);
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(parts, c.parts);
    }
}

// The count must be a whole decimal number from 1. The 19-digit row still fits in 64 bits yet is
// refused, so the limit lies below the full 64-bit range.
TEST(ParsePreviewCount, Table) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t count;
    } cases[] = {
        {"1", true, 1},
        {"10", true, 10},
        {"007", true, 7},
        {"0", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"x", false, 0},
        {"1.5", false, 0},
        {"2e3", false, 0},
        {"999999999999999999", true, 999999999999999999ull},
        {"9999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint64_t count = 0;
        EXPECT_EQ(ParsePreviewCount(c.text, &count), c.ok);
        EXPECT_EQ(count, c.count);
    }
}

// The arguments after the program's name, the status ParseArguments must return, and the message
// it must produce.
struct ArgumentCase {
    std::vector<const char*> argv; // after the program's name
    int status;
    const char* message; // CLI_USAGE: the message; else ignored
};

// ParseArguments takes argc and argv as main receives them, so argv[0] is filled with the
// program's name first. The pointers refer to the caller's strings, which must outlive the call.
int Parse(const std::vector<const char*>& args, CliArguments* parsed, std::string* message) {
    std::vector<const char*> argv{"quorvel-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ParseArguments((int)argv.size(), argv.data(), parsed, message);
}

// Each argument goes in brackets so empty ones and blanks show in the trace: {"-o", "", "u"} gives
// "[-o] [] [u]".
std::string Joined(const std::vector<const char*>& args) {
    std::string s;
    for (const char* a : args)
        s += std::string(s.empty() ? "" : " ") + "[" + a + "]";
    return s;
}

// Unknown options and options lacking a value are quoted in the message; repeated options are not.
// -p and --preview count as the same option when repeated. An unknown option is reported even when
// no template was given.
TEST(ParseArguments, UsageErrors) {
    const ArgumentCase cases[] = {
        {{}, CLI_USAGE, "missing URL-TEMPLATE"},
        {{"-A", "1:2"}, CLI_USAGE, "missing URL-TEMPLATE"},
        {{"--foo", "u"}, CLI_USAGE, "unknown option '--foo'"},
        {{"-x", "u"}, CLI_USAGE, "unknown option '-x'"},
        {{"--bogus"}, CLI_USAGE, "unknown option '--bogus'"},
        {{"-x"}, CLI_USAGE, "unknown option '-x'"},
        {{"-A", "1:2", "--bogus"}, CLI_USAGE, "unknown option '--bogus'"},
        {{"u", "--part"}, CLI_USAGE, "option '--part' needs a value"},
        {{"--part", "1/2", "--part", "2/2", "u"}, CLI_USAGE, "option --part given more than once"},
        {{"u", "d", "e"}, CLI_USAGE, "unexpected argument 'e' after the two templates"},
        {{"u", "-A"}, CLI_USAGE, "option '-A' needs a value"},
        {{"u", "-o"}, CLI_USAGE, "option '-o' needs a value"},
        {{"u", "--preview"}, CLI_USAGE, "option '--preview' needs a value"},
        {{"-A", "1:2", "-A", "3:4", "u"}, CLI_USAGE, "option -A given more than once"},
        {{"-f", "grx", "-f", "urls", "u"}, CLI_USAGE, "option -f given more than once"},
        {{"-p", "1", "--preview", "2", "u"}, CLI_USAGE, "option -p given more than once"},
        {{"-o", "", "u"}, CLI_USAGE, "option -o needs a file name, or - for standard output"},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(Joined(c.argv));
        CliArguments parsed;
        std::string message;
        EXPECT_EQ(Parse(c.argv, &parsed, &message), c.status);
        EXPECT_EQ(message, c.message);
    }
}

// The range texts are only stored here; they are parsed later, in BuildJob. -n sets count. The
// first free argument is the URL template and the second the destination.
TEST(ParseArguments, WhatEachOptionSets) {
    CliArguments a;
    std::string message;
    ASSERT_EQ(Parse({"-A", "1:5", "-C", "a:c", "-o", "out.txt", "-f", "aria2", "-q", "-n", "-p",
                     "3", "http://x/&A&C", "d/&A"},
                    &a, &message),
              CLI_OK)
        << message;
    EXPECT_TRUE(a.rangeGiven[0]);
    EXPECT_FALSE(a.rangeGiven[1]);
    EXPECT_TRUE(a.rangeGiven[2]);
    EXPECT_EQ(a.range[0], "1:5");
    EXPECT_EQ(a.range[2], "a:c");
    EXPECT_EQ(a.output, "out.txt");
    EXPECT_EQ(a.format, "aria2");
    EXPECT_TRUE(a.quiet);
    EXPECT_TRUE(a.count);
    EXPECT_TRUE(a.previewGiven);
    EXPECT_EQ(a.preview, "3");
    EXPECT_EQ(a.url, "http://x/&A&C");
    EXPECT_EQ(a.destination, "d/&A");
    EXPECT_FALSE(a.help);
    EXPECT_FALSE(a.version);
}

// A value may be joined to a short option: "-B05:10" gives range[1] = "05:10". Everything after
// "--" is taken as a template, even text starting with '-'.
TEST(ParseArguments, LongNamesJoinedValuesAndTheEndOfOptions) {
    CliArguments a;
    std::string message;
    ASSERT_EQ(Parse({"--count", "--quiet", "--preview", "2", "--part", "2/5", "-B05:10",
                     "-ourls.txt", "--", "-u-", "-d-"},
                    &a, &message),
              CLI_OK)
        << message;
    EXPECT_TRUE(a.partGiven);
    EXPECT_EQ(a.part, "2/5");
    EXPECT_TRUE(a.count);
    EXPECT_TRUE(a.quiet);
    EXPECT_EQ(a.preview, "2");
    EXPECT_EQ(a.range[1], "05:10");
    EXPECT_EQ(a.output, "urls.txt");
    EXPECT_EQ(a.url, "-u-");
    EXPECT_EQ(a.destination, "-d-");
    // A leading / is a path, on Windows too.
    ASSERT_EQ(Parse({"-o", "/tmp/x", "/u", "/d"}, &a, &message), CLI_OK) << message;
    EXPECT_EQ(a.output, "/tmp/x");
    EXPECT_EQ(a.url, "/u");
    EXPECT_EQ(a.destination, "/d");
    ASSERT_EQ(Parse({"--output", "o.txt", "--format", "urls", "u"}, &a, &message), CLI_OK);
    EXPECT_EQ(a.output, "o.txt");
    EXPECT_EQ(a.format, "urls");
    // "-" is standard output, not an option.
    ASSERT_EQ(Parse({"-o", "-", "u"}, &a, &message), CLI_OK);
    EXPECT_EQ(a.output, "-");
}

// --help succeeds even with the unparsable range "x", because ranges are checked only in BuildJob.
// --version leaves help unset.
TEST(ParseArguments, HelpAndVersionNeedNoTemplate) {
    const std::vector<const char*> help[] = {{"-h"}, {"--help"}, {"-A", "x", "--help"}};
    for (const auto& args : help) {
        SCOPED_TRACE(Joined(args));
        CliArguments a;
        std::string message;
        EXPECT_EQ(Parse(args, &a, &message), CLI_OK);
        EXPECT_TRUE(a.help);
    }
    const std::vector<const char*> version[] = {{"-V"}, {"--version"}};
    for (const auto& args : version) {
        SCOPED_TRACE(Joined(args));
        CliArguments a;
        std::string message;
        EXPECT_EQ(Parse(args, &a, &message), CLI_OK);
        EXPECT_TRUE(a.version);
        EXPECT_FALSE(a.help);
    }
}

// Arguments that ParseArguments accepts but BuildJob refuses, with BuildJob's status and message.
struct JobCase {
    std::vector<const char*> argv;
    int status;
    const char* message;
};

// Range faults give CLI_FAILED with RangeMessage's wording. A bad format, preview count or part
// gives CLI_USAGE. Format names are case-sensitive, so "GRX" is refused. An empty -p value still
// shows as "-p : ...".
TEST(BuildJob, ErrorsAndTheirStatuses) {
    const JobCase cases[] = {
        {{"-B", "20:10", "u"},
         CLI_FAILED,
         "variable B (-B 20:10): start 20 is above end 10: write -B 10:20"},
        {{"-A", "01:100", "u"},
         CLI_FAILED,
         "variable A (-A 01:100): start 01 has a leading zero but not the 3 digits of end 100: "
         "write -A 001:100 for padded values, or -A 1:100 for plain ones"},
        {{"-C", "1:2:0", "u"},
         CLI_FAILED,
         "variable C (-C 1:2:0): the step is 0 (a step is a whole number from 1): write -C "
         "1:2:2, or -C 1:2 for a step of 1"},
        {{"-A", "1x:2", "u"},
         CLI_FAILED,
         "variable A (-A 1x:2): \"1x\" is neither a number nor a single letter: write numbers "
         "(-A 1:10) or letters (-A a:z)"},
        {{"-A", "x:1", "u"},
         CLI_FAILED,
         "variable A (-A x:1): start \"x\" and end \"1\" must both be numbers, or letters of the "
         "same case: write -A 1:9, -A a:z or -A A:Z"},
        {{"-B", "0:4294967296", "u"},
         CLI_FAILED,
         "variable B (-B 0:4294967296): 4294967296 is above 4294967295, the largest value: write "
         "values up to 4294967295"},
        {{"-f", "wget", "u"}, CLI_USAGE, "-f wget: unknown format (grx, aria2, curl or urls)"},
        {{"-f", "GRX", "u"}, CLI_USAGE, "-f GRX: unknown format (grx, aria2, curl or urls)"},
        {{"-p", "0", "u"}, CLI_USAGE, "-p 0: not a whole number from 1"},
        {{"-p", "", "u"}, CLI_USAGE, "-p : not a whole number from 1"},
        {{"--part", "0/3", "u"},
         CLI_USAGE,
         "--part 0/3: expected K/N, whole numbers with 1 <= K <= N"},
        {{"--part", "4/3", "u"},
         CLI_USAGE,
         "--part 4/3: expected K/N, whole numbers with 1 <= K <= N"},
        {{"--part", "x/2", "u"},
         CLI_USAGE,
         "--part x/2: expected K/N, whole numbers with 1 <= K <= N"},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(Joined(c.argv));
        CliArguments a;
        std::string message;
        // ParseArguments must accept each row, so every expected message comes from BuildJob
        // alone.
        ASSERT_EQ(Parse(c.argv, &a, &message), CLI_OK) << message;
        Job job;
        uint64_t preview = 0;
        EXPECT_EQ(BuildJob(a, &job, &preview, &message), c.status);
        EXPECT_EQ(message, c.message);
    }
}

// "a:e:2" on -B makes variable B letters with step 2, and the other two stay disabled. "-p 4"
// reaches preview and not the job, and maxLine is expected to be 0.
TEST(BuildJob, TheJobOfTheArguments) {
    CliArguments a;
    std::string message;
    ASSERT_EQ(Parse({"-B", "a:e:2", "-f", "curl", "-p", "4", "-o", "list.cfg", "u&B", "d&B"}, &a,
                    &message),
              CLI_OK);
    Job job;
    uint64_t preview = 0;
    ASSERT_EQ(BuildJob(a, &job, &preview, &message), CLI_OK) << message;
    EXPECT_STREQ(job.url, "u&B");
    EXPECT_STREQ(job.destination, "d&B");
    EXPECT_STREQ(job.outputPath, "list.cfg");
    EXPECT_EQ(job.format, FORMAT_CURL);
    EXPECT_EQ(job.maxLine, 0u);
    EXPECT_EQ(preview, 4u);
    EXPECT_FALSE(job.variables[0].enabled);
    EXPECT_TRUE(job.variables[1].enabled);
    EXPECT_EQ(job.variables[1].kind, VARIABLE_LETTERS);
    EXPECT_EQ(job.variables[1].step, 2u);
    EXPECT_FALSE(job.variables[2].enabled);

    // Defaults: grx, standard output, no destination, no preview.
    const std::vector<const char*> stdoutCases[] = {{"u"}, {"-o", "-", "u", ""}};
    // "-o -" and an empty destination both come out as nullptr. That means standard output and no
    // destination, the same as giving only the URL.
    for (const auto& args : stdoutCases) {
        SCOPED_TRACE(Joined(args));
        ASSERT_EQ(Parse(args, &a, &message), CLI_OK);
        ASSERT_EQ(BuildJob(a, &job, &preview, &message), CLI_OK);
        EXPECT_EQ(job.format, FORMAT_GRX);
        EXPECT_EQ(job.outputPath, nullptr);
        EXPECT_EQ(job.destination, nullptr);
        EXPECT_EQ(preview, 0u);
    }
}

} // namespace
