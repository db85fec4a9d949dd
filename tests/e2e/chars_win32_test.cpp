// The dialog in any characters and every list format: text of every script
// typed, read back through the wide calls and restored at the next start;
// each type of the save dialog writing the console program's bytes; the GRX
// list refusing what its code page lacks; output paths of 256 characters of
// any script.
#include <string>
#include <vector>

#include "e2e/fixture_win32.h"
#include "text/wide_win32.h"

namespace e2e {
namespace {

using Files = std::vector<std::string>;

class CharsTest : public ProgramTest {};

// quorvel-cli.exe beside quorvel.exe's folder in the build (src/cli, src/ui).
std::string ConsoleProgramPath() {
    std::string path = ProgramPath();
    size_t slash = path.find_last_of('\\');
    return path.substr(0, slash == std::string::npos ? 0 : slash) + "\\..\\cli\\quorvel-cli.exe";
}

// Whether the system's ANSI code page holds every character of the text.
bool AnsiHolds(const std::string& utf8) {
    std::wstring wide = Widen(utf8);
    BOOL lost = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), (int)wide.size(),
                                nullptr, 0, nullptr, &lost);
    return n > 0 && !lost;
}

const char kCyrillic[] =
    "\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8"; // Загрузки
const char kCjk[] = "\xe7\x94\xbb\xe5\x83\x8f";                         // 画像
const char kAccented[] = "caf\xc3\xa9";                                 // café
const char kEmoji[] = "\xf0\x9f\x98\x80";                               // U+1F600

// Every field takes text of any script, gives it back unchanged through the
// wide calls, and shows it again at the next start.
TEST_F(CharsTest, TextOfEveryScriptIsKeptAndRestored) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start());
    Form form = FormOfA(std::string("http://h/") + kCyrillic + "/" + kCjk + "&A.jpg?" + kEmoji,
                        std::string("C:\\") + kCyrillic + "\\" + kCjk + "&A_" + kAccented + ".jpg",
                        std::string("C:\\") + kCyrillic + "\\" + kAccented + ".grx", "01", "12");
    form.start[1] = kCjk; // a switched-off variable's texts are kept as typed too
    form.end[1] = kEmoji;
    ASSERT_TRUE(FillForm(program_, form));
    const struct {
        int id;
        std::string text;
    } fields[] = {
        {IDC_URL, form.url},
        {IDC_DOWNLOAD_TO, form.destination},
        {IDC_OUTPUT_FILE, form.output},
        {IDC_B_START, form.start[1]},
        {IDC_B_END, form.end[1]},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.text, Text(Item(program_, f.id))) << "field " << f.id;
    ASSERT_NO_FATAL_FAILURE(Close());

    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& f : fields)
        EXPECT_EQ(f.text, Text(Item(program_, f.id))) << "field " << f.id << " after restart";
    ASSERT_NO_FATAL_FAILURE(Close());
}

// Each type of "Save as type" writes the list of its format: the bytes that
// quorvel-cli.exe writes for the same templates and range, into a folder and
// a file named in Cyrillic. The button says the same for every type; a URL
// list greys the destination and ignores it.
TEST_F(CharsTest, EveryListTypeWritesTheConsoleProgramsBytes) {
    std::string cli = ConsoleProgramPath();
    std::string ignored;
    ASSERT_TRUE(ReadBytes(cli, &ignored)) << "no console program at " << cli;
    DeleteSettingsKey();
    std::string folder = FreshFolder("types") + "\\" + kCyrillic;
    ASSERT_TRUE(FreshFolderWide(folder));
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* format; // quorvel-cli's name
        const char* extension;
    } types[] = {{"grx", ".grx"}, {"aria2", ".aria2"}, {"curl", ".curl"}, {"urls", ".txt"}};
    for (int type = 0; type < 4; type++) {
        SCOPED_TRACE(types[type].format);
        // The GRX list is in the system's code page: text it holds.
        bool grx = type == 0;
        std::string name = grx && AnsiHolds(kAccented) ? kAccented : grx ? "cafe" : kCjk;
        Form form = FormOfA("http://h/" + name + "/img&A.jpg?a=1&&s=2",
                            grx ? "C:\\dl\\" + name + "&A.jpg" : "dl/" + name + "&A.jpg",
                            folder + "\\" + kCyrillic + types[type].extension, "08", "11");
        Form typed = form;
        typed.output = ""; // the save dialog's choice fills it
        ASSERT_TRUE(FillForm(program_, typed));
        ASSERT_NO_FATAL_FAILURE(ChooseOutputFile(form.output, false, type));
        EXPECT_EQ("List &file...", Text(Item(program_, IDC_BROWSE)));
        bool urls = type == 3;
        EXPECT_EQ(!urls, IsWindowEnabled(Item(program_, IDC_DOWNLOAD_TO)) != FALSE);
        EXPECT_EQ(!urls, IsWindowEnabled(Item(program_, IDC_DOWNLOAD_LABEL)) != FALSE);
        EXPECT_EQ(TEXT_CREATED, RunOnce(program_));

        std::string cliOutput = folder + "\\cli" + types[type].extension;
        std::vector<std::string> args = {"-f", types[type].format, "-A", "08:11",
                                         "-o", cliOutput,          "--", form.url};
        if (!urls)
            args.push_back(form.destination);
        DWORD status = 99;
        ASSERT_TRUE(RunConsoleProgram(cli, args, &status));
        ASSERT_EQ(0u, status);
        std::string dialogList, cliList;
        ASSERT_TRUE(ReadBytes(form.output, &dialogList));
        ASSERT_TRUE(ReadBytes(cliOutput, &cliList));
        EXPECT_FALSE(dialogList.empty());
        EXPECT_EQ(cliList, dialogList);
    }
    ASSERT_NO_FATAL_FAILURE(Close());
}

