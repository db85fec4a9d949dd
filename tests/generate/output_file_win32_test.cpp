// The Windows output file over the real file API (under Wine in the tests):
// names in any script and beyond MAX_PATH, the temporary file's life from its
// creation to its rename, and runs that race each other in one folder. Each
// case checks the old list byte for byte and that the folder holds nothing
// else.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "generate/output_file.h"
#include "text/wide_win32.h"

namespace {

using Names = std::vector<std::string>;

const std::string kOldList = "URL: old\r\nFile: old\r\n";

// Folder without the \\?\ prefix (as a user writes it) and with it.
std::wstring Long(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes,
                DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE h =
        CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, attributes, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok =
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
    return CloseHandle(h) && ok;
}

bool ReadBytes(const std::wstring& path, std::string* bytes) {
    HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bytes->clear();
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, NULL) && got > 0)
        bytes->append(buffer, got);
    CloseHandle(h);
    return true;
}

// The files in folder, sorted, as UTF-8.
Names Files(const std::wstring& folder) {
    Names names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Long(folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(Narrow(found.cFileName));
    while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Long(folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesW(Long(path).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(Long(path).c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(Long(folder).c_str());
}

// A whole run through the output layer: the list's bytes to path (UTF-8).
bool WholeRun(const std::string& path, const std::string& list, uint32_t* error) {
    OutputFile file;
    if (!OpenOutput(path.c_str(), &file, error))
        return false;
    if (!WriteOutput(&file, list.data(), list.size(), error)) {
        uint32_t ignored;
        CloseOutput(&file, false, &ignored);
        return false;
    }
    return CloseOutput(&file, true, error);
}

class OutputFileWin32 : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter;
        wchar_t base[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, base));
        folder_ = std::wstring(base) + L"qv-out-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++counter);
        ASSERT_TRUE(CreateDirectoryW(Long(folder_).c_str(), NULL));
    }
    void TearDown() override { RemoveTree(folder_); }

    std::wstring folder_; // without the prefix
};

// Any name a user gives: Cyrillic, CJK, accented, and a path of exactly 256
// characters (the dialog's limit) whose temporary name is longer than its own,
// and one far beyond MAX_PATH. The list replaces the old one, nothing is left
// beside it, and the list does not carry the temporary files' mark.
TEST_F(OutputFileWin32, AnyNameOfAnyLengthTakesTheList) {
    // A folder whose path leaves room for "l.grx" at exactly 256 characters.
    size_t room = 256 - folder_.size() - 2 - wcslen(L"l.grx");
    ASSERT_LT(room, 250u);
    std::wstring deep = folder_ + L"\\" + std::wstring(room, L'd');
    std::wstring deeper = deep + L"\\" + std::wstring(200, L'e');
    ASSERT_TRUE(CreateDirectoryW(Long(deep).c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW(Long(deeper).c_str(), NULL));
    const struct {
        const char* what;
        std::wstring folder;
        std::wstring name;
    } cases[] = {
        {"Cyrillic", folder_, L"\x0441\x043f\x0438\x0441\x043e\x043a.grx"},
        {"CJK", folder_, L"\x753b\x50cf\x30ea\x30b9\x30c8.grx"},
        {"accented", folder_, L"caf\x00e9 cr\x00e8me.grx"},
        {"a path of 256 characters", deep, L"l.grx"},
        {"a path of 460 characters", deeper, L"l.grx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring path = c.folder + L"\\" + c.name;
        if (c.folder == deep) {
            ASSERT_EQ(256u, path.size());
        }
        ASSERT_TRUE(WriteBytes(path, kOldList));
        uint32_t error = 0;
        const std::string list = "URL: " + Narrow(c.name) + "\r\n";
        EXPECT_TRUE(WholeRun(Narrow(path), list, &error)) << "error " << error;
        std::string bytes;
        EXPECT_TRUE(ReadBytes(path, &bytes));
        EXPECT_EQ(list, bytes);
        EXPECT_EQ(Names{Narrow(c.name)}, Files(c.folder)) << "something was left beside the list";
        DWORD attributes = GetFileAttributesW(Long(path).c_str());
        EXPECT_EQ(0u, attributes & FILE_ATTRIBUTE_TEMPORARY) << "the list carries the mark";
        DeleteFileW(Long(path).c_str());
    }
}

// A run that is abandoned, and one whose rename fails because another program
// opened the list meanwhile without sharing: the old list stays byte for byte,
// and the temporary file goes with the run.
TEST_F(OutputFileWin32, AFailedOrAbandonedRunKeepsTheOldListAndLeavesNothing) {
    std::wstring list = folder_ + L"\\list.grx";
    for (bool lockBeforeCommit : {false, true}) {
        SCOPED_TRACE(lockBeforeCommit ? "list locked before the rename" : "run abandoned");
        ASSERT_TRUE(WriteBytes(list, kOldList));
        OutputFile file;
        uint32_t error = 0;
        ASSERT_TRUE(OpenOutput(Narrow(list).c_str(), &file, &error)) << error;
        ASSERT_TRUE(WriteOutput(&file, "new list\r\n", 10, &error)) << error;
        EXPECT_EQ((Names{"list.grx", Narrow(Widen(file.tempPath).substr(folder_.size() + 5))}),
                  Files(folder_))
            << "the temporary file is beside the list while the run writes";
        HANDLE lock = INVALID_HANDLE_VALUE;
        if (lockBeforeCommit) {
            lock = CreateFileW(Long(list).c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, lock);
            EXPECT_FALSE(CloseOutput(&file, true, &error)) << "replaced a list held open";
            EXPECT_NE(0u, error);
            CloseHandle(lock);
        } else {
            EXPECT_TRUE(CloseOutput(&file, false, &error));
        }
        std::string bytes;
        EXPECT_TRUE(ReadBytes(list, &bytes));
        EXPECT_EQ(kOldList, bytes);
        EXPECT_EQ(Names{"list.grx"}, Files(folder_));
    }
}

// Files of the temporary naming that this program did not make (a user's
// notes, a list the user chose to call so) are never removed by a run; and a
// list named like a temporary file is the list, not a temporary, for every
// later run in its folder.
TEST_F(OutputFileWin32, ARunRemovesNoFileItDidNotMake) {
    const std::string kNotes = "my notes";
    const std::wstring notes = folder_ + L"\\~qv12345678.tmp";
    const std::wstring chosen = folder_ + L"\\~qv00000001.tmp";
    ASSERT_TRUE(WriteBytes(notes, kNotes));
    ASSERT_TRUE(WriteBytes(chosen, kOldList));
    uint32_t error = 0;
    ASSERT_TRUE(WholeRun(Narrow(chosen), "chosen list\r\n", &error)) << error;
    ASSERT_TRUE(WholeRun(Narrow(folder_ + L"\\list.grx"), "other list\r\n", &error)) << error;
    ASSERT_TRUE(WholeRun(Narrow(chosen), "chosen again\r\n", &error)) << error;
    EXPECT_EQ((Names{"list.grx", "~qv00000001.tmp", "~qv12345678.tmp"}), Files(folder_));
    std::string bytes;
    EXPECT_TRUE(ReadBytes(notes, &bytes));
    EXPECT_EQ(kNotes, bytes);
    EXPECT_TRUE(ReadBytes(chosen, &bytes));
    EXPECT_EQ("chosen again\r\n", bytes);
}

// A file that a killed run left (the temporary naming and mark, held by no
// one) goes with the next run in its folder. Only where the file system keeps
// the mark: Wine's files keep no FILE_ATTRIBUTE_TEMPORARY, and there a run
// removes nothing at all.
TEST_F(OutputFileWin32, ALeftTemporaryFileWithTheMarkGoesWithTheNextRun) {
    const std::wstring left = folder_ + L"\\~qv0badf00d.tmp";
    ASSERT_TRUE(WriteBytes(left, "partial list", FILE_ATTRIBUTE_TEMPORARY));
    bool marked = (GetFileAttributesW(Long(left).c_str()) & FILE_ATTRIBUTE_TEMPORARY) != 0;
    uint32_t error = 0;
    ASSERT_TRUE(WholeRun(Narrow(folder_ + L"\\list.grx"), "list\r\n", &error)) << error;
    if (marked) {
        EXPECT_EQ(Names{"list.grx"}, Files(folder_)) << "the left temporary file stayed";
    } else {
        EXPECT_EQ((Names{"list.grx", "~qv0badf00d.tmp"}), Files(folder_));
    }
}

// Many runs at once into one folder, while another thread removes every file
// of the temporary naming it can, as the sweep of earlier versions did: no
// temporary file is ever closed while it still has its temporary name, so no
// run loses its file ("file not found") and every list is whole at the end.
TEST_F(OutputFileWin32, ConcurrentRunsNeverLoseTheirTemporaryFile) {
    const int kThreads = 6, kRuns = 50;
    std::atomic<bool> done{false};
    std::atomic<int> removed{0}, tries{0};
    std::thread sweeper([&] {
        const std::wstring pattern = Long(folder_ + L"\\~qv*.tmp");
        while (!done.load()) {
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW(pattern.c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do {
                tries++;
                if (DeleteFileW(Long(folder_ + L"\\" + found.cFileName).c_str()))
                    removed++;
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    });
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; t++) {
        writers.emplace_back([&, t] {
            std::string path = Narrow(folder_) + "\\list-" + std::to_string(t) + ".txt";
            for (int run = 0; run < kRuns && failures[t].empty(); run++) {
                std::string list(4096 + run, (char)('a' + t));
                uint32_t error = 0;
                if (!WholeRun(path, list, &error))
                    failures[t] = "run " + std::to_string(run) + ": error " + std::to_string(error);
            }
        });
    }
    for (std::thread& w : writers)
        w.join();
    done = true;
    sweeper.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ("", failures[t]) << "writer " << t;
    EXPECT_GT(tries.load(), 0) << "the sweeping thread never saw a temporary file";
    EXPECT_EQ(0, removed.load()) << "a live run's temporary file was removed";
    Names expected;
    for (int t = 0; t < kThreads; t++) {
        std::string name = "list-" + std::to_string(t) + ".txt";
        expected.push_back(name);
        std::string bytes;
        EXPECT_TRUE(ReadBytes(folder_ + L"\\" + Widen(name), &bytes));
        EXPECT_TRUE(bytes == std::string(4096 + kRuns - 1, (char)('a' + t)))
            << name << " is not the last run's list: " << bytes.size() << " bytes";
    }
    EXPECT_EQ(expected, Files(folder_));
}

// The system's text for an error, as UTF-8 from the wide call: without the
// line break the system ends it with, and cut to any buffer at the start of a
// character, never inside one.
TEST(SystemErrorText, FitsAnyBufferWithoutALineBreak) {
    char full[512];
    SystemErrorText(ERROR_FILE_NOT_FOUND, full, sizeof full);
    ASSERT_GT(strlen(full), 4u);
    EXPECT_TRUE(full[strlen(full) - 1] != '\n' && full[strlen(full) - 1] != '\r') << full;
    for (size_t size : {1u, 2u, 5u, 12u}) {
        char text[16];
        memset(text, 'x', sizeof text);
        SystemErrorText(ERROR_FILE_NOT_FOUND, text, size);
        size_t length = strnlen(text, sizeof text);
        EXPECT_LT(length, size);
        EXPECT_EQ(std::string(full, length), std::string(text, length)) << "size " << size;
        bool valid = true;
        Utf8ToUtf16(text, length, &valid);
        EXPECT_TRUE(valid) << "cut inside a character at size " << size;
    }
}

} // namespace
