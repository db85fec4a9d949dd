// End-to-end fault tests: quorvel.exe under Wine meets what a user's machine
// can throw at a run (a full disk, read-only files and folders, a list another
// program holds open, a killed process, Exit or the save dialog in the middle
// of a run, device names, texts too long for their fields, overlong options,
// a window saved off the screen). Every refused or stopped run must leave the
// old list byte for byte and nothing beside it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/driver_win32.h"
#include "e2e/fixture_win32.h"
#include "resources/resource.h"

namespace e2e {
namespace {

using Files = std::vector<std::string>;

const char kOldList[] = "URL: old\r\nFile: old\r\n";

std::string Entry(const std::string& url, const std::string& file) {
    return "URL: " + url + "\r\nFile: " + file + "\r\n";
}

// Three entries: a run that ends at once.
Form ShortRun(const std::string& output) {
    return FormOfA("pics/img&A.jpg", "C:\\dl\\img&A.jpg", output, "1", "3");
}

const std::string kShortList = Entry("pics/img1.jpg", "C:\\dl\\img1.jpg") +
                               Entry("pics/img2.jpg", "C:\\dl\\img2.jpg") +
                               Entry("pics/img3.jpg", "C:\\dl\\img3.jpg");

// About 4 MB of list: more than the 1 MiB volume holds.
Form FourMegabyteRun(const std::string& output) {
    Form form = ShortRun(output);
    form.start[0] = "000000";
    form.end[0] = "099999";
    return form;
}

// A drive made by fault_volumes.sh, or why there is none.
bool VolumeReady(const char* drive, std::string* why) {
    std::string root = std::string(drive) + "\\";
    if (GetFileAttributesA(root.c_str()) == INVALID_FILE_ATTRIBUTES) {
        *why = std::string("no drive ") + drive + ": the e2e_volumes_setup test did not run";
        return false;
    }
    std::string note;
    if (ReadBytes(root + "unavailable.txt", &note)) {
        while (!note.empty() && (note.back() == '\n' || note.back() == '\r'))
            note.pop_back();
        *why = note;
        return false;
    }
    return true;
}

class FaultTest : public ProgramTest {
  protected:
    // The folder holds the old list under name, byte for byte, and nothing
    // else but others.
    static void ExpectOldListAlone(const std::string& folder, const std::string& name = "list.grx",
                                   Files others = {}) {
        std::string list;
        EXPECT_TRUE(ReadBytes(folder + "\\" + name, &list)) << "the old list is gone";
        // A replaced list can be large: say how it begins and how long it is.
        EXPECT_TRUE(list == kOldList) << "the old list was changed: now " << list.size()
                                      << " bytes beginning '" << list.substr(0, 40) << "'";
        others.push_back(name);
        std::sort(others.begin(), others.end());
        EXPECT_EQ(others, FolderFiles(folder)) << "something was left beside the list";
    }

