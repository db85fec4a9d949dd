// End-to-end tests of the two status lines: the job's line ("part 1") tells
// the job's size (or why Start would fail, or what looks amiss) as the fields
// change, and a run's progress while it lasts; the status bar's part 0 keeps
// the texts it always had, and its part 1 holds a progress bar during a run. quorvel.exe runs under
// Wine, driven from here.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdio.h>
#include <string>
#include <vector>

#include "e2e/driver_win32.h"
#include "e2e/fixture_win32.h"
#include "resources/resource.h"

namespace e2e {
namespace {

std::string Count(unsigned long long n) {
    return SystemNumber(std::to_string(n));
}

// Part 1 for a job, as the program words it with this system's formats.
std::string JobSize(unsigned long long entries, unsigned long long bytes) {
    return Count(entries) + (entries == 1 ? " entry, " : " entries, ") + SystemSize(bytes);
}

// Bytes of one entry whose expanded URL and destination have these lengths.
unsigned long long EntryBytes(size_t url, size_t destination) {
    return 5 + url + 2 + 6 + destination + 2; // "URL: " ... CR LF "File: " ... CR LF
}

// The number a progress text starts with ("3,700,000 of ..."), separators skipped.
unsigned long long LeadingCount(const std::string& text) {
    unsigned long long n = 0;
    for (char c : text) {
        if (c == ' ')
            break;
        if (c >= '0' && c <= '9')
            n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

// The size of a file and its last bytes, without reading hundreds of
// megabytes into a 32-bit process.
unsigned long long FileSizeAndTail(const std::string& path, DWORD count, std::string* tail) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    LARGE_INTEGER at;
    at.QuadPart = size.QuadPart > count ? size.QuadPart - count : 0;
    std::string bytes(count, '\0');
    DWORD got = 0;
    if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
        ReadFile(file, &bytes[0], count, &got, nullptr))
        bytes.resize(got);
    else
        bytes.clear();
    CloseHandle(file);
    *tail = bytes;
    return static_cast<unsigned long long>(size.QuadPart);
}

// Ten million entries of 31 bytes: u0000000 / f0000000 up to u9999999 / f9999999.
Form TenMillionRun(const std::string& output) {
    return FormOfA("u&A", "f&A", output, "0000000", "9999999");
}
const unsigned long long kTenMillion = 10000000;
const unsigned long long kTenMillionBytes = kTenMillion * EntryBytes(8, 8);

class StatusBarTest : public ProgramTest {
  protected:
    std::string Part0() { return StatusPartText(program_, 0); }
    std::string Part1() { return StatusPartText(program_, 1); }

    // Waits for part 1 to read expected; the dialog sets it while handling
    // the change, so a short wait covers only the driver's own messages.
    void ExpectPart1(const std::string& expected) {
        std::string last;
        EXPECT_TRUE(WaitUntil([&] { return (last = Part1()) == expected; }, 5000))
            << "part 1: \"" << last << "\", expected \"" << expected << "\"";
    }

    void SetAndExpect(int id, const std::string& text, const std::string& part1) {
        ASSERT_TRUE(SetText(Item(program_, id), text));
        ExpectPart1(part1);
    }

    // During a run the status bar's part 0 keeps half, "working...", and the
    // progress bar fills part 1 at the bar's end.
    void ExpectBarInPartOne() {
        HWND status = Item(program_, IDC_STATUS);
        HWND progress = StatusProgressBar(program_);
        ASSERT_TRUE(progress);
        RECT bar = {}, r = {};
        GetClientRect(status, &bar);
        std::vector<int> edges = StatusParts(program_);
        ASSERT_EQ(2u, edges.size());
        EXPECT_EQ(bar.right / 2, edges[0]) << "part 0 does not have half";
        EXPECT_EQ(-1, edges[1]);
        r = WindowRect(progress);
        MapWindowPoints(HWND_DESKTOP, status, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.left, edges[0]) << Describe(r);
        EXPECT_LE(r.right, bar.right) << Describe(r);
        EXPECT_GT(r.right - r.left, (bar.right - edges[0]) / 2) << Describe(r);
    }

