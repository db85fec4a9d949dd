// Test fixture for the end-to-end tests: one quorvel.exe per test (or one at a
// time), ended in teardown whatever happened.
#ifndef QUORVEL_E2E_FIXTURE_WIN32_H
#define QUORVEL_E2E_FIXTURE_WIN32_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "e2e/driver_win32.h"
#include "resources/resource.h"

namespace e2e {

// The ways a user closes a dialog.
enum class CloseWay { ExitButton, EscapeKey, CloseBox };

inline const char* Name(CloseWay way) {
    switch (way) {
    case CloseWay::ExitButton:
        return "Exit button";
    case CloseWay::EscapeKey:
        return "Escape key";
    case CloseWay::CloseBox:
        return "close box";
    }
    return "?";
}

class ProgramTest : public ::testing::Test {
  protected:
    void TearDown() override {
        RemoveHold(&hold_);
        Release();
        EndLocker(&locker_);
        EndProgram(&program_);
        EndChildProcesses();
    }

    // Starts quorvel.exe with the tail; fails the test if no dialog comes up.
    void Start(const std::string& tail = "") {
        EndProgram(&program_);
        std::string error;
        ASSERT_TRUE(StartProgram(tail, &program_, &error)) << error;
    }

    // Closes the main dialog the given way and waits for the process to end.
    void Close(CloseWay way = CloseWay::ExitButton) {
        ASSERT_TRUE(RequestClose(way)) << Name(way);
        ASSERT_TRUE(WaitForExit(program_)) << "still running after the " << Name(way);
    }

    bool RequestClose(CloseWay way) {
        switch (way) {
        case CloseWay::ExitButton:
            return PostClick(program_.dialog, IDC_EXIT);
        case CloseWay::EscapeKey:
            return PressKeyIn(program_.dialog, IDC_URL, VK_ESCAPE);
        case CloseWay::CloseBox:
            return PostMessageA(program_.dialog, WM_SYSCOMMAND, SC_CLOSE, 0) != 0;
        }
        return false;
    }

    // Through the "List file..." button: types path (any script) into the
    // save dialog, chooses the list type of index type (0 GRX, 1 aria2, 2 curl,
    // 3 URL list; -1 leaves it) in "Save as type" and confirms, or cancels the
    // dialog when path is empty. An existing file is confirmed in the question
    // whether to replace it when replace is set.
    void ChooseOutputFile(const std::string& path, bool replace = false, int type = -1) {
        std::string before = Text(Item(program_, IDC_OUTPUT_FILE));
        ASSERT_TRUE(PostClick(program_.dialog, IDC_BROWSE));
        HWND save = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            save = FindProcessWindow(program_.process.dwProcessId, "#32770", "List file");
            return save != nullptr;
        })) << "no save dialog \"List file\"";
        if (path.empty()) {
            ASSERT_TRUE(PostClick(save, IDCANCEL));
        } else {
            if (type >= 0) {
                // "Save as type" (cmb1): the selection and the notice a user's choice sends.
                const int kCmb1 = 0x470;
                HWND types = GetDlgItem(save, kCmb1);
                ASSERT_TRUE(types) << "no list of types in the save dialog";
                DWORD_PTR r = 0;
                ASSERT_TRUE(SendMessageTimeoutW(types, CB_SETCURSEL, type, 0, SMTO_BLOCK,
                                                kSendTimeoutMs, &r));
                ASSERT_EQ((DWORD_PTR)type, r) << "no type " << type;
                for (WORD notice : {CBN_SELCHANGE, CBN_SELENDOK})
                    ASSERT_TRUE(SendMessageTimeoutW(save, WM_COMMAND, MAKEWPARAM(kCmb1, notice),
                                                    (LPARAM)types, SMTO_BLOCK, kSendTimeoutMs, &r));
            }
            HWND name = FileNameBox(save);
            ASSERT_TRUE(name) << "no file name box in the save dialog: " << DescribeChildren(save);
            ASSERT_TRUE(SetText(name, path));
            ASSERT_TRUE(PostClick(save, IDOK));
            if (replace) {
                ASSERT_NO_FATAL_FAILURE(AnswerReplaceQuestion(save));
            }
        }
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(save); })) << "the save dialog stays open";
        // Once the save dialog is gone, a message to the dialog is served only
        // after the button's command has been handled.
        std::string expected = path.empty() ? before : path;
        EXPECT_TRUE(WaitUntil([&] { return Text(Item(program_, IDC_OUTPUT_FILE)) == expected; }))
            << "output file field: " << Text(Item(program_, IDC_OUTPUT_FILE));
    }

    // The question whether to replace an existing file: a message box of the
    // program, owned by the save dialog; answered Yes.
    void AnswerReplaceQuestion(HWND save) {
        HWND question = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            question = nullptr;
            for (HWND w = GetWindow(save, GW_HWNDFIRST); w && !question;
                 w = GetWindow(w, GW_HWNDNEXT))
                if (w != save && GetWindow(w, GW_OWNER) == save && IsWindowVisible(w))
                    question = w;
            return question != nullptr;
        })) << "no question whether to replace the file";
        ASSERT_TRUE(PostClick(question, IDYES));
    }

    // The save dialog's file name box: edt1, or the edit inside the combo box
    // cmb13 (in Wine a ComboBoxEx32 holding a ComboBox holding the Edit).
    static HWND FileNameBox(HWND save) {
        const int kEdt1 = 0x480, kCmb13 = 0x47c;
        HWND box = GetDlgItem(save, kEdt1);
        if (box && IsWindowVisible(box))
            return box;
        HWND combo = GetDlgItem(save, kCmb13);
        return combo ? FindDescendant(combo, "Edit") : nullptr;
    }

    // The template's rectangle: where and how large a dialog without settings opens.
    void TemplateRect(RECT* r) {
        DeleteSettingsKey();
        ASSERT_NO_FATAL_FAILURE(Start("-rd"));
        *r = WindowRect(program_.dialog);
        EndProgram(&program_);
    }

    // Lets a thread held with HoldNewThread go on.
    void Release() {
        if (held_) {
            ResumeThread(held_);
            CloseHandle(held_);
            held_ = nullptr;
        }
    }

    Program program_;
    HANDLE held_ = nullptr;
    Hold hold_;                       // a hook holding the dialog's thread
    PROCESS_INFORMATION locker_ = {}; // a program holding files open
};

// A run of 10^8 short entries (3.7 GB): it takes many seconds, so it is still
// going when the test acts on it, and it fits the free space of a test machine
// (a list larger than the volume's free space is refused before it starts).
inline Form EndlessRun(const std::string& output) {
    Form form;
    form.url = "u/&A/&B/&C";
    form.destination = "d\\&A&B&C";
    form.output = output;
    const char* starts[] = {"000", "000", "00"};
    const char* ends[] = {"999", "999", "99"};
    for (int v = 0; v < 3; v++) {
        form.use[v] = true;
        form.start[v] = starts[v];
        form.end[v] = ends[v];
    }
    return form;
}

// A run of a million short entries: long enough for its worker to be caught
// and held (HoldNewThread) before it is done.
inline Form MillionEntryRun(const std::string& output) {
    return FormOfA("img&A.jpg", "C:\\dl\\&A.jpg", output, "0000000", "0999999");
}

inline std::string MillionEntryList() {
    std::string list;
    char entry[64];
    for (int a = 0; a <= 999999; a++) {
        int n =
            snprintf(entry, sizeof entry, "URL: img%07d.jpg\r\nFile: C:\\dl\\%07d.jpg\r\n", a, a);
        list.append(entry, n);
    }
    return list;
}

} // namespace e2e

#endif
