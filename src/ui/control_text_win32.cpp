// The wide calls of the dialog's texts, converting at this one edge.
#include "ui/control_text_win32.h"

#include <commdlg.h>

#include <vector>

#include "text/wide_win32.h"
#include "ui/app_win32.h"

std::string ControlText(HWND control) {
    std::string text;
    ControlTextWithin(control, (size_t)-1, &text);
    return text;
}

bool ControlTextWithin(HWND control, size_t maxUnits, std::string* text) {
    int length = GetWindowTextLengthW(control);
    if (length < 0 || (size_t)length > maxUnits)
        return false;
    // One unit to spare tells a text that grew since the length was asked.
    std::vector<wchar_t> buffer((size_t)length + 2, L'\0');
    int got = GetWindowTextW(control, buffer.data(), (int)buffer.size());
    if (got < 0 || (size_t)got > maxUnits)
        return false;
    *text = Narrow(buffer.data(), (size_t)got);
    return true;
}

bool SetControlText(HWND control, const char* text) {
    return SetWindowTextW(control, Widen(text).c_str()) != FALSE;
}

bool SetItemText(HWND dialog, int id, const char* text) {
    return SetControlText(GetDlgItem(dialog, id), text);
}

std::string LoadText(UINT id) {
    // With a zero size LoadStringW points at the resource's own text, which
    // is not terminated: its length is the result.
    const wchar_t* text = nullptr;
    int length = LoadStringW(g_instance, id, (LPWSTR)&text, 0);
    return length > 0 && text ? Narrow(text, (size_t)length) : std::string();
}

int ShowMessage(HWND owner, const char* text, const char* caption, UINT type) {
    return MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), type);
}

namespace {

// The extension of a pattern, "txt" of "*.txt"; empty for "*.*" and "*".
std::wstring PatternExtension(const char* patterns) {
    std::wstring first = Widen(patterns);
    size_t end = first.find(L';');
    if (end != std::wstring::npos)
        first.resize(end);
    size_t dot = first.rfind(L'.');
    if (dot == std::wstring::npos || first.compare(dot + 1, std::wstring::npos, L"*") == 0)
        return std::wstring();
    return first.substr(dot + 1);
}

} // namespace

bool ChooseSaveFile(HWND owner, const char* title, const SaveFileType* types, int typeCount,
                    int* type, std::string* path) {
    // "name\0patterns\0" for each type, and one more '\0' at the end.
    std::wstring filter;
    for (int i = 0; i < typeCount; i++) {
        filter += Widen(types[i].name);
        filter += L'\0';
        filter += Widen(types[i].patterns);
        filter += L'\0';
    }
    filter += L'\0';
    int chosen = *type >= 0 && *type < typeCount ? *type : 0;
    std::wstring defaultExtension = PatternExtension(types[chosen].patterns);
    std::wstring wideTitle = Widen(title);
    // Room for more than the field holds: a longer choice is the caller's to refuse.
    std::vector<wchar_t> file(4096, L'\0');
    std::wstring offered = Widen(*path);
    if (offered.size() < file.size())
        offered.copy(file.data(), offered.size());

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = (DWORD)chosen + 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = (DWORD)file.size();
    ofn.lpstrTitle = wideTitle.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    // The system appends the chosen type's extension to a name typed without one.
    ofn.lpstrDefExt = defaultExtension.c_str();
    if (!GetSaveFileNameW(&ofn))
        return false;
    file.back() = L'\0';
    if (ofn.nFilterIndex >= 1 && (int)ofn.nFilterIndex <= typeCount)
        *type = (int)ofn.nFilterIndex - 1;
    *path = Narrow(file.data());
    return true;
}
