// The dialog's settings in the real registry: values that cannot be read,
// characters of every script, two windows open at once. Each case arranges the
// key, starts quorvel.exe, closes it and reads what the key holds.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e/fixture_win32.h"
#include "text/wide_win32.h"

namespace e2e {
namespace {

// A value as the registry holds it.
struct RawValue {
    DWORD type = 0;
    std::string data;
};
bool operator==(const RawValue& a, const RawValue& b) {
    return a.type == b.type && a.data == b.data;
}

const char* const kValueNames[] = {
    "posx",     "posy",   "width", "height", "version", "flags", "Astart",
    "Aend",     "Bstart", "Bend",  "Cstart", "Cend",    "URL",   "DownloadDestination",
    "Filename", "Format"};

// Every value of the key by name; a missing one is left out.
std::map<std::string, RawValue> RawKey() {
    std::map<std::string, RawValue> values;
    for (const char* name : kValueNames) {
        RawValue value;
        if (ReadSettingsValue(name, &value.type, &value.data))
            values[name] = value;
    }
    return values;
}

std::string Dword(DWORD value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// A REG_SZ's data: the UTF-16 units of a UTF-8 text and, unless told
// otherwise, a terminator.
std::string RegText(const std::string& utf8, bool terminated = true) {
    std::wstring units = Widen(utf8);
    return std::string(reinterpret_cast<const char*>(units.c_str()),
                       (units.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
}

struct TextField {
    int id;
    std::string StoredSettings::*stored;
    const char* name;
};
const TextField kTextFields[] = {
    {IDC_URL, &StoredSettings::URL, "URL"},
    {IDC_DOWNLOAD_TO, &StoredSettings::DownloadDestination, "DownloadDestination"},
    {IDC_OUTPUT_FILE, &StoredSettings::Filename, "Filename"},
    {IDC_A_START, &StoredSettings::Astart, "Astart"},
    {IDC_A_END, &StoredSettings::Aend, "Aend"},
    {IDC_B_START, &StoredSettings::Bstart, "Bstart"},
    {IDC_B_END, &StoredSettings::Bend, "Bend"},
    {IDC_C_START, &StoredSettings::Cstart, "Cstart"},
    {IDC_C_END, &StoredSettings::Cend, "Cend"},
};
const int kUseIds[3] = {IDC_USE_A, IDC_USE_B, IDC_USE_C};

class SettingsTest : public ProgramTest {
  protected:
    void TearDown() override {
        EndProgram(&other_);
        ProgramTest::TearDown();
    }

    // A key with every value set, the window a little larger than the
    // template's least size at a place of its own.
    void MakeSample(StoredSettings* s) {
        RECT templateRect;
        ASSERT_NO_FATAL_FAILURE(TemplateRect(&templateRect));
        s->posx = 260;
        s->posy = 150;
        s->width = templateRect.right - templateRect.left + 40;
        s->height = templateRect.bottom - templateRect.top + 30;
        s->version = PROGRAM_VERSION; // a closing window writes its own
        s->flags = 1 | 4;             // A and C
        s->Astart = "1";
        s->Aend = "20";
        s->Bstart = "3";
        s->Bend = "4";
        s->Cstart = "5";
        s->Cend = "6";
        s->URL = "http://example.org/&A-&C.jpg";
        s->DownloadDestination = "C:\\dl\\&A-&C.jpg";
        s->Filename = "C:\\dl\\list.grx";
        s->Format = 0;
        templateRect_ = templateRect;
    }

    // The dialog of the program shows the texts and boxes of s, except the
    // text field `except` (by value name), which is empty.
    static void ExpectShown(const Program& program, const StoredSettings& s,
                            const std::string& except = "") {
        for (const TextField& f : kTextFields) {
            SCOPED_TRACE(f.name);
            EXPECT_EQ(except == f.name ? std::string() : s.*f.stored, Text(Item(program, f.id)));
        }
        for (int v = 0; v < 3; v++)
            EXPECT_EQ((s.flags >> v & 1) != 0, IsChecked(Item(program, kUseIds[v]))) << v;
    }

    RECT templateRect_ = {};
    Program other_; // a second window
};

// Issue 18's values that could not be read: each one alone empties nothing
// else; the window's rectangle restores only when all four values read. At
// closing the bad value is replaced by what the dialog shows for it, the
// rectangle is the window's, and every other value stays as it was.
TEST_F(SettingsTest, AnUnreadableValueIsReplacedAtClosingAndNothingElseChanges) {
    StoredSettings sample;
    ASSERT_NO_FATAL_FAILURE(MakeSample(&sample));
    const struct {
        const char* what;
        const char* name;
        DWORD type; // 0: the value is missing
        std::string data;
        RawValue replaced; // type 0: the window's own (the rectangle)
    } cases[] = {
        {"missing version", "version", 0, "", {REG_DWORD, Dword(PROGRAM_VERSION)}},
        {"missing Format", "Format", 0, "", {REG_DWORD, Dword(0)}},
        {"posy as REG_QWORD", "posy", REG_QWORD, Dword(150) + Dword(0), {}},
        {"URL of 257 characters",
         "URL",
         REG_SZ,
         RegText(std::string(257, 'u')),
         {REG_SZ, RegText("")}},
        {"URL of 1 MB",
         "URL",
         REG_SZ,
         RegText(std::string(512 * 1024, 'w')),
         {REG_SZ, RegText("")}},
        {"Astart of 17 characters",
         "Astart",
         REG_SZ,
         RegText("00000000000000001"),
         {REG_SZ, RegText("")}},
        {"Cend as REG_BINARY without terminator",
         "Cend",
         REG_BINARY,
         "99999999",
         {REG_SZ, RegText("")}},
        {"Format 9", "Format", REG_DWORD, Dword(9), {REG_DWORD, Dword(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettingsKey(sample);
        if (c.type == 0)
            ASSERT_TRUE(DeleteSettingsValue(c.name));
        else
            ASSERT_TRUE(WriteSettingsValue(c.name, c.type, c.data));
        const std::map<std::string, RawValue> before = RawKey();

        ASSERT_NO_FATAL_FAILURE(Start());
        ExpectShown(program_, sample, c.name);
        const bool rect = std::string(c.name) != "posy";
        const RECT shown = WindowRect(program_.dialog);
        const RECT expected = rect ? RECT{sample.posx, sample.posy, sample.posx + sample.width,
                                          sample.posy + sample.height}
                                   : templateRect_;
        EXPECT_EQ(Describe(expected), Describe(shown));
        ASSERT_NO_FATAL_FAILURE(Close());

        const std::map<std::string, RawValue> after = RawKey();
        for (const char* name : kValueNames) {
            SCOPED_TRACE(name);
            ASSERT_EQ(1u, after.count(name)) << "missing after closing";
            const RawValue& value = after.at(name);
            if (name == std::string(c.name) && c.replaced.type != 0) {
                EXPECT_TRUE(c.replaced == value) << "not replaced";
            } else if (!rect && (name == std::string("posx") || name == std::string("posy") ||
                                 name == std::string("width") || name == std::string("height"))) {
                EXPECT_EQ(DWORD(REG_DWORD), value.type);
            } else {
                EXPECT_TRUE(before.at(name) == value) << "changed by the closing";
            }
        }
        if (!rect) {
            StoredSettings saved;
            std::string problem;
            ASSERT_TRUE(ReadSettingsKey(&saved, &problem)) << problem;
            EXPECT_EQ(Describe(shown),
                      Describe(RECT{saved.posx, saved.posy, saved.posx + saved.width,
                                    saved.posy + saved.height}));
        }
    }
}

// A lone surrogate in a stored text is kept as it is: the field shows the
// unit, and closing without a change leaves the value byte for byte.
TEST_F(SettingsTest, ALoneSurrogateInAStoredTextIsKept) {
    StoredSettings sample;
    ASSERT_NO_FATAL_FAILURE(MakeSample(&sample));
    WriteSettingsKey(sample);
    const wchar_t units[] = {L'7', 0xD800, L'8', 0};
    const std::string data(reinterpret_cast<const char*>(units), sizeof units);
    ASSERT_TRUE(WriteSettingsValue("Bend", REG_SZ, data));

    ASSERT_NO_FATAL_FAILURE(Start());
    wchar_t shown[8] = {};
    DWORD_PTR copied = 0;
    ASSERT_TRUE(SendMessageTimeoutW(Item(program_, IDC_B_END), WM_GETTEXT, 8,
                                    reinterpret_cast<LPARAM>(shown), SMTO_ABORTIFHUNG,
                                    kSendTimeoutMs, &copied));
    EXPECT_EQ(std::wstring(units), std::wstring(shown, copied));
    ASSERT_NO_FATAL_FAILURE(Close());
    RawValue value;
    ASSERT_TRUE(ReadSettingsValue("Bend", &value.type, &value.data));
    EXPECT_EQ(DWORD(REG_SZ), value.type);
    EXPECT_EQ(data, value.data);
}

// Texts of every script survive Exit and the next start: typed into the
// fields and set in them, stored as UTF-16, read back through the wide calls.
TEST_F(SettingsTest, CyrillicCjkAndAccentedTextsSurviveExitAndTheNextStart) {
    StoredSettings sample;
    ASSERT_NO_FATAL_FAILURE(MakeSample(&sample));
    sample.URL = "http://пример.рф/画像&A.jpg";
    WriteSettingsKey(sample);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(sample.URL, Text(Item(program_, IDC_URL)));

    const struct {
        int id;
        std::string StoredSettings::*stored;
        std::string set;   // put into the field
        std::string typed; // then typed at its end
    } edits[] = {
        {IDC_URL, &StoredSettings::URL, "", "?q=ё"},
        {IDC_DOWNLOAD_TO, &StoredSettings::DownloadDestination, "C:\\Загрузки\\", "画像&A.jpg"},
        {IDC_OUTPUT_FILE, &StoredSettings::Filename, "C:\\dl\\café", "-Ørsted.grx"},
        {IDC_A_END, &StoredSettings::Aend, "", "Жё"},
        {IDC_C_START, &StoredSettings::Cstart, "\xF0\x9F\x98\x80", "é"},
    };
    StoredSettings expected = sample;
    for (const auto& e : edits) {
        if (!e.set.empty()) {
            ASSERT_TRUE(SetText(Item(program_, e.id), e.set));
            expected.*e.stored = e.set;
        }
        ASSERT_TRUE(PressKeyIn(program_.dialog, e.id, VK_END));
        ASSERT_TRUE(PostCharsW(Item(program_, e.id), e.typed));
        expected.*e.stored += e.typed;
    }
    for (const auto& e : edits) {
        EXPECT_TRUE(WaitUntil([&] { return Text(Item(program_, e.id)) == expected.*e.stored; }))
            << Text(Item(program_, e.id));
    }
    ASSERT_NO_FATAL_FAILURE(Close());

    StoredSettings saved;
    std::string problem;
    ASSERT_TRUE(ReadSettingsKey(&saved, &problem)) << problem;
    for (const TextField& f : kTextFields)
        EXPECT_EQ(expected.*f.stored, saved.*f.stored) << f.name;

    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectShown(program_, expected);
}

// Two windows open at once, closed in either order: what each changed is
// stored, a field both changed holds the last closed window's text, a field
// neither changed keeps its value, the check boxes merge box by box, and the
// rectangle is the last closed window's.
TEST_F(SettingsTest, TwoWindowsClosedInEitherOrderKeepEachOthersChanges) {
    StoredSettings sample;
    ASSERT_NO_FATAL_FAILURE(MakeSample(&sample));
    for (bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "first closes first" : "second closes first");
        WriteSettingsKey(sample);
        ASSERT_NO_FATAL_FAILURE(Start());
        std::string error;
        ASSERT_TRUE(StartProgram("", &other_, &error)) << error;
        // The first window's changes: the URL, A's box off, the destination.
        ASSERT_TRUE(SetText(Item(program_, IDC_URL), "http://first/&A"));
        ASSERT_TRUE(SetChecked(Item(program_, IDC_USE_A), false));
        ASSERT_TRUE(SetText(Item(program_, IDC_DOWNLOAD_TO), "C:\\first\\&A"));
        ASSERT_TRUE(MoveTo(program_.dialog, 40, 30, sample.width, sample.height));
        // The second's: A's end, B's box on, the destination.
        ASSERT_TRUE(SetText(Item(other_, IDC_A_END), "77"));
        ASSERT_TRUE(SetChecked(Item(other_, IDC_USE_B), true));
        ASSERT_TRUE(SetText(Item(other_, IDC_DOWNLOAD_TO), "C:\\second\\&A"));
        ASSERT_TRUE(MoveTo(other_.dialog, 90, 60, sample.width + 10, sample.height));

        Program& early = firstClosesFirst ? program_ : other_;
        Program& late = firstClosesFirst ? other_ : program_;
        const RECT lateRect = firstClosesFirst
                                  ? RECT{90, 60, 90 + sample.width + 10, 60 + sample.height}
                                  : RECT{40, 30, 40 + sample.width, 30 + sample.height};
        EXPECT_TRUE(WaitUntil([&] {
            return Describe(WindowRect(late.dialog)) == Describe(lateRect);
        })) << Describe(WindowRect(late.dialog));
        ASSERT_TRUE(PostClick(early.dialog, IDC_EXIT));
        ASSERT_TRUE(WaitForExit(early));
        ASSERT_TRUE(PostClick(late.dialog, IDC_EXIT));
        ASSERT_TRUE(WaitForExit(late));

        StoredSettings expected = sample;
        expected.URL = "http://first/&A";
        expected.Aend = "77";
        expected.flags = 2 | 4; // A off by the first, B on by the second
        expected.DownloadDestination = firstClosesFirst ? "C:\\second\\&A" : "C:\\first\\&A";
        expected.posx = lateRect.left;
        expected.posy = lateRect.top;
        expected.width = lateRect.right - lateRect.left;
        expected.height = lateRect.bottom - lateRect.top;
        expected.version = PROGRAM_VERSION;
        StoredSettings saved;
        std::string problem;
        ASSERT_TRUE(ReadSettingsKey(&saved, &problem)) << problem;
        EXPECT_EQ(Describe(expected), Describe(saved));
        EndProgram(&program_);
        EndProgram(&other_);
    }
}

} // namespace
} // namespace e2e