// The list type chosen in the save dialog is kept (the registry's Format)
// and chosen again at the next start, the destination greyed for a URL list.
TEST_F(CharsTest, TheListTypeIsKeptForTheNextStart) {
    DeleteSettingsKey();
    std::string folder = FreshFolder("kept-type");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ChooseOutputFile(folder + "\\urls.txt", false, 3));
    EXPECT_FALSE(IsWindowEnabled(Item(program_, IDC_DOWNLOAD_TO)));
    ASSERT_NO_FATAL_FAILURE(Close());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(IsWindowEnabled(Item(program_, IDC_DOWNLOAD_TO)));
    EXPECT_FALSE(IsWindowEnabled(Item(program_, IDC_DOWNLOAD_LABEL)));
    ASSERT_NO_FATAL_FAILURE(ChooseOutputFile(folder + "\\list.grx", false, 0));
    EXPECT_TRUE(IsWindowEnabled(Item(program_, IDC_DOWNLOAD_TO)));
    ASSERT_NO_FATAL_FAILURE(Close());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(IsWindowEnabled(Item(program_, IDC_DOWNLOAD_TO)));
    ASSERT_NO_FATAL_FAILURE(Close());
}

// A GRX list refuses a character the system's code page lacks before
// anything is written: the job's line tells it as the user types, Start
// tells it again, the old list stays alone in its folder.
TEST_F(CharsTest, TheGrxListRefusesACharacterItsCodePageLacks) {
    std::string lacking;
    for (const char* c : {"\xd0\x97", "\xe7\x94\xbb", kEmoji}) // З, 画, 😀
        if (lacking.empty() && !AnsiHolds(c))
            lacking = c;
    ASSERT_FALSE(lacking.empty()) << "the code page holds every character tried";
    DeleteSettingsKey(); // a fresh start lists GRX
    std::string folder = FreshFolder("codepage");
    std::string list = folder + "\\list.grx";
    const std::string kOld = "URL: old\r\nFile: old\r\n";
    ASSERT_TRUE(WriteBytes(list, kOld));
    ASSERT_NO_FATAL_FAILURE(Start());
    Form form = FormOfA("http://h/img&A.jpg", "C:\\" + lacking + "\\img&A.jpg", list, "1", "3");
    ASSERT_TRUE(FillForm(program_, form));
    std::string expected = "The GRX list cannot hold \"" + lacking + "\" (code page " +
                           std::to_string(GetACP()) +
                           "): choose another list type, or change the destination";
    std::string line;
    EXPECT_TRUE(WaitUntil([&] { return (line = StatusPartText(program_, 1)) == expected; }))
        << line;
    RunOnce(program_);
    EXPECT_EQ(expected, StatusPartText(program_, 0));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(list, &bytes));
    EXPECT_EQ(kOld, bytes);
    EXPECT_EQ(Files{"list.grx"}, FolderFiles(folder));
}

