// End-to-end tests of the main dialog at the keyboard: where the focus starts,
// the Tab order, the mnemonics, the default button, and the focus once a run
// has started, however it was started.
#include <gtest/gtest.h>

#include <ctype.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/driver_win32.h"
#include "e2e/fixture_win32.h"
#include "resources/resource.h"

namespace e2e {
namespace {

// The order Tab goes in: along the rows, then the buttons.
const int kTabOrder[] = {IDC_URL,     IDC_DOWNLOAD_TO, IDC_BROWSE, IDC_OUTPUT_FILE,
                         IDC_USE_A,   IDC_A_START,     IDC_A_END,  IDC_USE_B,
                         IDC_B_START, IDC_B_END,       IDC_USE_C,  IDC_C_START,
                         IDC_C_END,   IDC_INFO,        IDC_START,  IDC_EXIT};

// Every label and button of the main dialog.
const int kLabelsAndButtons[] = {IDC_URL_LABEL,   IDC_DOWNLOAD_LABEL, IDC_BROWSE, IDC_VARIABLES,
                                 IDC_START_LABEL, IDC_END_LABEL,      IDC_USE_A,  IDC_USE_B,
                                 IDC_USE_C,       IDC_INFO,           IDC_START,  IDC_EXIT};

// The letter a control's text marks with a single '&' ("&&" is a literal
// ampersand), lower case; 0 when there is none.
char Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return static_cast<char>(tolower(static_cast<unsigned char>(text[i + 1])));
        i++;
    }
    return 0;
}

class KeyboardTest : public ProgramTest {
  protected:
    int FocusedId() {
        HWND focus = FocusedWindow(program_);
        return focus && GetParent(focus) == program_.dialog ? GetDlgCtrlID(focus) : 0;
    }

    // DM_GETDEFID: the default button's id and DC_HASDEFID, or 0.
    LONG DefaultId() {
        DWORD_PTR id = 0;
        SendMessageTimeoutA(program_.dialog, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                            &id);
        return static_cast<LONG>(id);
    }

    // Waits for the focus to stand on the control id.
    bool FocusComesTo(int id) {
        return WaitUntil([&] { return FocusedId() == id; }, 5000);
    }

    // The mnemonic of a control, read from its text.
    char MnemonicOf(int id) { return Mnemonic(Text(Item(program_, id))); }

    // Presses Alt and the control's mnemonic where the focus is.
    bool PressMnemonicOf(int id) {
        HWND focus = FocusedWindow(program_);
        char letter = MnemonicOf(id);
        return focus && letter && PostMnemonic(focus, letter);
    }

    // The focus stands on an enabled control of the dialog, so Tab, Escape
    // and typing act.
    void ExpectFocusTakesKeys(const char* how) {
        HWND focus = nullptr;
        EXPECT_TRUE(WaitUntil(
            [&] {
                focus = FocusedWindow(program_);
                return focus && GetParent(focus) == program_.dialog && IsWindowEnabled(focus);
            },
            5000))
            << "after a run started by " << how << ", the focus is on "
            << (focus ? std::to_string(GetDlgCtrlID(focus)) : std::string("nothing"))
            << (focus && !IsWindowEnabled(focus) ? " (disabled)" : "");
    }
};

TEST_F(KeyboardTest, FocusStartsInTheUrlFieldAndTabGoesAlongTheRows) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    ASSERT_TRUE(FocusComesTo(IDC_URL)) << "the focus starts on " << FocusedId();
    std::vector<int> seen = {FocusedId()};
    // Once round, and back to the URL field.
    for (size_t i = 1; i <= sizeof kTabOrder / sizeof kTabOrder[0]; i++) {
        int expected = kTabOrder[i % (sizeof kTabOrder / sizeof kTabOrder[0])];
        ASSERT_TRUE(PostKey(FocusedWindow(program_), VK_TAB));
        EXPECT_TRUE(FocusComesTo(expected)) << "Tab after control " << seen.back();
        seen.push_back(FocusedId());
    }
    EXPECT_EQ(std::vector<int>(std::begin(kTabOrder), std::end(kTabOrder)),
              std::vector<int>(seen.begin(), seen.end() - 1));
}

