// qvpause.dll: hook procedures that the end-to-end driver installs on the
// program's dialog thread to hold it at one message, so that a test can act
// while the program is in the middle of a step (a slow hide of the dialog, the
// worker's reading of the fields). While held, the thread still answers
// messages sent to it from other threads, as a thread waiting in a system call
// that pumps them would. Every hold ends after a bounded time.
#include <windows.h>

#include <stdio.h>

#include "resources/resource.h"

namespace {

const DWORD kHoldLimitMs = 30000;

// Tells the driver "held" and waits for its "go" (events named after this
// process), serving sent messages meanwhile.
void Hold() {
    char name[64];
    snprintf(name, sizeof name, "quorvel-e2e-held-%lu", (unsigned long)GetCurrentProcessId());
    HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    snprintf(name, sizeof name, "quorvel-e2e-go-%lu", (unsigned long)GetCurrentProcessId());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (held && go) {
        SetEvent(held);
        DWORD started = GetTickCount();
        for (;;) {
            DWORD spent = GetTickCount() - started;
            if (spent >= kHoldLimitMs)
                break;
            DWORD r =
                MsgWaitForMultipleObjects(1, &go, FALSE, kHoldLimitMs - spent, QS_SENDMESSAGE);
            if (r != WAIT_OBJECT_0 + 1)
                break; // "go", or the time is up
            MSG msg;
            PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    if (held)
        CloseHandle(held);
    if (go)
        CloseHandle(go);
}

bool IsMainDialog(HWND window) {
    char text[32];
    return GetParent(window) == NULL && GetWindowTextA(window, text, sizeof text) > 0 &&
           lstrcmpA(text, "Quorvel") == 0;
}

} // namespace

// Holds the thread when the main dialog is about to be hidden.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    HoldAtHide(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && m->message == WM_SHOWWINDOW && m->wParam == FALSE &&
        IsMainDialog(m->hwnd))
        Hold();
    return CallNextHookEx(NULL, code, wParam, lParam);
}

// Holds the thread when another thread (the worker) asks for the URL field's
// text, which it reads after the output path.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    HoldAtUrlRead(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && m->message == WM_GETTEXT && GetDlgCtrlID(m->hwnd) == IDC_URL &&
        InSendMessage())
        Hold();
    return CallNextHookEx(NULL, code, wParam, lParam);
}
