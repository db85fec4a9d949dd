// Whole runs of the dialog: its fields to a job, the list on disk, the
// outcome as the dialog's status text.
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

#include "../generate/reference_expand.h"
#include "ui/dialog_run.h"
#include "generate/output_file.h"
#include "generate/range.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class RunTest : public ::testing::Test {
  protected:
    // Names the folder from the process id and a per-process counter, so parallel test processes
    // and successive tests in one process get different folders. Leftovers from an earlier run
    // with the same name are removed first. Resetting settings_ keeps templates or paths from a
    // previous test from leaking in.
    void SetUp() override {
        static int counter;
        dir_ = fs::temp_directory_path() /
               ("quorvel-test-" + std::to_string(Pid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        settings_ = Settings{};
    }
    // The error_code overload keeps a folder that cannot be fully removed from throwing during
    // cleanup and failing the test.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static long Pid() {
#ifdef _WIN32
        return (long)GetCurrentProcessId();
#else
        return (long)getpid();
#endif
    }
    // snprintf with "%s" truncates a text longer than its fixed Settings field and still
    // terminates it, so an over-long template is cut rather than overflowed.
    void SetTemplates(const char* url, const char* destination, const std::string& file) {
        snprintf(settings_.URL, sizeof settings_.URL, "%s", url);
        snprintf(settings_.DownloadDestination, sizeof settings_.DownloadDestination, "%s",
                 destination);
        snprintf(settings_.Filename, sizeof settings_.Filename, "%s", file.c_str());
    }
    std::string Path(const char* name) const {
        return (dir_ / name).string();
    }
    // Unused switches are value-initialised. The three are passed in A, B, C order, and
    // RunGeneration fills result_ with the status text and entries_ with the count the tests
    // compare.
    DialogOutcome Run(VariableSwitch a, VariableSwitch b = {}, VariableSwitch c = {},
                      const std::atomic<bool>* cancel = nullptr) {
        VariableSwitch sw[3] = {a, b, c};
        return RunGeneration(settings_, sw, cancel, result_, &entries_);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Directory order is unspecified, but the assertions compare only against empty or single-name
    // vectors, so order never matters here.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }
    // Produces the platform's text for an error code in a buffer the size of the dialog's, so
    // tests can compare the run's status text against it.
    static std::string ErrorText(uint32_t error) {
        char text[RESULT_TEXT_SIZE];
        SystemErrorText(error, text, sizeof text);
        return text;
    }

    fs::path dir_;
    Settings settings_;
    char result_[RESULT_TEXT_SIZE] = "";
    uint64_t entries_ = 0;
};

// Its texts are never looked at; the all-off test shows that even invalid texts are ignored while
// a switch is off.
const VariableSwitch kOff = {false, "", ""};

TEST_F(RunTest, WritesTheRoadExampleByteForByte) {
    std::string out = Path("list.grx");
    SetTemplates("pics/img&A.jpg", "C:\\dl\\img&A.jpg", out);
    // A range of 01..03 gives three entries with two-digit values, each a "URL: " line and a
    // "File: " line ending in CRLF.
    ASSERT_EQ(Run({true, "01", "03"}), DIALOG_CREATED);
    EXPECT_STREQ(result_, "Output file has been successfully created");
    EXPECT_EQ(Read(out), "URL: pics/img01.jpg\r\nFile: C:\\dl\\img01.jpg\r\n"
                         "URL: pics/img02.jpg\r\nFile: C:\\dl\\img02.jpg\r\n"
                         "URL: pics/img03.jpg\r\nFile: C:\\dl\\img03.jpg\r\n");
    EXPECT_EQ(entries_, 3u);
    // Listing the whole folder proves the write left nothing beside the list.
    EXPECT_EQ(Files(), std::vector<std::string>{"list.grx"}); // no temporary file left
}

TEST_F(RunTest, NestsAOutermostAndCInnermost) {
    std::string out = Path("six.grx");
    SetTemplates("site/a&A/b&B.jpg", "D:\\dl\\a&A_b&B.jpg", out);
    // A (1..2) is outer and B (08..10) inner, so the six entries run a=1 with b=08, 09, 10, then
    // a=2; the expected text is built in that same nesting order.
    ASSERT_EQ(Run({true, "1", "2"}, {true, "08", "10"}), DIALOG_CREATED);
    std::string expected;
    for (const char* a : {"1", "2"})
        for (const char* b : {"08", "09", "10"})
            expected += std::string("URL: site/a") + a + "/b" + b + ".jpg\r\nFile: D:\\dl\\a" + a +
                        "_b" + b + ".jpg\r\n";
    EXPECT_EQ(Read(out), expected);

    // B is off and expands to nothing, so A 0..9 and C 1..3 give 10 × 3 = 30 entries; a=0, c=1
    // renders "&A&B&C" as "01".
    SetTemplates("&A&B&C", "&C", out);
    ASSERT_EQ(Run({true, "0", "9"}, kOff, {true, "1", "3"}), DIALOG_CREATED);
    EXPECT_EQ(entries_, 30u);
    std::string text = Read(out);
    // "URL: 01\r\n" and "File: 1\r\n" are 9 bytes each, so the first 54 bytes are exactly three
    // entries, with C varying fastest.
    EXPECT_EQ(text.substr(0, 54),
              "URL: 01\r\nFile: 1\r\nURL: 02\r\nFile: 2\r\nURL: 03\r\nFile: 3\r\n");
    EXPECT_NE(text.find("URL: 93\r\nFile: 3\r\n"), std::string::npos);
    // Each entry here is 18 bytes, so finding a=9, c=3 starting at size - 18 proves it is the last
    // entry.
    EXPECT_EQ(text.rfind("URL: 93\r\nFile: 3\r\n"), text.size() - 18);
}

TEST_F(RunTest, AllVariablesOffGiveOneEntryAndIgnoreTheirTexts) {
    std::string out = Path("one.grx");
    SetTemplates("u&A&B&C&&", "d&a&b&c", out);
    // The expected text shows "&&" yields a literal "&" and that lower-case "&a", "&b", "&c" are
    // references too, expanding to nothing while off.
    ASSERT_EQ(Run({false, "x", "yy"}, {false, "9", "1"}, {false, "", "-5"}), DIALOG_CREATED);
    EXPECT_EQ(Read(out), "URL: u&\r\nFile: d\r\n");
}

// In every case the rendered width equals the typed text's length, spaces and sign included: " 5",
// "3 " and "+7" all render two digits. The last case ends at the 32-bit maximum and must stop
// there rather than wrap to 0.
TEST_F(RunTest, RendersTheTypedWidth) {
    struct Case {
        const char *start, *end, *first, *last;
        uint64_t entries;
    } cases[] = {
        {" 5", "10", "05", "10", 6},
        {"3 ", "5 ", "03", "05", 3},
        {"+7", "12", "07", "12", 6},
        {"007", "010", "007", "010", 4},
        {"4294967294", "4294967295", "4294967294", "4294967295", 2}, // ends without wrapping
    };
    std::string out = Path("w.grx");
    for (const Case& c : cases) {
        SetTemplates("&A", "x", out);
        ASSERT_EQ(Run({true, c.start, c.end}), DIALOG_CREATED) << c.start;
        EXPECT_EQ(entries_, c.entries) << c.start;
        std::string text = Read(out);
        // "URL: " is 5 characters, so the compared prefix is that plus the first value at its
        // width.
        EXPECT_EQ(text.substr(0, 5 + strlen(c.first)), std::string("URL: ") + c.first);
        EXPECT_NE(text.find(std::string("URL: ") + c.last + "\r\nFile: x\r\n"), std::string::npos);
    }
}

// Empty, reversed, non-numeric, negative, beyond-32-bit and 16-character texts give Invalid
// number. Texts of unequal length give the digits message, even "" against "5" or "x" against
// "10", and that message also wins over another variable's invalid range.
TEST_F(RunTest, RefusesBadRangesWithoutTouchingTheFile) {
    struct Case {
        VariableSwitch a, b;
        DialogOutcome outcome;
        const char* text;
    } cases[] = {
        {{true, "", ""}, kOff, DIALOG_INVALID_NUMBER, "Invalid number"},
        {{true, "5", "4"}, kOff, DIALOG_INVALID_NUMBER, "Invalid number"},
        {{true, "x3", "55"}, kOff, DIALOG_INVALID_NUMBER, "Invalid number"},
        {{true, "1", " "}, kOff, DIALOG_INVALID_NUMBER, "Invalid number"},
        {{true, "00", "-1"}, kOff, DIALOG_INVALID_NUMBER, "Invalid number"},
        {{true, "-1", "00"}, kOff, DIALOG_INVALID_NUMBER, "Invalid number"},
        {{true, "00000000000", "99999999999"}, kOff, DIALOG_INVALID_NUMBER, "Invalid number"},
        {{true, "0000000000000001", "0000000000000002"},
         kOff,
         DIALOG_INVALID_NUMBER,
         "Invalid number"}, // 16 characters: wider than a value can render
        {{true, "05", "5"},
         kOff,
         DIALOG_DIGITS_DIFFER,
         "Number of digits for start and end must be equal"},
        {{true, "1", "2"},
         {true, "9", "10"},
         DIALOG_DIGITS_DIFFER,
         "Number of digits for start and end must be equal"},
        // Both kinds at once: the digits message wins.
        {{true, "9", "8"},
         {true, "05", "5"},
         DIALOG_DIGITS_DIFFER,
         "Number of digits for start and end must be equal"},
        {{true, "", "5"},
         kOff,
         DIALOG_DIGITS_DIFFER,
         "Number of digits for start and end must be equal"},
        {{true, "x", "10"},
         kOff,
         DIALOG_DIGITS_DIFFER,
         "Number of digits for start and end must be equal"},
    };
    // The list is filled beforehand and re-read after every case, so each refusal must leave the
    // old bytes and create no other file.
    std::string out = Path("keep.grx");
    Write(out, "previous list\r\n");
    SetTemplates("&A&B", "&A", out);
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so every case is checked even after one fails; the streamed
        // texts name the failing range.
        EXPECT_EQ(Run(c.a, c.b), c.outcome) << c.a.startText << ".." << c.a.endText;
        EXPECT_STREQ(result_, c.text);
        EXPECT_EQ(Read(out), "previous list\r\n");
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.grx"});
}

TEST_F(RunTest, RefusesLinesLongerThan256Characters) {
    std::string out = Path("long.grx");
    Write(out, "old");
    // 246 characters plus a 10-digit value make a 256-character URL, which is accepted; one more
    // digit is refused.
    std::string url(246, 'u');
    SetTemplates((url + "&A").c_str(), "x", out); // 246 + 10 digits = 256: fits
    EXPECT_EQ(Run({true, "0000000001", "0000000002"}), DIALOG_CREATED);
    // Skips the 5 bytes of "URL: " and takes exactly the 256 expanded characters.
    EXPECT_EQ(Read(out).substr(5, 256), url + "0000000001");

    Write(out, "old");
    SetTemplates((url + "&A").c_str(), "x", out); // 246 + 11 digits: one too many
    EXPECT_EQ(Run({true, "00000000001", "00000000002"}), DIALOG_LINE_TOO_LONG);
    EXPECT_STREQ(result_, "Expanded line is longer than 256 characters");
    // The limit applies to the destination line too, and there the lower-case "&b" refers to B.
    SetTemplates("x", (url + "&b").c_str(), out);
    EXPECT_EQ(Run(kOff, {true, "00000000001", "00000000002"}), DIALOG_LINE_TOO_LONG);
    EXPECT_EQ(Read(out), "old");
}

// A 10000-byte file shrinking to one short entry shows the list replaces the old content and
// leaves no stale tail.
TEST_F(RunTest, ReplacesAnExistingListInsteadOfAppending) {
    std::string out = Path("again.grx");
    Write(out, std::string(10000, 'z'));
    SetTemplates("u", "f", out);
    ASSERT_EQ(Run(kOff), DIALOG_CREATED);
    EXPECT_EQ(Read(out), "URL: u\r\nFile: f\r\n");
}

// The missing folder is not created; the status text is the system's own text for a path that is
// not found.
TEST_F(RunTest, ReportsTheSystemTextForAMissingFolder) {
    std::string out = Path("no-such-folder/list.grx");
    SetTemplates("u", "f", out);
    EXPECT_EQ(Run(kOff), DIALOG_FILE_ERROR);
    EXPECT_EQ(result_, ErrorText(PathNotFoundError()));
    EXPECT_NE(result_[0], '\0');
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
    EXPECT_TRUE(Files().empty());
}

// An empty path reports the same path-not-found text as a missing folder.
TEST_F(RunTest, AnEmptyOutputPathIsAnError) {
    SetTemplates("u", "f", "");
    EXPECT_EQ(Run(kOff), DIALOG_FILE_ERROR);
    EXPECT_EQ(result_, ErrorText(PathNotFoundError()));
}

// Cancel is already set when the run starts, so even a 10000-entry range ends with "aborted!", and
// the chosen file keeps its earlier bytes.
TEST_F(RunTest, ACancelledRunLeavesTheChosenFileAndNoTemporary) {
    std::string out = Path("cancel.grx");
    Write(out, "before");
    SetTemplates("&A", "&A", out);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(Run({true, "0000", "9999"}, kOff, kOff, &cancel), DIALOG_CANCELLED);
    EXPECT_STREQ(result_, "aborted!");
    EXPECT_EQ(Read(out), "before");
    EXPECT_EQ(Files(), std::vector<std::string>{"cancel.grx"});
}

// The run writes lines from a prepared image of each entry; whatever the
// templates, its list must equal the reference expansion of every combination.
TEST_F(RunTest, ListEqualsTheReferenceExpansionOfEveryCombination) {
    // A fixed seed keeps the 200 rounds reproducible.
    std::mt19937 rng(2024);
    // Extra '&' characters make escapes and references to A, B, C, upper and lower case, frequent
    // among letters that are not references.
    const char alphabet[] = "&&&&AaBbCcx/.9 -";
    std::string out = Path("random.grx");
    int refused = 0, written = 0;
    for (int round = 0; round < 200; round++) {
        std::string tmpl[2];
        for (std::string& t : tmpl)
            for (int i = 0, n = rng() % 30; i < n; i++)
                t += alphabet[rng() % (sizeof alphabet - 1)];
        std::string texts[3][2];
        VariableSwitch sw[3];
        for (int v = 0; v < 3; v++) {
            // Each variable gets 1 to 3 digits, a start below 20 and 1 to 3 values. Digits 1,
            // start 9 and count 2 give "9" and "10", texts of unequal length.
            uint32_t digits = 1 + rng() % 3, start = rng() % 20, count = 1 + rng() % 3;
            char buf[16];
            snprintf(buf, sizeof buf, "%0*u", (int)digits, start);
            texts[v][0] = buf;
            snprintf(buf, sizeof buf, "%0*u", (int)digits, start + count - 1);
            texts[v][1] = buf;
            // About two switches in three are on.
            sw[v] = {rng() % 3 != 0, texts[v][0].c_str(), texts[v][1].c_str()};
        }
        SetTemplates(tmpl[0].c_str(), tmpl[1].c_str(), out);
        Write(out, "before");
        DialogOutcome outcome = Run(sw[0], sw[1], sw[2]);
        JobVariable jobVars[3];
        // DialogVariables decides whether the switches are accepted; when it refuses, the run must
        // give the digits message.
        if (DialogVariables(sw, jobVars) != DIALOG_CREATED) {
            EXPECT_EQ(outcome, DIALOG_DIGITS_DIFFER);
            EXPECT_STREQ(result_, "Number of digits for start and end must be equal");
            continue; // start + count - 1 grew a digit
        }
        // A switched-off variable renders as nothing and has the one value 0.
        std::string expected;
        bool someUrl = false;
        const JobVariable* vars = jobVars;
        // A is outermost and C innermost, the same order the run writes entries.
        for (uint32_t a = vars[0].start; a <= vars[0].end; a++)
            for (uint32_t b = vars[1].start; b <= vars[1].end; b++)
                for (uint32_t c = vars[2].start; c <= vars[2].end; c++) {
                    const uint32_t now[3] = {a, b, c};
                    std::string values[3];
                    for (int v = 0; v < 3; v++)
                        values[v] = vars[v].enabled ? Padded(now[v], vars[v].width) : "";
                    std::string url = ReferenceExpand(tmpl[0], values);
                    someUrl = someUrl || !url.empty();
                    expected += "URL: " + url + "\r\n";
                    expected += "File: " + ReferenceExpand(tmpl[1], values) + "\r\n";
                }
        if (!someUrl) {
            // A list of empty URLs is refused, in the core's words, and nothing is written.
            EXPECT_EQ(outcome, DIALOG_REFUSED) << "'" << tmpl[0] << "'";
            EXPECT_STREQ(result_, "Every entry's URL would be empty: the URL template is empty "
                                  "or holds only variables that are off");
            EXPECT_EQ(Read(out), "before");
            refused++;
            continue;
        }
        ASSERT_EQ(outcome, DIALOG_CREATED) << result_;
        ASSERT_EQ(Read(out), expected) << "'" << tmpl[0] << "' '" << tmpl[1] << "'";
        written++;
    }
    // Both outcomes must occur, so the random inputs exercise the refusal and the written path,
    // with most rounds writing.
    EXPECT_GT(refused, 0);
    EXPECT_GT(written, 100);
}

#ifndef _WIN32
// /dev/full opens but fails writes with ENOSPC. The run must report that text, and the device must
// still be a character file afterwards, not replaced by a regular file.
TEST_F(RunTest, AFullDeviceGivesTheSystemText) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    SetTemplates("&A", "&A", "/dev/full");
    EXPECT_EQ(Run({true, "00000", "99999"}), DIALOG_FILE_ERROR);
    EXPECT_STREQ(result_, strerror(ENOSPC));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A write that fails in the middle of a large list (here: the file size limit,
// in a child process) leaves the previous list byte for byte and no temporary.
TEST_F(RunTest, AWriteFailureKeepsThePreviousList) {
    std::string out = Path("intact.grx");
    std::string previous = "URL: old\r\nFile: old\r\n";
    Write(out, previous);
    SetTemplates("http://example.org/&A", "C:\\x\\&A", out);
    // Flushing before fork stops buffered stdio output from being written twice, once by each
    // process.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, passing the size limit makes the write fail with EFBIG instead of
        // killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // Each entry is about 49 bytes (31 for the URL line, 18 for the File line), so 100000
        // entries pass the 100000-byte limit mid-list.
        struct rlimit limit = {100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        DialogOutcome outcome = Run({true, "00000", "99999"});
        bool textOk = strcmp(result_, strerror(EFBIG)) == 0;
        // The child's EXPECT results would not reach the parent's report, so its verdict travels
        // in the exit status; _exit skips the atexit handlers and stdio flushing copied from the
        // parent.
        _exit(outcome == DIALOG_FILE_ERROR && textOk ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(out), previous);
    EXPECT_EQ(Files(), std::vector<std::string>{"intact.grx"});
}
#else
// A list that another program holds open without sharing cannot be replaced:
// the run reports the system's text and the old bytes stay.
TEST_F(RunTest, ALockedListIsReportedAndKept) {
    std::string out = Path("locked.grx");
    Write(out, "locked bytes");
    // Share mode 0 holds the file without sharing, so replacing it fails while this handle is
    // open.
    HANDLE lock = CreateFileA(out.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    SetTemplates("u", "f", out);
    EXPECT_EQ(Run(kOff), DIALOG_FILE_ERROR);
    EXPECT_NE(std::string(result_), "Output file has been successfully created");
    EXPECT_NE(result_[0], '\0');
    // Closed before reading, so the test's own read can open the file.
    CloseHandle(lock);
    EXPECT_EQ(Read(out), "locked bytes");
    EXPECT_EQ(Files(), std::vector<std::string>{"locked.grx"});
}
#endif

} // namespace