// Every label and button has a letter of its own, and Alt with it reaches the
// field a label names, ticks a box or presses a button.
TEST_F(KeyboardTest, EveryLabelAndButtonHasAMnemonicOfItsOwn) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::map<char, int> owners;
    for (int id : kLabelsAndButtons) {
        char letter = MnemonicOf(id);
        EXPECT_NE(0, letter) << "no mnemonic in \"" << Text(Item(program_, id)) << "\"";
        if (!letter)
            continue;
        EXPECT_TRUE(owners.emplace(letter, id).second)
            << "'" << letter << "' of control " << id << " is also control " << owners[letter]
            << "'s";
    }
    // The check boxes still read "&A", "&B", "&C".
    EXPECT_EQ("&&&A", Text(Item(program_, IDC_USE_A)));

    // A label's letter leads to its field.
    const struct {
        int label, field;
    } leads[] = {
        {IDC_DOWNLOAD_LABEL, IDC_DOWNLOAD_TO},
        {IDC_START_LABEL, IDC_A_START},
        {IDC_END_LABEL, IDC_A_END},
        {IDC_VARIABLES, IDC_USE_A},
        {IDC_URL_LABEL, IDC_URL},
    };
    ASSERT_TRUE(FocusComesTo(IDC_URL));
    for (const auto& l : leads) {
        ASSERT_TRUE(PressMnemonicOf(l.label));
        EXPECT_TRUE(FocusComesTo(l.field))
            << "Alt+" << MnemonicOf(l.label) << " leads to " << FocusedId() << ", not " << l.field;
    }
    // A box's letter ticks it.
    for (int box : {IDC_USE_B, IDC_USE_C, IDC_USE_B}) {
        bool before = IsChecked(Item(program_, box));
        ASSERT_TRUE(PressMnemonicOf(box));
        EXPECT_TRUE(WaitUntil([&] { return IsChecked(Item(program_, box)) != before; }, 5000))
            << "Alt+" << MnemonicOf(box);
        EXPECT_TRUE(FocusComesTo(box));
    }
    // The buttons' letters open what the buttons open.
    DWORD pid = program_.process.dwProcessId;
    ASSERT_TRUE(PressMnemonicOf(IDC_INFO));
    HWND info = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        return (info = FindProcessWindow(pid, "#32770", "Quorvel - Program Information"));
    })) << "Alt+"
        << MnemonicOf(IDC_INFO) << " opened no information dialog";
    ASSERT_TRUE(PostClick(info, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(info); }));
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(program_) != nullptr; }));
    ASSERT_TRUE(PressMnemonicOf(IDC_BROWSE));
    HWND save = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        // The save dialog of the list file, whatever its title says: a window
        // the main dialog owns.
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w && !save;
             w = GetWindow(w, GW_HWNDNEXT))
            if (GetWindow(w, GW_OWNER) == program_.dialog && IsWindowVisible(w))
                save = w;
        return save != nullptr;
    })) << "Alt+"
        << MnemonicOf(IDC_BROWSE) << " opened no save dialog";
    ASSERT_TRUE(PostClick(save, IDCANCEL));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(save); }));
    // Exit's letter closes the program.
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(program_) != nullptr; }));
    ASSERT_TRUE(PressMnemonicOf(IDC_EXIT));
    EXPECT_TRUE(WaitForExit(program_)) << "Alt+" << MnemonicOf(IDC_EXIT) << " did not close";
}

