// Output file operations over the Win32 file API. Paths arrive as UTF-8 and
// reach the system through the wide (...W) calls only. A list's full path
// carries the \\?\ prefix, so that no name is bound by MAX_PATH: the temporary
// name beside a list of 256 characters may be longer than the list's own.
//
// The temporary file's life, so that a crash leaves nothing and no other run
// can take it away from a live one:
//  - it is made with FILE_ATTRIBUTE_TEMPORARY (the mark that, with the exact
//    "~qv" + eight hex digits + ".tmp" name, only a temporary of this program
//    carries) and marked for removal at its last close;
//  - it is held open, without delete sharing, until it has the list's name:
//    the removal mark and the attribute are cleared, then the file is renamed
//    through its own handle, then closed.
// A later run removes files of that name and that mark which no process holds
// open (what a run left that the system could not remove), never the chosen
// file and never a file without the mark.
#include "generate/output_file.h"

#include <windows.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "text/utf.h"
#include "text/wide_win32.h"

static LONG s_tempCounter;

typedef BOOL(WINAPI* SetFileInformationFn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// SetFileInformationByHandle, or null before Vista.
static SetFileInformationFn SetInformation() {
    static const SetFileInformationFn set =
        reinterpret_cast<SetFileInformationFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetFileInformationByHandle")));
    return set;
}

// Marks an open file (opened with DELETE access) for removal at its last
// close, or clears the mark. False where the system cannot: Windows before
// Vista has no such call, and some file systems refuse it.
static bool MarkForRemoval(HANDLE file, bool remove) {
    SetFileInformationFn set = SetInformation();
    if (!set)
        return false;
    FILE_DISPOSITION_INFO info;
    info.DeleteFile = remove ? TRUE : FALSE;
    return set(file, FileDispositionInfo, &info, sizeof info) != 0;
}

// Clears the temporary attribute of the open file at path (its times stay).
static bool ClearTemporaryMark(HANDLE file, const std::wstring& path) {
    SetFileInformationFn set = SetInformation();
    FILE_BASIC_INFO info;
    memset(&info, 0, sizeof info); // zero times: unchanged
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (set && set(file, FileBasicInfo, &info, sizeof info))
        return true;
    return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

// Renames the open file to target, replacing what is there. False with the
// system's error; ERROR_CALL_NOT_IMPLEMENTED where the call does not exist.
static bool RenameOpenFile(HANDLE file, const std::wstring& target, DWORD* error) {
    SetFileInformationFn set = SetInformation();
    if (!set) {
        *error = ERROR_CALL_NOT_IMPLEMENTED;
        return false;
    }
    // The name follows the structure, terminated: some paths of the system
    // read the length, others the terminator.
    size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + (target.size() + 1) * sizeof(wchar_t);
    FILE_RENAME_INFO* info = (FILE_RENAME_INFO*)calloc(1, bytes);
    if (!info) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = NULL;
    info->FileNameLength = (DWORD)(target.size() * sizeof(wchar_t));
    memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    bool ok = set(file, FileRenameInfo, info, (DWORD)bytes) != 0;
    *error = ok ? 0 : GetLastError();
    free(info);
    return ok;
}

// Errors that say the file system or the system cannot rename through a
// handle at all, rather than that this rename failed.
static bool RenameUnsupported(DWORD error) {
    return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_INVALID_PARAMETER ||
           error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// The full path of path, with the \\?\ prefix (\\?\UNC\ for a share); empty
// with the system's error when it has none.
static std::wstring FullPath(const std::wstring& path, DWORD* error) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, NULL, NULL);
    std::wstring full;
    while (size > 0) {
        full.resize(size);
        DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], NULL);
        if (length < size) {
            full.resize(length);
            break;
        }
        size = length; // the current folder changed between the two calls
    }
    if (size == 0 || full.empty()) {
        *error = GetLastError() ? GetLastError() : ERROR_INVALID_NAME;
        return std::wstring();
    }
    if (full.compare(0, 4, L"\\\\?\\") == 0)
        return full;
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Length of the folder part of a full path, its last separator included.
static size_t FolderLength(const std::wstring& full) {
    size_t last = full.find_last_of(L'\\');
    return last == std::wstring::npos ? 0 : last + 1;
}

static bool SameName(const wchar_t* a, const std::wstring& b) {
    return a[0] != L'\0' && lstrcmpiW(a, b.c_str()) == 0;
}

// Removes what runs left in folder that the system could not remove: files
// with the temporary name and the temporary mark that no process holds open
// (a live run holds its file without delete sharing until it has been renamed,
// so removal fails for it). chosen, the list's own name, is never touched.
static void RemoveStaleTemporaries(const std::wstring& folder, const std::wstring& chosen) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"~qv*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const DWORD attributes = found.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !(attributes & FILE_ATTRIBUTE_TEMPORARY))
            continue;
        // The pattern also matches short names: the long one must be ours.
        if (!IsTempFileName(Narrow(found.cFileName).c_str()))
            continue;
        if (SameName(found.cFileName, chosen) || SameName(found.cAlternateFileName, chosen))
            continue;
        DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Whether the list at path can be replaced, asked before anything is written.
