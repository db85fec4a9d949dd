// The judgement of a job: its refusals and findings with their words, and the
// rule for entries that share a destination, proved against every entry of
// random small jobs.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "generate/codepage.h"
#include "generate/collision.h"
#include "generate/judge.h"
#include "generate/prepared_job.h"

namespace {

// A switched-off variable. The fields are filled in the order on, kind, start, end, step and
// width, as Numbers and Letters also fill them. Only the first field matters for a variable that
// is off.
JobVariable Off() {
    return JobVariable{false, VARIABLE_NUMBERS, 0, 0, 1, 0};
}
// Width 0 leaves values unpadded, so 1:12 yields "1" and "11". Width 2 pads them to "01" and "11",
// which is what the padded case relies on.
JobVariable Numbers(uint32_t start, uint32_t end, uint32_t width, uint32_t step = 1) {
    return JobVariable{true, VARIABLE_NUMBERS, start, end, step, width};
}
// Letters carry their character codes in start and end, with a fixed width of 1.
JobVariable Letters(char start, char end, uint32_t step = 1) {
    return JobVariable{true, VARIABLE_LETTERS, (uint32_t)start, (uint32_t)end, step, 1};
}

// Unused variables default to off. maxLine is 0 and there is no output path, so the judgement
// depends only on the templates, the format and the variables. A null destination means the list
// has none, as in the FORMAT_URLS cases.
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

// Every finding's text, one a line.
std::string Findings(const Job& job) {
    JobJudgement judgement;
    JudgeJob(job, &judgement);
    // A refused job has no findings worth comparing, so a refusal fails here with its reason
    // rather than showing up as an empty findings mismatch.
    EXPECT_EQ(judgement.refusal.outcome, RUN_CREATED) << judgement.reason;
    std::string text;
    for (const JobFinding& f : judgement.findings)
        text += f.text + "\n";
    return text;
}

TEST(JudgeJob, FindsWhatTheUserProbablyDidNotMean) {
    struct Case {
        const char* name;
        Job job;
        const char* findings;
    } cases[] = {
        {"a clean job", MakeJob(FORMAT_ARIA2, "http://h/&A?x=1&&y=2", "d/&A", Numbers(1, 12, 0)),
         ""},
        {"&s in a query",
         MakeJob(FORMAT_URLS, "http://h/img?id=&A&size=big", nullptr, Numbers(1, 3, 0)),
         "\"&s\" in the URL template is not a variable: write \"&&\" for a literal \"&\"\n"},
        {"an & at the end and a multi-byte character",
         MakeJob(FORMAT_ARIA2, "http://h/&A&", "d/&\xc3\xa9&A", Numbers(1, 3, 0)),
         "the \"&\" at the end of the URL template is not a variable: write \"&&\" for a literal "
         "\"&\"\n"
         "\"&\xc3\xa9\" in the destination template is not a variable: write \"&&\" for a literal "
         "\"&\"\n"},
        {"a variable used but off",
         MakeJob(FORMAT_URLS, "http://h/&A/&B.jpg", nullptr, Numbers(1, 2, 0)),
         "\"&B\" in the URL template names B, which is off: switch B on, or write \"&&B\" for the "
         "text \"&B\"\n"},
        {"a variable on but unused",
         MakeJob(FORMAT_URLS, "http://h/&A.jpg", nullptr, Numbers(1, 2, 0), Numbers(1, 2, 0)),
         "B is on with 2 values but in neither template: every entry would be written 2 times; "
         "put \"&B\" in a template, or switch B off\n"
         "entries share the URL \"http://h/1.jpg\" (A=1, B=1 and A=1, B=2): B is missing from "
         "the URL template: put \"&B\" in it\n"},
        {"a single value need not appear",
         MakeJob(FORMAT_URLS, "http://h/&A.jpg", nullptr, Numbers(1, 2, 0), Numbers(7, 7, 0)), ""},
        {"a variable missing from the destination",
         MakeJob(FORMAT_CURL, "http://h/v/&A/&B-1.bin", "d/&B.bin", Letters('a', 'b'),
                 Numbers(0, 3, 2, 3)),
         "entries share the destination \"d/00.bin\" (A=a, B=00 and A=b, B=00): A is missing "
         "from the destination template: put \"&A\" in it\n"},
        {"values of changing width run together",
         MakeJob(FORMAT_GRX, "http://h/&A/&B", "d/&A&B.jpg", Numbers(1, 12, 0), Numbers(1, 12, 0)),
         "entries share the destination \"d/111.jpg\" (A=1, B=11 and A=11, B=1): values of "
         "changing width run together: put a character between the variables, or pad them "
         "(01:12 for 1:12)\n"},
        {"padded values never run together",
         MakeJob(FORMAT_GRX, "u&A&B", "d/&A&B.jpg", Numbers(1, 12, 2), Numbers(1, 12, 2)), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Findings(c.job), c.findings) << c.name;
}

// The code page of a GRX list: the system's on Windows, Windows-1252 elsewhere.
#ifdef _WIN32
const char* const kCodePageReason = nullptr;
#else
// On Windows the list's code page is the system's, so the reason is left null and not compared.
const char* const kCodePageReason =
    "the GRX list cannot hold \"\xd0\x97\" (U+0417) (code page 1252): choose another list type, "
    "or change the destination";
#endif

// A refusal must carry its kind and reason and no findings, and CheckJob must refuse the same job
// too.
TEST(JudgeJob, RefusesWithTheReason) {
    // One reason covers both an empty template and one whose only variables are off.
    const char* const kEmpty = "every entry's URL would be empty: the URL template is empty or "
                               "holds only variables that are off";
    struct Case {
        const char* name;
        Job job;
        JobRefusal refusal;
        const char* reason; // null: not compared
    } cases[] = {
        {"an empty URL template", MakeJob(FORMAT_CURL, "", "x&A", Numbers(1, 3, 0)),
         REFUSE_EMPTY_URL, kEmpty},
        {"only variables that are off", MakeJob(FORMAT_URLS, "&B", nullptr, Numbers(1, 2, 0)),
         REFUSE_EMPTY_URL, kEmpty},
        {"aria2: a leading blank in a file name",
         MakeJob(FORMAT_ARIA2, "u&A", "dl/ lead&A.jpg", Numbers(1, 2, 0)), REFUSE_BLANK_NAME,
         "aria2 trims blanks at the ends of folder and file names: \" lead1.jpg\" in the "
         "destination would lose them"},
        {"aria2: a trailing blank in a folder name",
         MakeJob(FORMAT_ARIA2, "u&A", "dl /&A.jpg", Numbers(1, 2, 0)), REFUSE_BLANK_NAME,
         "aria2 trims blanks at the ends of folder and file names: \"dl \" in the destination "
         "would lose them"},
        {"aria2: an empty folder name", MakeJob(FORMAT_ARIA2, "u&A", "dl//&A", Numbers(1, 2, 0)),
         REFUSE_BLANK_NAME,
         "aria2 drops an empty folder name: the destination holds two separators in a row"},
        {"grx: a character the code page lacks",
         MakeJob(FORMAT_GRX, "u&A", "d/\xd0\x97&A", Numbers(1, 2, 0)), REFUSE_CODE_PAGE,
         kCodePageReason},
        {"grx: not UTF-8", MakeJob(FORMAT_GRX, "u\xff&A", "d&A", Numbers(1, 2, 0)), REFUSE_NOT_UTF8,
         "the URL template is not UTF-8 text (byte 0xFF), which a GRX list needs"},
    };
    for (const Case& c : cases) {
        JobJudgement judgement;
        JudgeJob(c.job, &judgement);
        EXPECT_EQ(judgement.refusal.outcome, RUN_REFUSED) << c.name;
        EXPECT_EQ(judgement.refusal.refusal, c.refusal) << c.name;
        if (c.reason) {
            EXPECT_EQ(judgement.reason, c.reason) << c.name;
        }
        EXPECT_TRUE(judgement.findings.empty()) << c.name;
        RunResult result;
        EXPECT_EQ(CheckJob(c.job, &result), RUN_REFUSED) << c.name;
    }
    // Blanks inside names are fine, and so is a euro sign in Windows-1252.
    JobJudgement judgement;
    // The blanks here sit inside names, not at their ends, so aria2 keeps them.
    JudgeJob(MakeJob(FORMAT_ARIA2, "u&A", "my dl/a b&A.jpg", Numbers(1, 2, 0)), &judgement);
    EXPECT_EQ(judgement.refusal.outcome, RUN_CREATED) << judgement.reason;
    // Only checked where the list's code page is 1252, since another system code page may lack
    // these characters.
    if (ListCodePage() == 1252) {
        JudgeJob(MakeJob(FORMAT_GRX, "u&A", "d/\xc3\xa9\xe2\x82\xac&A", Numbers(1, 2, 0)),
                 &judgement);
        EXPECT_EQ(judgement.refusal.outcome, RUN_CREATED) << judgement.reason;
    }
}

// Every entry of a small job expanded, and the duplicates found by brute force.
bool BruteForceCollides(const Job& job) {
    // Expands every index below entries.lo, so it only suits jobs whose entry count fits the low
    // 64 bits. It keys on the destination when the job has one, else on the URL, and stops at the
    // first repeat.
    PreparedJob p;
    PrepareJob(job, &p);
    std::set<std::string> seen;
    for (uint64_t i = 0; i < p.entries.lo; i++) {
        std::string url, destination;
        ExpandPrepared(p, MakeU128(i), &url, &destination);
        if (!seen.insert(p.hasDestination ? destination : url).second)
            return true;
    }
    return false;
}

// The rule is exact: against brute force on thousands of random small jobs
// whose templates run digits and values together, with steps, padding, plain
// values across powers of ten, letters and repeated variables.
TEST(FindCollision, AgreesWithBruteForceOnRandomJobs) {
    // A fixed seed makes the 4000 jobs the same on every run.
    std::mt19937 rng(20261212);
    // "&A" and "&B" appear twice to make repeated variables common. The digits and letters sit
    // beside values so the text can run together.
    const char* const parts[] = {"&A", "&B", "&C", "&A", "&B", "0", "1", "9", "/", "x", "a"};
    int collisions = 0, jobs = 4000;
    for (int round = 0; round < jobs; round++) {
        std::string destination;
        for (int i = 0, n = 1 + (int)(rng() % 6); i < n; i++)
            destination += parts[rng() % (sizeof parts / sizeof parts[0])];
        JobVariable vars[3];
        for (JobVariable& v : vars) {
            // One case in six is off, one is letters, and the other four are numbers.
            switch (rng() % 6) {
            case 0:
                v = Off();
                break;
            case 1:
                // Letters run from a to at most d, with step 1 or 2.
                v = Letters('a', (char)('a' + rng() % 4), 1 + rng() % 2);
                break;
            default: {
                // Starts below 12 (a third of the time) or below 130, with up to 39 more for the
                // end, so values often cross 10 or 100. A third of the variables are padded to 1–3
                // digits; the rest are unpadded.
                uint32_t start = rng() % 3 == 0 ? rng() % 12 : rng() % 130;
                uint32_t width = rng() % 3 == 0 ? 1 + rng() % 3 : 0;
                v = Numbers(start, start + rng() % 40, width, 1 + rng() % 12);
            }
            }
        }
        // The URL uses all three variables, so only the destination decides a repeat, which
        // matches what FindCollision is given.
        Job job = MakeJob(FORMAT_ARIA2, "u&A&B&C", destination.c_str(), vars[0], vars[1], vars[2]);
        PreparedJob p;
        PrepareJob(job, &p);
        Collision c;
        bool found = FindCollision(p.destination.pieces, job.variables, &c);
        ASSERT_EQ(found, BruteForceCollides(job)) << destination;
        if (!found)
            continue;
        collisions++;
        // The example is real: two different entries with that text.
        uint64_t index[2] = {0, 0};
        // Rebuilds each side's entry index in mixed radix with A most significant, using each
        // variable's value count. For counts 3, 2, 4 and positions (1, 0, 2), the index is
        // (1·2+0)·4+2 = 10.
        for (int side = 0; side < 2; side++)
            for (int v = 0; v < JOB_VARIABLES; v++)
                index[side] = index[side] * p.values[v] + c.index[side][v];
        // A collision reported between an entry and itself would prove nothing.
        ASSERT_NE(index[0], index[1]) << destination;
        for (uint64_t i : index) {
            std::string url, text;
            ExpandPrepared(p, MakeU128(i), &url, &text);
            ASSERT_EQ(text, c.text) << destination;
        }
    }
    // Both answers are common: the comparison is not one-sided.
    EXPECT_GT(collisions, jobs / 5);
    EXPECT_LT(collisions, jobs * 4 / 5);
}

// Large ranges are decided at once: arithmetic, not a walk.
TEST(FindCollision, DecidesLargeJobsAtOnce) {
    // Ranges of up to 2^32 values per variable make the brute-force walk impossible here.
    struct Case {
        const char* destination;
        JobVariable a, b;
        bool collides;
    } cases[] = {
        {"&A&B", Numbers(0, 4294967295u, 0), Numbers(0, 4294967295u, 0), true},
        {"&A-&B", Numbers(0, 4294967295u, 0), Numbers(0, 4294967295u, 0), false},
        {"&A&B", Numbers(0, 4294967295u, 10), Numbers(0, 4294967295u, 0), false},
        // B's values are 1 modulo 7: a shifted digit cannot keep both on the step.
        {"&A&B", Numbers(1, 9, 0), Numbers(1000000001, 4000000000u, 0, 7), false},
        {"&A&B", Numbers(1, 99, 0), Numbers(1, 4000000000u, 0, 7), true},
        {"&A/&A&B", Numbers(0, 4294967295u, 0), Numbers(0, 4294967295u, 0), false},
    };
    for (const Case& c : cases) {
        // In "&A-&B" the dash splits the values. Width 10 fixes A's length, since 4294967295 has
        // ten digits. In "&A/&A&B" the lone A before the slash settles A, and so B.
        Job job = MakeJob(FORMAT_ARIA2, "u&A&B", c.destination, c.a, c.b);
        PreparedJob p;
        PrepareJob(job, &p);
        Collision collision;
        // The example text is printed to help read a failure.
        EXPECT_EQ(FindCollision(p.destination.pieces, job.variables, &collision), c.collides)
            << c.destination << " " << collision.text;
    }
}

TEST(OutcomeText, WordsEveryOutcome) {
    Job job = MakeJob(FORMAT_URLS, "u", nullptr);
    RunResult result = {};
    result.outcome = RUN_NO_SPACE;
    // U128 is given as {high, low}: 224·2^64 + 12345 = 4132070672510939574329, the figure in the
    // text.
    result.bytesNeeded = U128{224, 12345};
    result.bytesFree = 65730240512;
    EXPECT_EQ(OutcomeText(result, job),
              "not enough free space (the list needs 4132070672510939574329 bytes, 65730240512 "
              "are free)");
    result.outcome = RUN_BAD_RANGE;
    // Index 1 names variable B in the text.
    result.variable = 1;
    // The same outcome is worded from whichever rule the variable breaks: start above end here,
    // then a zero step, reversed letters and too wide a width.
    job.variables[1] = Numbers(5, 4, 1);
    EXPECT_EQ(OutcomeText(result, job), "variable B: start 5 is above end 4");
    job.variables[1] = Numbers(1, 9, 0, 0);
    EXPECT_EQ(OutcomeText(result, job),
              "variable B: the step is 0 (a step is a whole number from 1)");
    job.variables[1] = Letters('x', 'c');
    EXPECT_EQ(OutcomeText(result, job), "variable B: start x is above end c");
    job.variables[1] = Numbers(1, 9, 16);
    EXPECT_EQ(OutcomeText(result, job), "variable B: the width 16 is above 15 digits");
    result.outcome = RUN_CREATED;
    // A created run has nothing to report.
    EXPECT_EQ(OutcomeText(result, job), "");
}

} // namespace