// Start is the default button, drawn as such: Enter in a field starts a run.
TEST_F(KeyboardTest, StartIsTheDefaultButton) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    HWND start = Item(program_, IDC_START);
    EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongA(start, GWL_STYLE) & BS_TYPEMASK)
        << "Start is not drawn as the default button";
    EXPECT_EQ(MAKELONG(IDC_START, DC_HASDEFID), DefaultId());
    for (int id : {IDC_INFO, IDC_EXIT, IDC_BROWSE})
        EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongA(Item(program_, id), GWL_STYLE) & BS_TYPEMASK)
            << "control " << id;
    // A focused button is the default while it has the focus; Start is again
    // once the focus is back in a field.
    auto focus = [&](int id) {
        DWORD_PTR r = 0;
        return SendMessageTimeoutA(program_.dialog, WM_NEXTDLGCTL, (WPARAM)Item(program_, id), TRUE,
                                   SMTO_ABORTIFHUNG, kSendTimeoutMs, &r) != 0;
    };
    ASSERT_TRUE(focus(IDC_EXIT));
    EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongA(start, GWL_STYLE) & BS_TYPEMASK);
    ASSERT_TRUE(focus(IDC_DOWNLOAD_TO));
    EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongA(start, GWL_STYLE) & BS_TYPEMASK)
        << "Start is no longer drawn as the default button";

    std::string folder = FreshFolder("enter");
    Form form = FormOfA("u&A", "d&A", folder + "\\list.grx", "1", "2");
    ASSERT_TRUE(FillForm(program_, form));
    ASSERT_TRUE(PressKeyIn(program_.dialog, IDC_DOWNLOAD_TO, VK_RETURN));
    EXPECT_TRUE(WaitUntil([&] { return FileExists(form.output); })) << "Enter wrote no list";
    EXPECT_TRUE(WaitUntil([&] { return StatusText(program_) == TEXT_CREATED; }))
        << StatusText(program_);
}

// However a run starts, the focus then stands on a control that takes keys.
TEST_F(KeyboardTest, AfterStartTheFocusTakesKeys) {
    DeleteSettingsKey();
    ASSERT_NO_FATAL_FAILURE(Start("-rd"));
    std::string folder = FreshFolder("focus");
    ASSERT_TRUE(FillForm(program_, MillionEntryRun(folder + "\\list.grx")));
    HWND start = Item(program_, IDC_START);
    const struct {
        const char* how;
        std::function<bool()> press;
    } ways[] = {
        {"a mouse click on Start", [&] { return PostMouseClick(start); }},
        {"Space on Start", [&] { return PressKeyIn(program_.dialog, IDC_START, VK_SPACE); }},
        {"Enter in the URL field", [&] { return PressKeyIn(program_.dialog, IDC_URL, VK_RETURN); }},
        {"Alt and Start's letter",
         [&] { return PostMnemonic(FocusedWindow(program_), MnemonicOf(IDC_START)); }},
    };
    DWORD pid = program_.process.dwProcessId;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        std::vector<DWORD> threads = ProcessThreads(pid);
        ASSERT_TRUE(way.press());
        held_ = HoldNewThread(pid, threads);
        ASSERT_TRUE(held_) << "no run started";
        ExpectFocusTakesKeys(way.how);
        // Enter during the run reaches no button: neither a start nor a stop.
        EXPECT_NE(IDC_START, LOWORD(DefaultId())) << "Enter would press Start during the run";
        // The keyboard acts: Tab moves the focus on.
        HWND before = FocusedWindow(program_);
        ASSERT_TRUE(PostKey(before, VK_TAB));
        EXPECT_TRUE(WaitUntil([&] { return FocusedWindow(program_) != before; }, 5000))
            << "Tab did nothing";
        Release();
        ASSERT_TRUE(WaitForRunEnd(program_, 120000) &&
                    WaitUntil([&] { return StatusText(program_) == TEXT_CREATED; }))
            << StatusText(program_);
        ExpectFocusTakesKeys(way.how);
        EXPECT_EQ(MAKELONG(IDC_START, DC_HASDEFID), DefaultId()) << "Start is not the default";
    }
}

} // namespace
} // namespace e2e