// Issue 18's row of long paths in the dialog: an output path of 256
// characters works whatever their script (here 256 UTF-16 units, many more
// bytes), although the temporary file's path beside it is longer; one of
// 257 is refused with the old list kept.
TEST_F(CharsTest, AnOutputPathOf256CharactersOfAnyScriptWorks257IsRefused) {
    DeleteSettingsKey();
    std::string base = FreshFolder("256w");
    const std::string kName = "l.grx";
    // Two folders of "ж" (one unit, two bytes: a Linux file name holds at
    // most 255 bytes) filling the path to 256 units.
    size_t units = 256 - base.size() - 3 - kName.size();
    std::string first, second;
    for (size_t n = 0; n < units; n++)
        (n < units / 2 ? first : second) += "\xd0\xb6";
    std::string folder = base + "\\" + first + "\\" + second;
    std::string list = folder + "\\" + kName;
    ASSERT_EQ(256u, Widen(list).size());
    const std::string kLong = "\\\\?\\"; // the prefix that takes paths past MAX_PATH
    ASSERT_TRUE(FreshFolderWide(kLong + base + "\\" + first));
    ASSERT_TRUE(FreshFolderWide(kLong + folder));
    ASSERT_NO_FATAL_FAILURE(Start());
    Form form = FormOfA("http://h/img&A.jpg", "C:\\dl\\img&A.jpg", list, "1", "2");
    ASSERT_TRUE(FillForm(program_, form));
    EXPECT_EQ(TEXT_CREATED, RunOnce(program_));
    std::string written;
    ASSERT_TRUE(ReadBytes(kLong + list, &written));
    EXPECT_EQ("URL: http://h/img1.jpg\r\nFile: C:\\dl\\img1.jpg\r\n"
              "URL: http://h/img2.jpg\r\nFile: C:\\dl\\img2.jpg\r\n",
              written);
    EXPECT_EQ(Files{kName}, FolderFiles(kLong + folder)) << "something was left beside it";

    std::string longer = folder + "\\x" + kName; // 257
    ASSERT_TRUE(WriteBytes(kLong + longer, "old"));
    ASSERT_TRUE(SetText(Item(program_, IDC_OUTPUT_FILE), longer));
    EXPECT_EQ(TEXT_PATH_TOO_LONG, RunOnce(program_));
    ASSERT_TRUE(ReadBytes(kLong + longer, &written));
    EXPECT_EQ("old", written);
    EXPECT_EQ((Files{kName, "x" + kName}), FolderFiles(kLong + folder));
}

// In a Russian session (code page 1251; the test e2e_test_ru_RU runs it with
// a locale built in its own folder) the GRX list holds Cyrillic in that code
// page, an output file named "café.grx" keeps its name, and the é that the
// code page lacks is refused in a template.
TEST_F(CharsTest, InARussianSessionTheGrxListIsInCodePage1251) {
    if (GetACP() != 1251)
        GTEST_SKIP() << "code page " << GetACP() << ": e2e_test_ru_RU runs this in code page 1251";
    DeleteSettingsKey();
    std::string folder = FreshFolder("ru");
    ASSERT_TRUE(FreshFolderWide(folder));
    std::string list = folder + "\\" + kAccented + ".grx";
    ASSERT_NO_FATAL_FAILURE(Start());
    Form form = FormOfA(std::string("http://h/") + kCyrillic + "/&A.jpg",
                        std::string("C:\\") + kCyrillic + "\\&A.jpg", list, "1", "2");
    ASSERT_TRUE(FillForm(program_, form));
    EXPECT_EQ(TEXT_CREATED, RunOnce(program_));
    const std::string k1251 = "\xc7\xe0\xe3\xf0\xf3\xe7\xea\xe8"; // Загрузки in code page 1251
    std::string expected;
    for (const char* a : {"1", "2"})
        expected += "URL: http://h/" + k1251 + "/" + a + ".jpg\r\nFile: C:\\" + k1251 + "\\" + a +
                    ".jpg\r\n";
    std::string written;
    ASSERT_TRUE(ReadBytes(list, &written));
    EXPECT_EQ(expected, written);
    EXPECT_EQ(Files{std::string(kAccented) + ".grx"}, FolderFiles(folder));

    form.destination = std::string("C:\\") + kAccented + "\\&A.jpg";
    ASSERT_TRUE(FillForm(program_, form));
    RunOnce(program_);
    EXPECT_EQ("The GRX list cannot hold \"\xc3\xa9\" (code page 1251): choose another list type, "
              "or change the destination",
              StatusPartText(program_, 0));
    ASSERT_TRUE(ReadBytes(list, &written));
    EXPECT_EQ(expected, written);
}

} // namespace
} // namespace e2e
