// Priority tables and the information text, without any window.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "cmdline/cmdline.h"
#include "ui/info_text.h"
#include "ui/priority.h"
#include "ui/status_text.h"

namespace {

// Indexes below 0 give the same class as index 0, and indexes above 3 give the same class as index
// 3, all the way down to INT32_MIN and up to INT32_MAX; only indexes 0 to 3 map to distinct
// values.
TEST(Priority, ProcessIndexesClampToIdleAndRealtime) {
    struct Case {
        int32_t index;
        uint32_t priorityClass;
    } cases[] = {
        {INT32_MIN, 0x40}, {-4, 0x40}, {0, 0x40},  {1, 0x20},
        {2, 0x80},         {3, 0x100}, {9, 0x100}, {INT32_MAX, 0x100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessPriorityClassFor(c.index), c.priorityClass) << c.index;
}

TEST(Priority, ThreadIndexesClampToIdleAndTimeCritical) {
    // The table lists indexes 0 to 6 in order. The checks after the loop show that -1 and
    // INT32_MIN take the index-0 value and that 7 takes the index-6 value.
    const int32_t expected[] = {-15, -2, -1, 0, 1, 2, 15};
    for (int32_t i = 0; i < 7; i++)
        EXPECT_EQ(ThreadPriorityFor(i), expected[i]) << i;
    EXPECT_EQ(ThreadPriorityFor(-1), -15);
    EXPECT_EQ(ThreadPriorityFor(7), 15);
    EXPECT_EQ(ThreadPriorityFor(INT32_MIN), -15);
}

// Callback for EmitInfoPieces. Here text is the pointer passed as its last argument, a
// std::string, and each piece is appended in the order it arrives.
void Append(const char* piece, void* text) {
    *(std::string*)text += piece;
}

// Builds the information text as a window would receive it. The header is formatted into a stack
// buffer first, then EmitInfoPieces hands the header and the count entries of table to Append.
std::string Compose(const OptionEntry* table, uint32_t count) {
    char scratch[INFO_TEXT_SIZE];
    EXPECT_TRUE(FormatInfoHeader(scratch, sizeof scratch, "Quorvel for GetRight", "Version 0.10",
                                 "Oct 12 2008", "16:31:20"));
    std::string text;
    EmitInfoPieces(scratch, table, count, Append, &text);
    return text;
}

// Expected header as the pieces deliver it, with every line ending in \r\r\n. With an empty table
// Compose returns exactly this, so the header itself ends with the options line.
const char kHeader[] = "Quorvel for GetRight - Version 0.10 \r\r\n"
                       "Written by: Veskaran, Oct 12 2008, 16:31:20\r\r\n"
                       "for updates check: " QUORVEL_UPDATES_ADDRESS "\r\r\n"
                       "or email to: " QUORVEL_CONTACT_ADDRESS "\r\r\n"
                       "\r\r\n"
                       "This program generates a GRX file for GetRight.\r\r\n"
                       "\r\r\n"
                       "The following command line parameters are supported:\r\r\n";

TEST(InfoText, AnEmptyOptionTableEndsWithTheOptionsLine) {
    EXPECT_EQ(Compose(nullptr, 0), kHeader);
}

TEST(InfoText, ListsEveryOptionOfTheProgramInOrder) {
    std::string text = Compose(OptionTable, OptionCount);
    std::string expected = kHeader;
    expected += "-rc: clear registry entries for this program\r\r\n"
                "-rd: disable use of the registry for this program\r\r\n"
                "-pp=n: set process priority for dialog\r\r\n"
                "       (0:idle, 1:normal, 2:high, 3:realtime)\r\r\n"
                "-pt=n: set priority for processing thread\r\r\n"
                "       (0:idle, 1:lowest, 2:below normal, 3:normal,\r\r\n"
                "        4:above normal, 5:highest, 6:time critical)\r\r\n";
    EXPECT_EQ(text, expected);
}

TEST(InfoText, TheHeaderFitsWithRoomToSpareAndLongFieldsAreCut) {
    char text[INFO_TEXT_SIZE];
    ASSERT_TRUE(FormatInfoHeader(text, sizeof text, "Quorvel for GetRight", "Version 0.10",
                                 "Oct 12 2008", "16:31:20"));
    // The real header fits well inside INFO_TEXT_SIZE.
    EXPECT_LT(std::string(text).size(), 200u);
    std::string longTitle(300, 't');
    // A 300-character title does not fit, so FormatInfoHeader reports false but still fills the
    // buffer up to its last byte and terminates it there.
    EXPECT_FALSE(FormatInfoHeader(text, sizeof text, longTitle.c_str(), "v", "d", "t"));
    EXPECT_EQ(std::string(text).size(), sizeof text - 1);
}

// The unrecognised options in the status text: whole while the status holds
// them, else as much as fits and then ..." so that the cut shows.
TEST(StatusText, AnOverlongTextIsCutAndEndsWithDots) {
    const char* kFormat = "Invalid command line parameter(s) \"%s\"";
    const std::string head = "Invalid command line parameter(s) \"";
    // One byte goes to the terminator and one to the closing quote. The head is 35 characters, so
    // 219 left means STATUS_TEXT_SIZE is 256.
    const size_t kRoom = STATUS_TEXT_SIZE - 1 - head.size() - 1; // 219 characters of options
    // A text one character over the room loses three more characters to "...", so the status keeps
    // exactly kRoom characters of options. A leading dash stays at the front like any other
    // character.
    struct Case {
        const char* what;
        std::string text;
        std::string status;
        bool whole;
    } cases[] = {
        {"short", "-xy /q", head + "-xy /q\"", true},
        {"empty", "", head + "\"", true},
        {"exactly the room", std::string(kRoom, 'x'), head + std::string(kRoom, 'x') + "\"", true},
        {"one more", std::string(kRoom + 1, 'x'), head + std::string(kRoom - 3, 'x') + "...\"",
         false},
        {"301 characters", "-" + std::string(300, 'y'),
         head + "-" + std::string(kRoom - 4, 'y') + "...\"", false},
        {"5001 characters", "-" + std::string(5000, 'z'),
         head + "-" + std::string(kRoom - 4, 'z') + "...\"", false},
    };
    for (const Case& c : cases) {
        // Sixteen spare bytes are filled with '#' while only STATUS_TEXT_SIZE is passed, so any
        // write past the stated size shows up at status[STATUS_TEXT_SIZE].
        char status[STATUS_TEXT_SIZE + 16];
        memset(status, '#', sizeof status);
        // The return value is true only when the whole text fit.
        EXPECT_EQ(c.whole, FormatStatusWithText(status, STATUS_TEXT_SIZE, kFormat, c.text.c_str()))
            << c.what;
        EXPECT_EQ(c.status, status) << c.what;
        EXPECT_LE(strlen(status), size_t(STATUS_TEXT_SIZE - 1)) << c.what;
        EXPECT_EQ('#', status[STATUS_TEXT_SIZE]) << c.what << ": written past the buffer";
    }
}

// Formats without a place for the text, and buffers too small for the format.
TEST(StatusText, OddFormatsAndSmallBuffersStayInBounds) {
    // Without %s the text is appended after the format. When cutting, the text gives way to the
    // dots first: "[%s]" in 8 bytes leaves 7 characters, the brackets take 2, so 2 letters and
    // "..." remain, while 9 bytes fit all six letters. If the dots still leave no room, the
    // format's tail is cut too. A size of 1 leaves only the terminator.
    struct Case {
        const char* format;
        const char* text;
        size_t size;
        const char* status;
    } cases[] = {
        {"no place", "abc", 64, "no placeabc"},
        {"no place", "abcdef", 12, "no place..."},
        {"[%s]", "abcdef", 8, "[ab...]"},
        {"[%s]", "abcdef", 9, "[abcdef]"},
        {"[%s] and a long tail", "abc", 8, "[...] a"},
        {"100%% %s", "x", 16, "100%% x"}, // the format is taken literally
        {"%s", "abcdef", 1, ""},
    };
    for (const Case& c : cases) {
        char status[80];
        memset(status, '#', sizeof status);
        FormatStatusWithText(status, c.size, c.format, c.text);
        EXPECT_STREQ(c.status, status) << c.format << " / " << c.size;
        EXPECT_EQ('#', status[c.size]) << c.format << ": written past the buffer";
    }
}

} // namespace