    // What the program stored at its closing.
    static StoredSettings Saved() {
        StoredSettings saved;
        std::string problem;
        EXPECT_TRUE(ReadSettingsKey(&saved, &problem)) << problem;
        return saved;
    }
};

// --- Refused runs -----------------------------------------------------------

// A list that cannot be replaced, a folder that cannot take the list: the run
// says why in the system's words, before it writes anything, and the old
// list stays as it was with nothing beside it.
TEST_F(FaultTest, RefusedTargetsKeepTheOldListAndLeaveNothingBeside) {
    enum Kind { ReadOnlyList, FolderAsTarget, MissingFolder, ListHeldOpen };
    const struct {
        const char* what;
        Kind kind;
        const char* target; // in the test's folder, which holds list.grx
        DWORD error;        // whose system text the status shows
    } cases[] = {
        {"read-only list", ReadOnlyList, "list.grx", ERROR_ACCESS_DENIED},
        {"a folder as target", FolderAsTarget, "folder.grx", ERROR_ACCESS_DENIED},
        {"a missing folder", MissingFolder, "no such folder\\list.grx", ERROR_PATH_NOT_FOUND},
        {"a list held open without sharing", ListHeldOpen, "list.grx", ERROR_SHARING_VIOLATION},
    };
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = FreshFolder("refused-target");
        std::string list = folder + "\\list.grx";
        std::string target = folder + "\\" + c.target;
        ASSERT_TRUE(WriteBytes(list, kOldList));
        std::string error;
        switch (c.kind) {
        case ReadOnlyList:
            ASSERT_TRUE(SetFileAttributesA(list.c_str(), FILE_ATTRIBUTE_READONLY));
            break;
        case FolderAsTarget:
            ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
            break;
        case MissingFolder:
            break;
        case ListHeldOpen:
            ASSERT_TRUE(StartLocker({list}, &locker_, &error)) << error;
            break;
        }
        ASSERT_TRUE(FillForm(program_, ShortRun(target)));
        EXPECT_EQ(SystemMessage(c.error), RunOnce(program_));
        EndLocker(&locker_);
        if (c.kind == ReadOnlyList) {
            EXPECT_EQ(FILE_ATTRIBUTE_READONLY,
                      GetFileAttributesA(list.c_str()) & FILE_ATTRIBUTE_READONLY)
                << "the list lost its read-only attribute";
        }
        Files folders = c.kind == FolderAsTarget ? Files{"folder.grx"} : Files{};
        EXPECT_EQ(folders, FolderFolders(folder));
        if (c.kind == FolderAsTarget) {
            EXPECT_EQ(Files{}, FolderFiles(target)) << "something was written into the folder";
        }
        ExpectOldListAlone(folder);
    }
}

// A list larger than its volume's free space: refused before anything is
// written, with the sizes; the old list kept and nothing beside it. (A disk
// that fills up during a run all the same is tried natively on /dev/full.)
TEST_F(FaultTest, DiskFullKeepsTheOldList) {
    std::string why;
    if (!VolumeReady("Q:", &why))
        GTEST_SKIP() << "disk full not tried: " << why;
    std::string folder = FreshFolderIn("Q:", "full");
    ASSERT_TRUE(WriteBytes(folder + "\\list.grx", kOldList));
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(FillForm(program_, FourMegabyteRun(folder + "\\list.grx")));
    std::string status = RunOnce(program_);
    EXPECT_EQ(0u, status.find("Not enough disk space: the list needs ")) << status;
    EXPECT_NE(std::string::npos, status.find(" are free")) << status;
    ExpectOldListAlone(folder);
    EXPECT_EQ(Files{}, FolderFiles("Q:"));
}

// A folder the run may not write in (a read-only volume): the system's text
// ("access denied" under Wine) and the old list as it was.
TEST_F(FaultTest, ReadOnlyFolderKeepsTheOldList) {
    std::string why;
    if (!VolumeReady("R:", &why))
        GTEST_SKIP() << "read-only folder not tried: " << why;
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(FillForm(program_, ShortRun("R:\\list.grx")));
    EXPECT_EQ(SystemMessage(ERROR_ACCESS_DENIED), RunOnce(program_));
    ExpectOldListAlone("R:");
}

// --- Runs that end early ----------------------------------------------------

// A process killed in the middle of a run leaves no temporary file: the
// system removes it with the process.
TEST_F(FaultTest, KillInTheMiddleOfARunLeavesNoTemporaryFile) {
    DeleteSettingsKey();
    std::string folder = FreshFolder("killed");
    Form form = EndlessRun(folder + "\\list.grx");
    ASSERT_TRUE(WriteBytes(form.output, kOldList));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(FillForm(program_, form));
    ASSERT_TRUE(Click(program_.dialog, IDC_START));
    ASSERT_TRUE(WaitUntil([&] { return FolderFiles(folder).size() == 2; }))
        << "the run wrote no temporary file";
    ASSERT_TRUE(TerminateProcess(program_.process.hProcess, 9));
    ASSERT_TRUE(WaitForExit(program_));
    // The system closes the killed process's handles a moment after its end.
    WaitUntil([&] { return FolderFiles(folder).size() == 1; }, 5000);
    ExpectOldListAlone(folder);
}

// Row "the process is killed during a run": a later run removes only what a
// run of this program left, files of the temporary naming that also carry the
// temporary files' mark (FILE_ATTRIBUTE_TEMPORARY) and that no process holds
// open. A user's file that merely has such a name, one another program holds,
// other names, and a list the user chose to call so all stay, however many
// runs follow and after Exit.
TEST_F(FaultTest, ARunRemovesNoFileItDidNotMake) {
    DeleteSettingsKey();
    std::string folder = FreshFolder("not-ours");
    const char* kNotes = "~qv12345678.tmp"; // a user's notes
    const char* kHeld = "~qv0badbeef.tmp";
    const char* kChosen = "~qv00000001.tmp"; // the list itself
    const Files kOthers = {"~qv0badf00d.tmp.bak", "~qvnothex!.tmp", "~qv123.tmp"};
    for (const char* name : {kNotes, kHeld})
        ASSERT_TRUE(WriteBytes(folder + "\\" + name, "not a list"));
    for (const std::string& name : kOthers)
        ASSERT_TRUE(WriteBytes(folder + "\\" + name, "not ours"));
    std::string error;
    ASSERT_TRUE(StartLocker({folder + "\\" + kHeld}, &locker_, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const std::string& output :
         {folder + "\\" + kChosen, folder + "\\list.grx", folder + "\\" + kChosen}) {
        SCOPED_TRACE(output);
        ASSERT_TRUE(FillForm(program_, ShortRun(output)));
        EXPECT_EQ(TEXT_CREATED, RunOnce(program_));
    }
    EndLocker(&locker_);
    ASSERT_NO_FATAL_FAILURE(Close());
    Files expected = kOthers;
    for (const char* name : {kNotes, kHeld, kChosen, "list.grx"})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, FolderFiles(folder));
    std::string bytes;
    EXPECT_TRUE(ReadBytes(folder + "\\" + kNotes, &bytes));
    EXPECT_EQ("not a list", bytes);
    for (const char* list : {kChosen, "list.grx"}) {
        EXPECT_TRUE(ReadBytes(folder + "\\" + list, &bytes));
        EXPECT_EQ(kShortList, bytes) << list;
        EXPECT_EQ(0u, GetFileAttributesA((folder + "\\" + list).c_str()) & FILE_ATTRIBUTE_TEMPORARY)
            << list << " carries the temporary files' mark";
    }
}

// Exit while a run goes on stops the run before the dialog hides, however
// long hiding takes (about 2 s under Wine): the run may not finish the list
// behind the vanishing dialog. The hold at the hide stands in for a slow one.
TEST_F(FaultTest, ExitDuringARunKeepsTheOldList) {
    DeleteSettingsKey();
    std::string folder = FreshFolder("exit-run");
    Form form = MillionEntryRun(folder + "\\list.grx");
    ASSERT_TRUE(WriteBytes(form.output, kOldList));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(FillForm(program_, form));
    DWORD pid = program_.process.dwProcessId;
    std::vector<DWORD> threads = ProcessThreads(pid);
    ASSERT_TRUE(Click(program_.dialog, IDC_START));
    held_ = HoldNewThread(pid, threads);
    ASSERT_TRUE(held_) << "Start started no run";
    ASSERT_TRUE(IsRunning(program_)) << "the run ended before it could be held";

    std::string error;
    ASSERT_TRUE(InstallHold(program_, HoldPoint::Hide, &hold_, &error)) << error;
    ASSERT_TRUE(PostClick(program_.dialog, IDC_EXIT));
    ASSERT_TRUE(WaitHeld(hold_)) << "the dialog was not hidden";
    // While the dialog hides, the run goes on to its end, whatever end that is.
    HANDLE worker = held_;
    held_ = nullptr;
    ResumeThread(worker);
    bool ended = WaitForSingleObject(worker, 60000) == WAIT_OBJECT_0;
    CloseHandle(worker);
    LetGo(hold_);
    EXPECT_TRUE(ended) << "the run did not end within 60 s";
    ASSERT_TRUE(WaitForExit(program_)) << "still running after Exit";
    ExpectOldListAlone(folder);
}

// A file chosen with the save dialog while a run goes on is for the next run:
// the running list goes to the path the run read at its start, and the newly
// chosen file, an unrelated list, keeps its bytes.
TEST_F(FaultTest, AFileChosenDuringARunDoesNotReceiveItsList) {
    DeleteSettingsKey();
    std::string folder = FreshFolder("chosen-run");
    std::string first = folder + "\\first.grx", second = folder + "\\second.grx";
    const std::string kUnrelated = Entry("unrelated", "unrelated");
    ASSERT_TRUE(WriteBytes(first, kOldList));
    ASSERT_TRUE(WriteBytes(second, kUnrelated));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(FillForm(program_, ShortRun(first)));

    // The worker reads the output path, then the URL; it is caught between the
    // two and held while the user picks another file.
    DWORD pid = program_.process.dwProcessId;
    std::vector<DWORD> threads = ProcessThreads(pid);
    std::string error;
    ASSERT_TRUE(InstallHold(program_, HoldPoint::UrlRead, &hold_, &error)) << error;
    // Posted: Start reads the fields itself (to judge the job) while handling
    // the click, and a sent click would make those reads look like the worker's.
    ASSERT_TRUE(PostClick(program_.dialog, IDC_START));
    ASSERT_TRUE(WaitHeld(hold_)) << "the run did not read its fields";
    held_ = HoldNewThread(pid, threads, 5000);
    ASSERT_TRUE(held_) << "no worker thread";
    RemoveHold(&hold_);
    ASSERT_NO_FATAL_FAILURE(ChooseOutputFile(second, true));
    Release();

    ASSERT_TRUE(WaitForRunEnd(program_)) << "the run did not end";
    EXPECT_EQ(TEXT_CREATED, StatusText(program_));
    std::string list;
    EXPECT_TRUE(ReadBytes(first, &list));
    EXPECT_EQ(kShortList, list) << "the list did not go to the path read at the run's start";
    EXPECT_TRUE(ReadBytes(second, &list));
    EXPECT_EQ(kUnrelated, list) << "the file chosen during the run was changed";
    EXPECT_EQ((Files{"first.grx", "second.grx"}), FolderFiles(folder));
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_EQ(second, Saved().Filename) << "the choice is kept for the next run";
}

// --- Device names -----------------------------------------------------------

// Device names are written directly, as any program writes them: NUL takes
// the list and succeeds, with or without a folder or an extension, and no
// temporary file appears anywhere near the list beside it.
TEST_F(FaultTest, TheNulDeviceTakesTheList) {
    DeleteSettingsKey();
    std::string folder = FreshFolder("devices"); // a folder named "nul" would be the device
    ASSERT_TRUE(WriteBytes(folder + "\\list.grx", kOldList));
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const std::string& path : {std::string("NUL"), std::string("nul"), folder + "\\NUL.grx",
                                    folder + "\\nul", std::string("\\\\.\\NUL")}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(FillForm(program_, ShortRun(path)));
        EXPECT_EQ(TEXT_CREATED, RunOnce(program_));
        ExpectOldListAlone(folder);
    }
}