// A read-only list and a folder are refused with the system's "access denied";
// a list another program holds open without delete sharing with the error of
// the attempt to open it as a replacing move would.
static bool CanReplace(const std::wstring& path, uint32_t* error) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true; // a new file; a missing folder shows when the temporary file is made
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
        *error = ERROR_ACCESS_DENIED;
        return false;
    }
    HANDLE h =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    DWORD e = GetLastError();
    if (e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION) {
        *error = e;
        return false;
    }
    return true;
}

// --- Standard output on a console -----------------------------------------

// A console shows UTF-16 text; bytes written to it are read in its code page.
// Standard output is one per process: the bytes of a character cut at the
// end of one write wait here for the next.
static std::string s_consolePending;

static bool IsConsoleHandle(HANDLE h) {
    DWORD mode;
    return GetConsoleMode(h, &mode) != 0;
}

// The length of text up to the end of its last whole UTF-8 sequence.
static size_t WholeUtf8Length(const std::string& text) {
    size_t n = text.size();
    for (size_t back = 1; back <= 3 && back <= n; back++) {
        unsigned char c = (unsigned char)text[n - back];
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    return n;
}

// The text as the console must show it: UTF-8, or where the bytes are not
// UTF-8, a GRX list in the ANSI code page.
static std::wstring ConsoleWide(const std::string& text) {
    bool valid = true;
    std::u16string utf16 = Utf8ToUtf16(text.data(), text.size(), &valid);
    if (valid || text.size() > 0x7fffffffu)
        return std::wstring((const wchar_t*)utf16.data(), utf16.size());
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), NULL, 0);
    std::wstring wide(length > 0 ? (size_t)length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &wide[0], length);
    return wide;
}

static bool WriteConsoleText(HANDLE console, const std::string& text, uint32_t* error) {
    std::wstring wide = ConsoleWide(text);
    size_t done = 0;
    while (done < wide.size()) {
        // Older consoles take no more than about 64 KB at once.
        DWORD chunk = (DWORD)(wide.size() - done < 8192 ? wide.size() - done : 8192);
        if (chunk == 8192 && IS_HIGH_SURROGATE(wide[done + chunk - 1]))
            chunk--; // a pair stays whole
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, chunk, &written, NULL)) {
            *error = GetLastError();
            return false;
        }
        if (written == 0) {
            *error = ERROR_WRITE_FAULT;
            return false;
        }
        done += written;
    }
    return true;
}

// --- The output file ------------------------------------------------------

bool OpenOutput(const char* path, OutputFile* file, uint32_t* error) {
    file->handle = (intptr_t)INVALID_HANDLE_VALUE;
    file->direct = false;
    file->anonymous = false;
    file->removeOnClose = false;
    file->tempPath.clear();
    if (!path) {
        file->path.clear();
        file->handle = (intptr_t)GetStdHandle(STD_OUTPUT_HANDLE);
        file->direct = true;
        s_consolePending.clear();
        return true;
    }
    file->path = path;

    // A device cannot be replaced: the list is written to it directly, and
    // its own errors are the system's.
    if (IsWindowsDeviceName(path)) {
        HANDLE h =
            CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE) {
            *error = GetLastError();
            return false;
        }
        file->handle = (intptr_t)h;
        file->direct = true;
        return true;
    }

    // The list's place is fixed at the start: a relative name would follow the
    // current folder, which a save dialog opened during the run can move.
    DWORD fullError = 0;
    std::wstring full = FullPath(Widen(path), &fullError);
    if (full.empty()) {
        *error = fullError;
        return false;
    }
    size_t folderLength = FolderLength(full);
    std::wstring folder = full.substr(0, folderLength);
    file->path = Narrow(full);

    if (!CanReplace(full, error))
        return false;
    RemoveStaleTemporaries(folder, full.substr(folderLength));

    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned tag = (unsigned)GetCurrentProcessId() * 1000u +
                       (unsigned)InterlockedIncrement(&s_tempCounter);
        char name[32];
        snprintf(name, sizeof name, "~qv%08x.tmp", tag);
        std::wstring temp = folder + Widen(name);
        // Others may read the list while it is written, but not write or remove it.
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, NULL,
                               CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, NULL);
        if (h != INVALID_HANDLE_VALUE) {
            file->handle = (intptr_t)h;
            file->tempPath = Narrow(temp);
            // Whatever ends the process before the commit, the system removes the file.
            file->removeOnClose = MarkForRemoval(h, true);
            return true;
        }
        DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) {
            *error = e;
            return false;
        }
    }
    *error = ERROR_FILE_EXISTS;
    return false;
}

