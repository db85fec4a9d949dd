// End-to-end tests that the status lines are read whole at the dialog's
// default size (96 DPI): each text the program shows, and the longest of each
// kind, measured in the lines' font against the width its part gets.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "e2e/driver_win32.h"
#include "e2e/fixture_win32.h"
#include "resources/resource.h"
#include "text/wide_win32.h"

namespace e2e {
namespace {

// Room a part keeps beside its text: its edges and the inset of the text.
const int kPartInsets = 8;

class StatusFitTest : public ProgramTest {
  protected:
    void SetUp() override {
        // The dialog's font, as the dialog manager makes it from the template
        // (8 points of "Helv"), at this process's DPI, which the program shares.
        HDC screen = GetDC(nullptr);
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(96, dpi) << "the default size is measured at 96 DPI";
        font_ = CreateFontW(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                            FF_DONTCARE, L"Helv");
        ASSERT_TRUE(font_);
        dc_ = CreateCompatibleDC(nullptr);
        SelectObject(dc_, font_);
    }

    void TearDown() override {
        if (dc_)
            DeleteDC(dc_);
        if (font_)
            DeleteObject(font_);
        ProgramTest::TearDown();
    }

    int TextWidth(const std::string& text) {
        std::wstring w = Widen(text);
        SIZE size = {};
        GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &size);
        return size.cx;
    }

    // The width a part of the control gives its text.
    int PartWidth(int id, int part) {
        RECT r = StatusPartRect(program_, id, part);
        return r.right - r.left - kPartInsets;
    }

    // The text fits the part it stands in; the figures are printed.
    void ExpectFits(const std::string& text, int id, int part, const char* where) {
        int need = TextWidth(text), room = PartWidth(id, part);
        printf("  %3d of %3d px  %s: %s\n", need, room, where, text.c_str());
        EXPECT_LE(need, room) << where << " cuts \"" << text << "\"";
    }
    void ExpectJobLineFits(const std::string& text) {
        ExpectFits(text, IDC_JOB_STATUS, 0, "job's line");
    }
    void ExpectResultFits(const std::string& text) { ExpectFits(text, IDC_STATUS, 0, "result"); }

    // Fills the form and waits for the job's line to change, then measures it.
    void MeasureJobLineOf(const Form& form) {
        std::string before = StatusPartText(program_, 1);
        ASSERT_TRUE(FillForm(program_, form));
        std::string now;
        WaitUntil([&] { return (now = StatusPartText(program_, 1)) != before; }, 3000);
        ExpectJobLineFits(now);
    }

    HFONT font_ = nullptr;
    HDC dc_ = nullptr;
};

std::string Count(unsigned long long n) {
    return SystemNumber(std::to_string(n));
}

Form TwoVariables(const char* url, const char* destination) {
    Form form;
    form.url = url;
    form.destination = destination;
    form.use[0] = form.use[1] = true;
    form.start[0] = form.start[1] = "1";
    form.end[0] = form.end[1] = "3";
    return form;
}

// Every reason and warning the fields give, the job's size, and the longest
// progress and "written to" texts, each in the job's line.
TEST_F(StatusFitTest, TheJobsLineHoldsEveryTextWhole) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    RECT dialog = WindowRect(program_.dialog);
    printf("default window %ldx%ld\n", (long)(dialog.right - dialog.left),
           (long)(dialog.bottom - dialog.top));

    // Reasons and warnings, made by the fields that give them.
    std::vector<Form> forms;
    Form f = TwoVariables("u&A&B", "d&A&B");
    f.start[0] = "4294967295";
    f.end[0] = "0000000001";
    forms.push_back(f); // start above end, ten digits each
    f = TwoVariables("u&A&B", "d&A&B");
    f.start[1] = "O123456789abcdef"; // sixteen characters, no number
    forms.push_back(f);
    f = TwoVariables("u&A&B", "d&A&B");
    f.start[1] = "99999999999999";
    forms.push_back(f); // out of range
    f = TwoVariables("u&A&B", "d&A&B");
    f.end[0] = "10";
    forms.push_back(f); // widths differ
    f = TwoVariables("u&A&B", "d&A&B");
    f.start[0] = "";
    forms.push_back(f); // empty
    f = TwoVariables("u&A&B", (std::string(250, 'd') + "&A&B").c_str());
    f.start[0] = "0000000001";
    f.end[0] = "0000000003";
    forms.push_back(f); // a line too long
    f = TwoVariables("", "d&A&B");
    forms.push_back(f); // URL empty
    f = TwoVariables("u&A&B&C", "d&A&B");
    forms.push_back(f); // C used but off
    f = TwoVariables("u&A&B&x", "d&A&B");
    forms.push_back(f); // not a variable
    f = TwoVariables("u&A&B", "d&A&B&");
    forms.push_back(f); // an & at the end
    f = TwoVariables("u&A", "d&A");
    forms.push_back(f); // B on but unused
    f = TwoVariables("u\n&A&B", "d&A&B");
    forms.push_back(f); // a line break
    f = TwoVariables(std::string(300, 'u').c_str(), "d&A&B");
    forms.push_back(f); // a template too long
    for (int v = 0; v < 3; v++) {
        f.use[v] = true;
        f.start[v] = "0000000000";
        f.end[v] = "4294967295";
    }
    f.url = "&A&B&C";
    f.destination = "&A&B&C";
    forms.push_back(f); // the largest size there is
    printf("the job's line at the default size:\n");
    for (const Form& form : forms)
        ASSERT_NO_FATAL_FAILURE(MeasureJobLineOf(form));