// --- Texts longer than their fields -----------------------------------------

const int kLongTextIds[] = {IDC_URL, IDC_DOWNLOAD_TO, IDC_OUTPUT_FILE};

// A stored key with the window's rectangle and empty texts; tests add theirs.
StoredSettings WindowOnlySample() {
    StoredSettings sample;
    sample.version = 10;
    sample.width = 500;
    sample.height = 400;
    sample.posx = 300;
    sample.posy = 200;
    return sample;
}
const int kRangeTextIds[] = {IDC_A_START, IDC_B_START, IDC_C_START,
                             IDC_A_END,   IDC_B_END,   IDC_C_END};

// Every field takes no more typed text than the program can store: 256
// characters for the URL, the destination and the output path, 16 for a
// start or end text. Text put in by other means is not taken as if it fitted:
// the run is refused with a clear status, nothing is written, and closing
// keeps the last path that fitted instead of a cut one.
TEST_F(FaultTest, TextsLongerThanTheirFieldsAreRefused) {
    StoredSettings sample = WindowOnlySample();
    sample.Filename = "C:\\dl\\sample.grx";
    WriteSettingsKey(sample);
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int id : kLongTextIds) {
        DWORD_PTR limit = 0;
        EXPECT_TRUE(SendMessageTimeoutA(Item(program_, id), EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG,
                                        kSendTimeoutMs, &limit));
        EXPECT_EQ(256u, limit) << "control " << id;
    }
    for (int id : kRangeTextIds) {
        DWORD_PTR limit = 0;
        EXPECT_TRUE(SendMessageTimeoutA(Item(program_, id), EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG,
                                        kSendTimeoutMs, &limit));
        EXPECT_EQ(16u, limit) << "control " << id;
    }
    // Typing stops at the limit.
    HWND start = Item(program_, IDC_A_START);
    ASSERT_TRUE(SetText(start, "123456789012345"));
    ASSERT_TRUE(PressKeyIn(program_.dialog, IDC_A_START, VK_END));
    for (char c : std::string("678"))
        ASSERT_TRUE(PostChar(start, c));
    ASSERT_TRUE(PostChar(Item(program_, IDC_URL), 'u')); // in order after the three
    ASSERT_TRUE(WaitUntil([&] { return Text(Item(program_, IDC_URL)) == "u"; }));
    EXPECT_EQ("1234567890123456", Text(start));

    std::string folder = FreshFolder("too-long");
    std::string list = folder + "\\list.grx";
    ASSERT_TRUE(WriteBytes(list, kOldList));
    // A path of 276 characters whose first 256 name a file in the folder.
    std::string longPath =
        folder + "\\" + std::string(276 - folder.size() - 10, 'p') + "\\list.grx";
    ASSERT_EQ(276u, longPath.size());
    const struct {
        const char* what;
        int id;
        std::string text;
        const char* status;
    } cases[] = {
        {"URL of 257 characters", IDC_URL, std::string(255, 'u') + "&A", TEXT_URL_TOO_LONG},
        {"destination of 257 characters", IDC_DOWNLOAD_TO, std::string(255, 'd') + "&A",
         TEXT_DESTINATION_TOO_LONG},
        {"start text of 17 characters", IDC_A_START, "00000000000000001", TEXT_RANGE_TOO_LONG},
        {"end text of 17 characters", IDC_A_END, "00000000000000003", TEXT_RANGE_TOO_LONG},
        {"output path of 276 characters", IDC_OUTPUT_FILE, longPath, TEXT_PATH_TOO_LONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FillForm(program_, ShortRun(list)));
        ASSERT_TRUE(SetText(Item(program_, c.id), c.text));
        ASSERT_EQ(c.text, Text(Item(program_, c.id)));
        EXPECT_EQ(c.status, RunOnce(program_));
        ExpectOldListAlone(folder);
    }
    // The field still shows the long path; what is stored is the last that fitted.
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_EQ(sample.Filename, Saved().Filename);
}