bool WriteOutput(OutputFile* file, const void* data, size_t size, uint32_t* error) {
    HANDLE h = (HANDLE)file->handle;
    if (file->direct && file->path.empty() && IsConsoleHandle(h)) {
        std::string text = s_consolePending;
        text.append((const char*)data, size);
        size_t whole = WholeUtf8Length(text);
        s_consolePending.assign(text, whole, std::string::npos);
        text.resize(whole);
        return WriteConsoleText(h, text, error);
    }
    const char* p = (const char*)data;
    while (size > 0) {
        DWORD chunk = size > 0x40000000u ? 0x40000000u : (DWORD)size;
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, NULL)) {
            *error = GetLastError();
            return false;
        }
        if (written == 0) {
            *error = ERROR_WRITE_FAULT;
            return false;
        }
        p += written;
        size -= written;
    }
    return true;
}

// Gives the complete temporary file the list's name. The file stays open
// until it has that name, so that no other run ever sees a closed file with a
// temporary name that is not stale. Closes the handle in every case.
static bool CommitTemporary(OutputFile* file, HANDLE h, uint32_t* error) {
    std::wstring temp = Widen(file->tempPath), target = Widen(file->path);
    bool ok = ClearTemporaryMark(h, temp);
    if (!ok)
        *error = GetLastError();
    if (ok && file->removeOnClose && !MarkForRemoval(h, false)) {
        *error = GetLastError();
        ok = false;
    }
    if (ok) {
        DWORD e = 0;
        if (RenameOpenFile(h, target, &e)) {
            if (!CloseHandle(h)) {
                *error = GetLastError(); // the list is in place all the same
                return false;
            }
            return true;
        }
        if (!RenameUnsupported(e)) {
            *error = e;
            ok = false;
        }
    }
    if (!ok) {
        // Marked again, the file goes with the handle; else by name below.
        bool marked = file->removeOnClose && MarkForRemoval(h, true);
        CloseHandle(h);
        if (!marked)
            DeleteFileW(temp.c_str());
        return false;
    }
    // No rename through a handle here (Windows XP, some network file
    // systems): the file, no longer marked, is closed and moved by name.
    if (!CloseHandle(h)) {
        *error = GetLastError();
        DeleteFileW(temp.c_str());
        return false;
    }
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *error = GetLastError();
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

bool CloseOutput(OutputFile* file, bool commit, uint32_t* error) {
    HANDLE h = (HANDLE)file->handle;
    file->handle = (intptr_t)INVALID_HANDLE_VALUE;
    if (file->direct && file->path.empty()) {
        // A character cut by the end of the list shows as U+FFFD.
        if (!s_consolePending.empty() && IsConsoleHandle(h)) {
            uint32_t ignored;
            WriteConsoleText(h, s_consolePending, &ignored);
        }
        s_consolePending.clear();
        return true; // standard output stays open for the program
    }
    if (file->direct) {
        if (h != INVALID_HANDLE_VALUE && !CloseHandle(h) && commit) {
            *error = GetLastError();
            return false;
        }
        return true;
    }
    bool ok = true;
    if (h != INVALID_HANDLE_VALUE) {
        if (commit) {
            ok = CommitTemporary(file, h, error);
        } else {
            CloseHandle(h);
            if (!file->removeOnClose)
                DeleteFileW(Widen(file->tempPath).c_str()); // else gone with the handle
        }
    }
    file->tempPath.clear();
    file->removeOnClose = false;
    return ok;
}

void SystemErrorText(uint32_t error, char* text, size_t size) {
    if (size == 0)
        return;
    wchar_t wide[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                             error, LANG_USER_DEFAULT, wide, sizeof wide / sizeof wide[0], NULL);
    // The system's texts end with a line break, which a status bar cannot show.
    while (n > 0 && (wide[n - 1] == L'\r' || wide[n - 1] == L'\n' || wide[n - 1] == L' '))
        n--;
    if (n == 0) {
        snprintf(text, size, "Error %lu", (unsigned long)error);
        return;
    }
    CopyUtf8(Narrow(wide, n), text, size);
}

uint32_t PathNotFoundError() {
    return ERROR_PATH_NOT_FOUND;
}

uint32_t BrokenPipeError() {
    return ERROR_NO_DATA; // "The pipe is being closed."
}

void ReserveOutput(OutputFile*, uint64_t) {
    // NTFS allocates as the file grows; reserving ahead (SetFileValidData)
    // needs a privilege the program does not ask for.
}

bool OutputFreeSpace(const char* path, uint64_t* freeBytes) {
    if (!path || IsWindowsDeviceName(path))
        return false;
    DWORD error = 0;
    std::wstring full = FullPath(Widen(path), &error);
    if (full.empty())
        return false;
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(full.substr(0, FolderLength(full)).c_str(), &available, NULL, NULL))
        return false;
    *freeBytes = available.QuadPart;
    return true;
}
