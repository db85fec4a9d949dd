// The pure parts of the output layer: which names are devices, and which are
// this program's temporary files.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "generate/output_file.h"

namespace {

TEST(IsWindowsDeviceName, KnowsTheDevicesInAnyCaseFolderOrExtension) {
    struct Case {
        const char* path;
        bool device;
    } cases[] = {
        // The device names themselves, in any case.
        {"NUL", true},
        {"nul", true},
        {"Nul", true},
        {"CON", true},
        {"PRN", true},
        {"aux", true},
        {"COM1", true},
        {"com9", true},
        {"LPT1", true},
        {"lpt9", true},
        // With a folder, a drive or an extension they still name the device.
        {"C:\\dl\\NUL.grx", true},
        {"C:\\dl\\nul", true},
        {"C:nul", true},
        {"dir/NUL", true},
        {"NUL.txt", true},
        {"nul.tar.gz", true},
        {"COM1.log", true},
        {"D:\\a\\b\\lpt3.grx", true},
        {"nul:", true},
        // Blanks before the extension do not change the name.
        {"NUL ", true},
        {"NUL .txt", true},
        // Paths into the device namespace.
        {"\\\\.\\NUL", true},
        {"\\\\.\\pipe\\list", true},
        {"\\\\.\\C:", true},
        // Names that only look like devices.
        {"", false},
        {"NULL", false},
        {"NU", false},
        {"null.grx", false},
        {"xNUL", false},
        {"CONX", false},
        {"CON1", false},
        {"AUX1", false},
        {"COM", false},
        {"LPT", false},
        {"COM0", false},
        {"LPT0", false},
        {"COM10", false},
        {"LPT10.grx", false},
        // A device name as a folder is just a folder.
        {"C:\\NUL\\list.grx", false},
        {"C:\\dl\\list.grx", false},
        {"\\\\?\\C:\\dl\\list.grx", false},
        {"\\\\server\\share\\list.grx", false},
        {"~qv0000002a.tmp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.device, IsWindowsDeviceName(c.path)) << "'" << c.path << "'";
}

TEST(IsTempFileName, KnowsOnlyTheProgramsOwnTemporaryNames) {
    struct Case {
        const char* name;
        bool temp;
    } cases[] = {
        {"~qv0000002a.tmp", true},
        {"~qvdeadbeef.tmp", true},
        {"~QV0BADF00D.TMP", true},
        {"~qv0123456789.tmp", false}, // ten digits
        {"~qv000002a.tmp", false},    // seven
        {"~qv123.tmp", false},
        {"~qv0000002g.tmp", false},
        {"~qvnothex!.tmp", false},
        {"~qv0000002a.tm", false},
        {"~qv0000002a.tmp.bak", false},
        {"~qv0000002a.txt", false},
        {"qv0000002a.tmp", false},
        {"x~qv0000002a.tmp", false},
        {"~qv 000002a.tmp", false},
        {"", false},
        {"list.grx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.temp, IsTempFileName(c.name)) << "'" << c.name << "'";
}

// Every name FormatTempPath gives is known again, so that a later run can
// find what a killed one left.
TEST(IsTempFileName, KnowsEveryNameFormatTempPathGives) {
    for (unsigned tag : {0u, 1u, 42u, 0x0badf00du, 0x7fffffffu, 0xffffffffu}) {
        char path[64];
        ASSERT_TRUE(FormatTempPath(path, sizeof path, "dl/list.grx", tag));
        const char* name = strrchr(path, '/');
        ASSERT_NE(nullptr, name);
        EXPECT_TRUE(IsTempFileName(name + 1)) << path;
    }
}

#ifdef _WIN32
// A relative list name means the folder that was current when the run began:
// a save dialog that moves the current folder during the run changes nothing.
TEST(OutputFileWin32, ARelativeNameKeepsTheFolderOfTheStart) {
    char base[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof base, base), 0u);
    std::string first = std::string(base) + "qv-relative-" + std::to_string(GetCurrentProcessId()) +
                        "-" + std::to_string(GetTickCount());
    std::string second = first + "-other";
    ASSERT_TRUE(CreateDirectoryA(first.c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryA(second.c_str(), NULL));
    char before[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);

    ASSERT_TRUE(SetCurrentDirectoryA(first.c_str()));
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput("list.grx", &file, &error)) << error;
    ASSERT_TRUE(WriteOutput(&file, "new", 3, &error));
    ASSERT_TRUE(SetCurrentDirectoryA(second.c_str()));
    EXPECT_TRUE(CloseOutput(&file, true, &error)) << error;
    SetCurrentDirectoryA(before);

    std::string list = first + "\\list.grx";
    EXPECT_NE(GetFileAttributesA(list.c_str()), INVALID_FILE_ATTRIBUTES);
    WIN32_FIND_DATAA found;
    int entries = 0;
    for (const std::string& folder : {first, second}) {
        HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do
            entries += found.cFileName[0] != '.';
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    EXPECT_EQ(entries, 1) << "the list alone, in the first folder";
    DeleteFileA(list.c_str());
    RemoveDirectoryA(first.c_str());
    RemoveDirectoryA(second.c_str());
}
#endif

} // namespace