    void ExpectBarHidden() {
        HWND bar = StatusProgressBar(program_);
        ASSERT_TRUE(bar) << "no progress bar in the status bar: "
                         << DescribeChildren(Item(program_, IDC_STATUS));
        EXPECT_FALSE(IsWindowVisible(bar));
    }
};

// Two lines at the dialog's bottom, whatever its width: the status bar, one
// part between runs, and the job's line just above it, as wide and as tall.
TEST_F(StatusBarTest, TheJobsLineStandsOnTheStatusBarAtEveryWidth) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    ASSERT_TRUE(Item(program_, IDC_JOB_STATUS)) << DescribeChildren(program_.dialog);
    for (int grow : {0, 200, 500}) {
        SCOPED_TRACE(grow);
        RECT dialog = WindowRect(program_.dialog);
        LONG width = dialog.right - dialog.left + grow;
        ASSERT_TRUE(
            MoveTo(program_.dialog, dialog.left, dialog.top, width, dialog.bottom - dialog.top));
        // Both lines span the dialog's client area once the layout has run.
        RECT client = {}, bar = {}, above = {};
        ASSERT_TRUE(WaitUntil([&] {
            GetClientRect(program_.dialog, &client);
            bar = ControlRect(program_.dialog, IDC_STATUS);
            above = ControlRect(program_.dialog, IDC_JOB_STATUS);
            return WindowRect(program_.dialog).right - dialog.left == width &&
                   bar.right - bar.left == client.right && above.left == bar.left &&
                   above.right == bar.right;
        })) << "the lines did not follow the dialog: "
            << Describe(above) << " and " << Describe(bar) << " in a client area of "
            << Describe(client);
        EXPECT_EQ(client.bottom, bar.bottom);
        EXPECT_EQ(bar.top, above.bottom) << "the job's line does not stand on the bar";
        EXPECT_EQ(bar.bottom - bar.top, above.bottom - above.top);
        EXPECT_EQ(std::vector<int>{-1}, StatusParts(program_)) << "one part between runs";
        HWND progress = StatusProgressBar(program_);
        ASSERT_TRUE(progress);
        EXPECT_FALSE(IsWindowVisible(progress));
    }
    EXPECT_EQ("", Part0());
}

// Part 1 follows what is typed: the core's refusal of the empty form, the
// job's size once it can run, and the size again after every change.
TEST_F(StatusBarTest, PartOneTellsTheSizeAfterTypingRanges) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    ExpectPart1("Every entry's URL would be empty: the URL template is empty or holds only "
                "variables that are off");

    Form form;
    form.url = "http://example.org/&A/&B.jpg"; // 19 + 4 + 1 + 3 + 4 = 31 characters
    form.destination = "C:\\dl\\&A_&B.jpg";    // 6 + 4 + 1 + 3 + 4 = 18
    form.use[0] = form.use[1] = true;
    form.start[0] = "0000";
    form.end[0] = "9999";
    form.start[1] = "000";
    form.end[1] = "999";
    ASSERT_TRUE(FillForm(program_, form));
    ExpectPart1(JobSize(kTenMillion, kTenMillion * EntryBytes(31, 18)));

    // Typed as a person types: End, then a digit, in the focused field.
    ASSERT_NO_FATAL_FAILURE(
        SetAndExpect(IDC_B_END, "99", "B: start and end need the same number of digits"));
    ASSERT_TRUE(PressKeyIn(program_.dialog, IDC_B_END, VK_END));
    ASSERT_TRUE(PostChar(Item(program_, IDC_B_END), '9'));
    ExpectPart1(JobSize(kTenMillion, kTenMillion * EntryBytes(31, 18)));

    ASSERT_NO_FATAL_FAILURE(
        SetAndExpect(IDC_A_START, "0001", JobSize(9999000, 9999000 * EntryBytes(31, 18))));
    // C switched on with a click: a third factor.
    ASSERT_TRUE(SetText(Item(program_, IDC_C_START), "1"));
    ASSERT_TRUE(SetText(Item(program_, IDC_C_END), "3"));
    ASSERT_TRUE(SetText(Item(program_, IDC_URL), form.url + "?c=&C"));
    ASSERT_TRUE(SetText(Item(program_, IDC_DOWNLOAD_TO), form.destination + "&C"));
    ExpectPart1("&C is used but C is off");
    ASSERT_TRUE(Click(program_.dialog, IDC_USE_C));
    ExpectPart1(JobSize(3 * 9999000ull, 3 * 9999000ull * EntryBytes(31 + 4, 18 + 1)));

