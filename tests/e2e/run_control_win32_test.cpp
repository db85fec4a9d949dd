// End-to-end tests of Start during and before a run: during a run it reads
// "Stop" and stops it however it is pressed, while Enter presses nothing; and
// before writing a list that is probably not meant it asks, in a message box
// of the dialog whose default answer writes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/driver_win32.h"
#include "e2e/fixture_win32.h"
#include "resources/resource.h"

namespace e2e {
namespace {

using Files = std::vector<std::string>;

const char kOldList[] = "URL: old\r\nFile: C:\\old.jpg\r\n";

class RunControlTest : public ProgramTest {
  protected:
    // DM_GETDEFID: the default button's id and DC_HASDEFID, or 0.
    LONG DefaultId() {
        DWORD_PTR id = 0;
        SendMessageTimeoutA(program_.dialog, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                            &id);
        return static_cast<LONG>(id);
    }

    // Once a character posted after them reaches B's end field (which the
    // runs here leave alone), the keys posted before it have been handled.
    void Settle() {
        HWND field = Item(program_, IDC_B_END);
        std::string before = Text(field);
        ASSERT_TRUE(PostChar(field, 'z'));
        ASSERT_TRUE(WaitUntil([&] { return Text(field) == before + "z"; })) << Text(field);
    }

    std::string Part1() { return StatusPartText(program_, 1); }

    // The old list alone in its folder, byte for byte.
    void ExpectOldListAlone(const std::string& folder, const std::string& list) {
        EXPECT_EQ(Files{"list.grx"}, FolderFiles(folder));
        std::string bytes;
        EXPECT_TRUE(ReadBytes(list, &bytes));
        EXPECT_EQ(kOldList, bytes);
    }
};

// A long run stopped with Start, which reads "Stop" meanwhile, by a click, by
// Space on it and by its mnemonic: the old list stays byte for byte, its
// temporary file goes, part 0 says so, and Start reads "Start" again.
TEST_F(RunControlTest, StopEndsARunAndKeepsTheOldList) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("stop");
    Form form = EndlessRun(folder + "\\list.grx");
    ASSERT_TRUE(FillForm(program_, form));
    HWND start = Item(program_, IDC_START);
    EXPECT_EQ(TEXT_START_BUTTON, Text(start));
    const struct {
        const char* how;
        std::function<bool()> press;
    } ways[] = {
        {"a click", [&] { return PostMouseClick(start); }},
        {"Space on it", [&] { return PressKeyIn(program_.dialog, IDC_START, VK_SPACE); }},
        {"its mnemonic", [&] { return PostMnemonic(FocusedWindow(program_), 's'); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        ASSERT_TRUE(WriteBytes(form.output, kOldList));
        ASSERT_TRUE(Click(program_.dialog, IDC_START));
        EXPECT_EQ(TEXT_WORKING, StatusText(program_));
        // Mid-run: its temporary file is being written beside the old list.
        ASSERT_TRUE(WaitUntil([&] { return FolderFiles(folder).size() == 2; }))
            << "the run wrote no temporary file";
        EXPECT_EQ(TEXT_STOP_BUTTON, Text(start));
        EXPECT_TRUE(IsWindowEnabled(start));
        EXPECT_TRUE(IsRunning(program_));
        ASSERT_TRUE(way.press());
        ASSERT_TRUE(WaitForRunEnd(program_, 10000)) << "still running 10 s after Stop";
        EXPECT_EQ(TEXT_STOPPED, StatusText(program_));
        EXPECT_EQ(TEXT_START_BUTTON, Text(start));
        EXPECT_TRUE(IsWindowEnabled(start));
        EXPECT_EQ(MAKELONG(IDC_START, DC_HASDEFID), DefaultId()) << "Start is not the default";
        ExpectOldListAlone(folder, form.output);
    }
    // A stopped run leaves Start as it was: the next run writes the list.
    form = MillionEntryRun(form.output);
    ASSERT_TRUE(FillForm(program_, form));
    EXPECT_EQ(TEXT_CREATED, RunOnce(program_));
    std::string list;
    ASSERT_TRUE(ReadBytes(form.output, &list));
    EXPECT_TRUE(list == MillionEntryList()) << list.size() << " bytes";
}

// Enter during a run neither stops it nor starts another, in a field and on
// the Stop button itself: an impatient second Enter must not end a long run.
TEST_F(RunControlTest, EnterDuringARunStopsNothing) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("enter-stop");
    Form form = MillionEntryRun(folder + "\\list.grx");
    ASSERT_TRUE(WriteBytes(form.output, kOldList));
    ASSERT_TRUE(FillForm(program_, form));
    DWORD pid = program_.process.dwProcessId;
    std::vector<DWORD> threads = ProcessThreads(pid);
    ASSERT_TRUE(PressKeyIn(program_.dialog, IDC_URL, VK_RETURN));
    held_ = HoldNewThread(pid, threads); // the run stays in progress until released
    ASSERT_TRUE(held_) << "Enter started no run";
    ASSERT_TRUE(IsRunning(program_));
    for (int id : {IDC_URL, IDC_START, IDC_A_END}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(PressKeyIn(program_.dialog, id, VK_RETURN));
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_TRUE(IsRunning(program_)) << "Enter stopped the run";
        EXPECT_EQ(TEXT_WORKING, StatusText(program_));
        EXPECT_NE(IDC_START, LOWORD(DefaultId()));
    }
    // Tab onto Stop, as a keyboard user goes there: it does not become the default.
    ASSERT_TRUE(PressKeyIn(program_.dialog, IDC_INFO, VK_TAB));
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(program_) == Item(program_, IDC_START); }));
    ASSERT_TRUE(PostKey(Item(program_, IDC_START), VK_RETURN));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_TRUE(IsRunning(program_)) << "Enter on Stop stopped the run";
    Release();
    ASSERT_TRUE(WaitForRunEnd(program_, 120000));
    EXPECT_EQ(TEXT_CREATED, StatusText(program_));
    std::string list;
    ASSERT_TRUE(ReadBytes(form.output, &list));
    EXPECT_TRUE(list == MillionEntryList()) << list.size() << " bytes";
    EXPECT_EQ(Files{"list.grx"}, FolderFiles(folder));
}