// Row "a URL, destination or output path over 256 characters": a path of
// exactly 256 characters is within the limit and takes the list, although the
// temporary file's path beside it is longer (its name is longer than the
// list's), and nothing is left beside it.
TEST_F(FaultTest, AnOutputPathOf256CharactersTakesTheList) {
    DeleteSettingsKey();
    std::string base = FreshFolder("256");
    const std::string kName = "l.grx";
    std::string folder = base + "\\" + std::string(256 - base.size() - 2 - kName.size(), 'd');
    std::string list = folder + "\\" + kName;
    ASSERT_EQ(256u, list.size());
    // Past what CreateDirectoryA takes (MAX_PATH less 12).
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + std::wstring(folder.begin(), folder.end())).c_str(),
                                 nullptr));
    ASSERT_TRUE(WriteBytes(list, kOldList));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(FillForm(program_, ShortRun(list)));
    EXPECT_EQ(TEXT_CREATED, RunOnce(program_));
    std::string bytes;
    EXPECT_TRUE(ReadBytes(list, &bytes));
    EXPECT_EQ(kShortList, bytes);
    EXPECT_EQ(Files{kName}, FolderFiles(folder)) << "something was left beside the list";
}

// --- Closing ----------------------------------------------------------------

// Exit without a run stores what every field shows, typed texts included.
TEST_F(FaultTest, ExitKeepsEveryTypedText) {
    StoredSettings sample = WindowOnlySample();
    sample.URL = "http://example.org/&A.jpg";
    sample.DownloadDestination = "C:\\dl\\&A.jpg";
    sample.Filename = "C:\\dl\\list.grx";
    sample.Astart = "1";
    sample.Aend = "5";
    WriteSettingsKey(sample);
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        int id;
        const char* typed; // after the stored text
    } edits[] = {
        {IDC_URL, "?x=1"}, {IDC_DOWNLOAD_TO, "_new"}, {IDC_OUTPUT_FILE, "x"}, {IDC_A_END, "9"}};
    for (const auto& e : edits) {
        ASSERT_TRUE(PressKeyIn(program_.dialog, e.id, VK_END));
        for (const char* c = e.typed; *c; c++)
            ASSERT_TRUE(PostChar(Item(program_, e.id), *c));
    }
    ASSERT_TRUE(WaitUntil([&] { return Text(Item(program_, IDC_A_END)) == sample.Aend + "9"; }));
    ASSERT_NO_FATAL_FAILURE(Close());
    StoredSettings saved = Saved();
    EXPECT_EQ(sample.URL + "?x=1", saved.URL);
    EXPECT_EQ(sample.DownloadDestination + "_new", saved.DownloadDestination);
    EXPECT_EQ(sample.Filename + "x", saved.Filename);
    EXPECT_EQ("59", saved.Aend);
    EXPECT_EQ("1", saved.Astart);
}