    // The road of one run: three entries of 44 bytes.
    Form road;
    road.url = "pics/img&A.jpg";
    road.destination = "C:\\dl\\img&A.jpg";
    road.use[0] = true;
    road.start[0] = "01";
    road.end[0] = "03";
    ASSERT_TRUE(FillForm(program_, road));
    ExpectPart1(JobSize(3, 3 * EntryBytes(14, 15)));
    EXPECT_EQ("", Part0()) << "part 0 changes only with a run";
}

// Fields that Start refuses get a reason in part 1, while pressing Start still
// shows the run's own text in part 0; a warning does not stop Start.
TEST_F(StatusBarTest, ReasonsAndWarningsLeavePartZeroToTheRun) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("reasons");
    struct Case {
        const char* what;
        const char *aStart, *aEnd, *bStart, *bEnd; // A and B ticked
        const char* part1;
        const char* part0; // after Start
    } cases[] = {
        {"start above end", "120", "001", "1", "3", "A: start 120 is above end 001",
         TEXT_INVALID_NUMBER},
        {"no number", "1", "3", "O12", "200", "B: \"O12\" is not a number", TEXT_INVALID_NUMBER},
        {"widths differ", "1", "3", "1", "10", "B: start and end need the same number of digits",
         TEXT_DIGITS_DIFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        form.url = "u&A&B";
        form.destination = "d&A&B";
        form.output = folder + "\\list.grx";
        form.use[0] = form.use[1] = true;
        form.start[0] = c.aStart;
        form.end[0] = c.aEnd;
        form.start[1] = c.bStart;
        form.end[1] = c.bEnd;
        std::string before = Part0();
        ASSERT_TRUE(FillForm(program_, form));
        ExpectPart1(c.part1);
        EXPECT_EQ(before, Part0());
        EXPECT_EQ(c.part0, RunOnce(program_));
        EXPECT_EQ(c.part0, Part0());
        ExpectPart1(c.part1);
        ExpectBarHidden();
    }

    // B used but switched off with a click: a warning; Start asks, and
    // answered Yes the run goes ahead and the warning stays in view.
    Form form;
    form.url = "u&A&B";
    form.destination = "d&A&B";
    form.output = folder + "\\warned.grx";
    form.use[0] = form.use[1] = true;
    form.start[0] = form.start[1] = "1";
    form.end[0] = form.end[1] = "3";
    ASSERT_TRUE(FillForm(program_, form));
    ExpectPart1(JobSize(9, 9 * EntryBytes(3, 3)));
    std::string before = Part0();
    ASSERT_TRUE(Click(program_.dialog, IDC_USE_B));
    ExpectPart1("&B is used but B is off");
    EXPECT_EQ(before, Part0());
    ASSERT_TRUE(PostClick(program_.dialog, IDC_START));
    HWND question = WaitForQuestion(program_);
    ASSERT_TRUE(question) << "Start asked nothing";
    ASSERT_TRUE(PostClick(question, IDYES));
    ASSERT_TRUE(WaitUntil([&] { return Part0() == TEXT_CREATED; })) << Part0();
    ASSERT_TRUE(WaitForRunEnd(program_));
    ExpectPart1("&B is used but B is off");
    std::string list;
    ASSERT_TRUE(ReadBytes(form.output, &list));
    EXPECT_EQ(3 * EntryBytes(2, 2), list.size());
    // The cause gone, the size is back.
    ASSERT_TRUE(Click(program_.dialog, IDC_USE_B));
    ExpectPart1(JobSize(9, 9 * EntryBytes(3, 3)));
    EXPECT_EQ(TEXT_CREATED, Part0());
}

