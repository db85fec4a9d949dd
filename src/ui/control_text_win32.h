// The dialog's one meeting place with Win32 text: UTF-8 inside the program,
// UTF-16 at the wide (...W) calls here. Controls, strings of the resources,
// message boxes and the save dialog all pass through these routines.
#ifndef QUORVEL_CONTROL_TEXT_WIN32_H
#define QUORVEL_CONTROL_TEXT_WIN32_H

#include <windows.h>

#include <stddef.h>
#include <string>

// A control's whole text.
std::string ControlText(HWND control);
// A control's text when it holds at most maxUnits UTF-16 units (what the edit
// control counts as characters); false, text untouched, when it holds more.
bool ControlTextWithin(HWND control, size_t maxUnits, std::string* text);
bool SetControlText(HWND control, const char* text);
bool SetItemText(HWND dialog, int id, const char* text);

// A string of the string table; empty when it is missing.
std::string LoadText(UINT id);

// MessageBoxW with the texts in UTF-8; the button pressed.
int ShowMessage(HWND owner, const char* text, const char* caption, UINT type);

// A type the save dialog offers: what it says and its file patterns
// ("*.aria2;*.txt"); the first pattern's extension is the default one.
struct SaveFileType {
    const char* name;
    const char* patterns;
};

// The save dialog (GetSaveFileNameW) asking before replacing a file. path
// is offered first and *type (an index into types) preselected; on OK both
// are the user's choice. False when it was cancelled or failed.
bool ChooseSaveFile(HWND owner, const char* title, const SaveFileType* types, int typeCount,
                    int* type, std::string* path);

#endif