// --- Command line -----------------------------------------------------------

// An unrecognised option too long for the status bar shows as much of it as
// fits, and the text ends with ..." to say that it goes on.
TEST_F(FaultTest, AnOverlongUnrecognisedOptionIsShownCut) {
    DeleteSettingsKey();
    for (size_t length : {301u, 5001u}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        std::string option = "-" + std::string(length - 1, 'x');
        ASSERT_NO_FATAL_FAILURE(Start(option));
        const std::string head = "Invalid command line parameter(s) \"";
        std::string status;
        ASSERT_TRUE(WaitUntil([&] {
            status = StatusText(program_);
            return !status.empty();
        })) << "no status text";
        ASSERT_GT(status.size(), head.size() + 4) << status;
        EXPECT_EQ(head, status.substr(0, head.size())) << status;
        EXPECT_EQ("...\"", status.substr(status.size() - 4)) << status;
        std::string shown = status.substr(head.size(), status.size() - head.size() - 4);
        EXPECT_EQ(option.substr(0, shown.size()), shown) << "not the option's beginning";
        EXPECT_GE(shown.size(), 64u) << "too little of the option is shown";
        EXPECT_LE(status.size(), 255u);
        EndProgram(&program_);
    }
}

// --- Window rectangle -------------------------------------------------------