// During a run the bar shows and rises and part 1 counts; afterwards the bar
// hides and part 1 says what was written. The worker is let run in short
// slices, so the run lasts as long as the test needs, on any machine.
TEST_F(StatusBarTest, ALongRunShowsItsProgressAndThenWhatItWrote) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("progress");
    Form form = TenMillionRun(folder + "\\list.grx");
    ASSERT_TRUE(FillForm(program_, form));
    ExpectPart1(JobSize(kTenMillion, kTenMillionBytes));
    ExpectBarHidden();
    HWND bar = StatusProgressBar(program_);
    DWORD pid = program_.process.dwProcessId;

    std::vector<DWORD> threads = ProcessThreads(pid);
    ASSERT_TRUE(Click(program_.dialog, IDC_START));
    held_ = HoldNewThread(pid, threads);
    ASSERT_TRUE(held_) << "Start started no run";
    ASSERT_TRUE(IsRunning(program_)) << "the run ended before it could be held";
    EXPECT_TRUE(IsWindowVisible(bar)) << "no progress bar during the run";
    EXPECT_EQ(TEXT_WORKING, Part0());
    ExpectBarInPartOne();

    const std::string ofTotal = " of " + Count(kTenMillion) + " entries";
    struct Sample {
        int pos;
        unsigned long long done;
    };
    std::vector<Sample> samples;
    int lastPos = ProgressPos(bar);
    for (int round = 0; round < 200 && samples.size() < 3; round++) {
        // A slice of work, then a wait for the timer to show it.
        ResumeThread(held_);
        Sleep(10);
        SuspendThread(held_);
        std::string text;
        int pos = -1;
        WaitUntil(
            [&] {
                pos = ProgressPos(bar);
                return pos > lastPos;
            },
            600);
        if (pos <= lastPos)
            continue;
        // The timer sets part 1 before the bar: both tell the same count.
        text = Part1();
        SCOPED_TRACE(text);
        EXPECT_NE(std::string::npos, text.find(ofTotal));
        EXPECT_TRUE(IsWindowVisible(bar));
        EXPECT_EQ(TEXT_WORKING, Part0());
        samples.push_back({pos, LeadingCount(text)});
        lastPos = pos;
    }
    ASSERT_EQ(3u, samples.size()) << "the bar did not rise three times";
    printf("progress seen during the run:");
    for (const Sample& s : samples)
        printf(" %llu entries at %d/1000;", s.done, s.pos);
    printf("\n");
    for (size_t i = 1; i < samples.size(); i++) {
        EXPECT_GT(samples[i].pos, samples[i - 1].pos);
        EXPECT_GT(samples[i].done, samples[i - 1].done);
    }
    EXPECT_LT(samples.back().done, kTenMillion);
    // Part 1 and the bar tell the same share, to the bar's thousandth.
    for (const Sample& s : samples)
        EXPECT_EQ(static_cast<int>(s.done * 1000 / kTenMillion), s.pos) << s.done;
    std::string text = Part1();
    EXPECT_NE(std::string::npos, text.find(ofTotal + ", about ")) << text;
    EXPECT_NE(std::string::npos, text.find(" left")) << text;
    // A field changed during the run leaves part 1 to the run.
    ASSERT_TRUE(SetText(Item(program_, IDC_DOWNLOAD_TO), "g&A"));
    EXPECT_EQ(text, Part1()) << "part 1 left the run for the changed field";

    Release();
    ASSERT_TRUE(WaitForRunEnd(program_, 300000)) << "the run did not end; part 1: " << Part1();
    EXPECT_EQ(TEXT_CREATED, Part0());
    EXPECT_FALSE(IsWindowVisible(bar)) << "the bar stays after the run";
    ExpectPart1(JobSize(kTenMillion, kTenMillionBytes) + " written to list.grx");
    std::string tail;
    // The change made during the run counts from the next change on.
    ASSERT_NO_FATAL_FAILURE(SetAndExpect(IDC_URL, "v&A", JobSize(kTenMillion, kTenMillionBytes)));
    EXPECT_EQ(kTenMillionBytes, FileSizeAndTail(form.output, 31, &tail));
    EXPECT_EQ("URL: u9999999\r\nFile: f9999999\r\n", tail);
    DeleteFileA(form.output.c_str());
}