    // What a run says at its longest: ten-digit counts and days left, and a
    // list of ten-digit entries written to a name of a dozen characters.
    ExpectJobLineFits(Count(8888888888ull) + " of " + Count(9999999999ull) +
                      " entries, about 47 days left");
    ExpectJobLineFits(Count(9999999999ull) + " entries, " + SystemSize(999999999999999ull) +
                      " written to holiday-2026.grx");
    // Sentences of some ninety characters, as the judgement of a job words
    // its findings and refusals.
    ExpectJobLineFits("Entries 1 and 2 share the destination C:\\dl\\img.jpg: add a variable to "
                      "Download to");
    ExpectJobLineFits("The GRX list cannot hold \"\xD0\x97\" (code page 1252): choose another list "
                      "type, or change the destination");
}

// The run's results and refusals in the status bar's first part; during a run
// "working..." in half of it beside the progress bar.
TEST_F(StatusFitTest, TheResultIsReadWhole) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("fit");
    Form form = TwoVariables("u&A&B", "d&A&B");
    form.output = folder + "\\holiday-2026.grx";
    ASSERT_TRUE(FillForm(program_, form));
    printf("the status bar at the default size:\n");
    ASSERT_EQ(TEXT_CREATED, RunOnce(program_));
    ExpectResultFits(StatusText(program_));
    ExpectJobLineFits(StatusPartText(program_, 1));
    form.end[0] = "10";
    ASSERT_TRUE(FillForm(program_, form));
    ASSERT_EQ(TEXT_DIGITS_DIFFER, RunOnce(program_));
    ExpectResultFits(StatusText(program_));

    // The longest texts of the kinds the run can end with.
    ExpectResultFits(TEXT_DESTINATION_TOO_LONG);
    ExpectResultFits(TEXT_STOPPED);
    ExpectResultFits("Every entry's URL would be empty: the URL template is empty or holds only "
                     "variables that are off");
    ExpectResultFits("Not enough disk space: the list needs " + Count(5153960755200ull) +
                     " EB, 999 GB are free");
    // The system's texts, as Windows words them and as this system does.
    ExpectResultFits("The process cannot access the file because it is being used by another "
                     "process.");
    for (DWORD error :
         {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_DISK_FULL})
        ExpectResultFits(SystemMessage(error));

    // During a run of ten million entries, let run in short slices until
    // the job's line tells the time left.
    form = TwoVariables("u&A", "d&A");
    form.use[1] = false;
    form.start[0] = "0000000";
    form.end[0] = "9999999";
    form.output = folder + "\\list.grx";
    ASSERT_TRUE(FillForm(program_, form));
    std::vector<DWORD> threads = ProcessThreads(program_.process.dwProcessId);
    ASSERT_TRUE(Click(program_.dialog, IDC_START));
    held_ = HoldNewThread(program_.process.dwProcessId, threads);
    ASSERT_TRUE(held_) << "no run started";
    ExpectResultFits(StatusText(program_));
    std::string progress;
    for (int round = 0; round < 100 && progress.find(" left") == std::string::npos; round++) {
        ResumeThread(held_);
        Sleep(5);
        SuspendThread(held_);
        WaitUntil(
            [&] {
                return (progress = StatusPartText(program_, 1)).find(" left") != std::string::npos;
            },
            300);
    }
    EXPECT_NE(std::string::npos, progress.find(" left")) << progress;
    ExpectJobLineFits(progress);
    Release();
    EXPECT_TRUE(WaitForRunEnd(program_, 120000));
    DeleteFileA(form.output.c_str());
}

// The GRX list's refusal of a character its code page lacks, as the program
// words it for a destination of Cyrillic text: whole in the job's line as it
// is typed, and in the result once Start is pressed.
TEST_F(StatusFitTest, TheCodePageRefusalIsReadWhole) {
    const std::string kZe = "\xd0\x97"; // З
    std::wstring ze = Widen(kZe);
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, ze.c_str(), 1, nullptr, 0, nullptr, &lost);
    if (!lost)
        GTEST_SKIP() << "the code page holds " << kZe;
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("fit-codepage");
    Form form = TwoVariables("u&A&B", ("C:\\" + kZe + "\\d&A&B").c_str());
    form.output = folder + "\\list.grx";
    ASSERT_TRUE(FillForm(program_, form));
    std::string line;
    ASSERT_TRUE(WaitUntil([&] {
        return (line = StatusPartText(program_, 1)).find("cannot hold") != std::string::npos;
    })) << line;
    ExpectJobLineFits(line);
    RunOnce(program_);
    std::string result = StatusPartText(program_, 0);
    EXPECT_EQ(line, result);
    ExpectResultFits(result);
}

} // namespace
} // namespace e2e