// A saved window that would be hardly visible is brought back: a size below
// the dialog's own becomes its own, a rectangle not wholly inside the nearest
// monitor's work area is moved inside it, keeping its size; and what is saved
// at closing is the corrected rectangle.
TEST_F(FaultTest, ABarelyVisibleSavedWindowIsBroughtBack) {
    RECT templateRect;
    ASSERT_NO_FATAL_FAILURE(TemplateRect(&templateRect));
    const LONG minWidth = templateRect.right - templateRect.left;
    const LONG minHeight = templateRect.bottom - templateRect.top;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT work = monitor.rcWork;
    const struct {
        const char* what;
        LONG posx, posy, width, height;
        LONG expectedWidth, expectedHeight;
    } cases[] = {
        {"negative width and height", 300, 200, -500, -1, minWidth, minHeight},
        // 640 x 400: larger than the dialog's least size.
        {"8 x 8 pixels left at the bottom right", work.right - 8, work.bottom - 8, 640, 400, 640,
         400},
        {"8 pixels left at the left", work.left - 632, 300, 640, 400, 640, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoredSettings s;
        s.version = 10;
        s.posx = c.posx;
        s.posy = c.posy;
        s.width = c.width;
        s.height = c.height;
        WriteSettingsKey(s);
        ASSERT_NO_FATAL_FAILURE(Start());
        RECT r = {};
        auto inside = [&] {
            r = WindowRect(program_.dialog);
            return r.right - r.left == c.expectedWidth && r.bottom - r.top == c.expectedHeight &&
                   r.left >= work.left && r.top >= work.top && r.right <= work.right &&
                   r.bottom <= work.bottom;
        };
        EXPECT_TRUE(WaitUntil(inside, 5000))
            << "window at " << Describe(r) << ", work area " << Describe(work);
        ASSERT_NO_FATAL_FAILURE(Close());
        StoredSettings saved = Saved();
        EXPECT_EQ(Describe(r), Describe(RECT{saved.posx, saved.posy, saved.posx + saved.width,
                                             saved.posy + saved.height}));
    }
}

} // namespace
} // namespace e2e