// Fields whose list is probably not meant: "&s" is no variable, and the
// expansion drops it with its character.
Form StrayAmpersand(const std::string& output) {
    return FormOfA("http://x/img&A.jpg?a=1&s=2", "C:\\dl\\img&A.jpg", output, "1", "3");
}

// Start asks in a message box of the dialog, naming the finding; its default
// answer (Enter), No, and Escape write nothing and leave the old list.
TEST_F(RunControlTest, TheQuestionsDefaultAnswerWritesNothing) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("question-no");
    Form form = StrayAmpersand(folder + "\\list.grx");
    ASSERT_TRUE(WriteBytes(form.output, kOldList));
    ASSERT_TRUE(FillForm(program_, form));
    std::string warning = Part1();
    EXPECT_EQ("\"&s\" is not a variable: write \"&&\" for \"&\"", warning);
    const struct {
        const char* how;
        std::function<bool(HWND)> answer;
    } answers[] = {
        {"Enter", [&](HWND) { return PostKey(FocusedWindow(program_), VK_RETURN); }},
        {"No", [&](HWND box) { return PostClick(box, IDNO); }},
        {"Escape", [&](HWND) { return PostKey(FocusedWindow(program_), VK_ESCAPE); }},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.how);
        std::string part0 = StatusText(program_);
        ASSERT_TRUE(PostClick(program_.dialog, IDC_START));
        HWND box = WaitForQuestion(program_);
        ASSERT_TRUE(box) << "Start asked nothing";
        std::string question = QuestionText(box);
        EXPECT_NE(std::string::npos,
                  question.find("\"&s\" in the URL template is not a variable: write \"&&\" for "
                                "a literal \"&\"."))
            << question;
        EXPECT_NE(std::string::npos, question.find("Write the list anyway?")) << question;
        EXPECT_FALSE(IsWindowEnabled(program_.dialog)) << "the question is not modal";
        // The default button is No: the focus stands on it.
        EXPECT_EQ(GetDlgItem(box, IDNO), FocusedWindow(program_));
        ASSERT_TRUE(a.answer(box));
        // A Yes/No box may keep Escape for itself; then No ends it.
        if (!WaitUntil([&] { return !IsWindow(box); }, 3000)) {
            ASSERT_TRUE(PostClick(box, IDNO));
        }
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_FALSE(IsRunning(program_));
        EXPECT_EQ(part0, StatusText(program_)) << "a run was started";
        EXPECT_EQ(warning, Part1());
        ExpectOldListAlone(folder, form.output);
    }
}

// Answered Yes, the list is what the expansion gives ("&s" dropped with its
// character), part 0 says it was written, and the job's line keeps the warning.
TEST_F(RunControlTest, YesWritesTheListAndTheWarningStays) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("question-yes");
    Form form = StrayAmpersand(folder + "\\list.grx");
    ASSERT_TRUE(WriteBytes(form.output, kOldList));
    ASSERT_TRUE(FillForm(program_, form));
    std::string warning = Part1();
    ASSERT_TRUE(PostClick(program_.dialog, IDC_START));
    HWND box = WaitForQuestion(program_);
    ASSERT_TRUE(box) << "Start asked nothing";
    ASSERT_TRUE(PostClick(box, IDYES));
    ASSERT_TRUE(WaitUntil([&] { return StatusText(program_) == TEXT_CREATED; }))
        << StatusText(program_);
    ASSERT_TRUE(WaitForRunEnd(program_));
    std::string list, expected;
    for (int a = 1; a <= 3; a++)
        expected += "URL: http://x/img" + std::to_string(a) + ".jpg?a=1=2\r\nFile: C:\\dl\\img" +
                    std::to_string(a) + ".jpg\r\n";
    ASSERT_TRUE(ReadBytes(form.output, &list));
    EXPECT_EQ(expected, list);
    EXPECT_EQ(Files{"list.grx"}, FolderFiles(folder));
    EXPECT_EQ(warning, Part1()) << "the warning is gone after the run";
}

// An empty URL is refused without a question, in the core's words, and the old
// list stays.
TEST_F(RunControlTest, AnEmptyUrlIsRefused) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("empty-url");
    Form form = StrayAmpersand(folder + "\\list.grx");
    form.url = "";
    ASSERT_TRUE(WriteBytes(form.output, kOldList));
    ASSERT_TRUE(FillForm(program_, form));
    const std::string kRefusal = "Every entry's URL would be empty: the URL template is empty or "
                                 "holds only variables that are off";
    EXPECT_TRUE(WaitUntil([&] { return Part1() == kRefusal; })) << Part1();
    EXPECT_EQ(kRefusal, RunOnce(program_));
    EXPECT_EQ(nullptr, WaitForQuestion(program_, 500));
    ExpectOldListAlone(folder, form.output);
}

} // namespace
} // namespace e2e