// A list larger than any disk is refused before anything is written: part 0
// says how much it needs, part 1 keeps the job's size, the old file stays.
TEST_F(StatusBarTest, AListLargerThanTheDiskIsRefusedAtOnce) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("nospace");
    Form form;
    form.url = "&A&B&C";
    form.destination = "&A&B&C";
    form.output = folder + "\\list.grx";
    for (int v = 0; v < 3; v++) {
        form.use[v] = true;
        form.start[v] = "0000000000";
        form.end[v] = "4294967295";
    }
    ASSERT_TRUE(WriteBytes(form.output, "URL: old\r\nFile: old\r\n"));
    ASSERT_TRUE(FillForm(program_, form));
    // 2^96 entries of 5 + 30 + 2 + 6 + 30 + 2 = 75 bytes: 75 * 2^96 bytes,
    // 75 * 2^36 exabytes.
    const std::string entries = "79228162514264337593543950336";
    const std::string exabytes = SystemNumber(std::to_string(75ull << 36)) + " EB";
    ExpectPart1(SystemNumber(entries) + " entries, " + exabytes);

    std::string part0 = RunOnce(program_);
    const std::string prefix = "Not enough disk space: the list needs " + exabytes + ", ";
    EXPECT_EQ(prefix, part0.substr(0, prefix.size())) << part0;
    EXPECT_EQ(" are free", part0.substr(part0.size() - 9)) << part0;
    ExpectPart1(SystemNumber(entries) + " entries, " + exabytes);
    ExpectBarHidden();
    std::string list;
    ASSERT_TRUE(ReadBytes(form.output, &list));
    EXPECT_EQ("URL: old\r\nFile: old\r\n", list);
    EXPECT_EQ(std::vector<std::string>{"list.grx"}, FolderFiles(folder));
}

// The dialog answers messages throughout a run at full speed: thirty million
// entries (about 1 GB, removed afterwards), which take seconds. Printed as a
// figure, not asserted: the machine's load decides it.
TEST_F(StatusBarTest, TheDialogAnswersThroughoutARun) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("answers");
    Form form = TenMillionRun(folder + "\\list.grx");
    form.start[0] = "00000000";
    form.end[0] = "29999999";
    const unsigned long long entries = 30000000, bytes = entries * EntryBytes(9, 9);
    ASSERT_TRUE(FillForm(program_, form));
    ExpectPart1(JobSize(entries, bytes));
    HWND bar = StatusProgressBar(program_);

    ASSERT_TRUE(Click(program_.dialog, IDC_START));
    std::vector<double> trips;
    int unanswered = 0, barSeen = 0;
    DWORD began = GetTickCount();
    while (IsRunning(program_) && GetTickCount() - began < 300000) {
        double ms = 0;
        if (!RoundTrip(program_.dialog, &ms, 2000))
            unanswered++;
        trips.push_back(ms);
        barSeen += IsWindowVisible(bar) ? 1 : 0;
        Sleep(5);
    }
    DWORD runMs = GetTickCount() - began;
    ASSERT_FALSE(IsRunning(program_)) << "the run did not end within 300 s";
    ASSERT_FALSE(trips.empty());
    std::vector<double> sorted = trips;
    std::sort(sorted.begin(), sorted.end());
    printf("dialog round trips during a %llu-entry run of %lu ms: %zu, worst %.1f ms, "
           "median %.2f ms, 99th percentile %.1f ms, unanswered within 2 s: %d\n",
           entries, (unsigned long)runMs, sorted.size(), sorted.back(), sorted[sorted.size() / 2],
           sorted[sorted.size() * 99 / 100], unanswered);
    EXPECT_EQ(0, unanswered);
    EXPECT_GT(barSeen, 0) << "the bar never showed during the run";
    EXPECT_EQ(TEXT_CREATED, Part0());
    ExpectPart1(JobSize(entries, bytes) + " written to list.grx");
    DeleteFileA(form.output.c_str());
}

} // namespace
} // namespace e2e
