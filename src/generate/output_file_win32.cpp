// Output file operations over the Win32 file API.
#include "generate/output_file.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

static LONG s_tempCounter;

typedef BOOL(WINAPI* SetFileInformationFn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// Marks an open file (opened with DELETE access) for removal at its last
// close, or clears the mark. False where the system cannot: Windows before
// Vista has no such call, and some file systems refuse it.
static bool MarkForRemoval(HANDLE file, bool remove) {
    static const SetFileInformationFn set =
        reinterpret_cast<SetFileInformationFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
    if (!set)
        return false;
    FILE_DISPOSITION_INFO info;
    info.DeleteFile = remove ? TRUE : FALSE;
    return set(file, FileDispositionInfo, &info, sizeof info) != 0;
}

// Length of the folder part of path, separator included (0: the current folder).
static size_t FolderLength(const char* path) {
    size_t end = 0;
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/' || (path[i] == ':' && i == 1))
            end = i + 1;
    return end;
}

// Removes the temporary files of this program's naming in the folder of path
// that no process holds open: what a run that could not remove its own (a
// killed one, where the removal mark was not possible) left behind. A file
// another run is writing is held open without delete sharing, so it stays.
static void RemoveStaleTemporaries(const char* path) {
    size_t folder = FolderLength(path);
    char pattern[MAX_PATH + 16];
    int n = snprintf(pattern, sizeof pattern, "%.*s~qv*.tmp", (int)folder, path);
    if (n < 0 || (size_t)n >= sizeof pattern)
        return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTempFileName(found.cFileName))
            continue;
        char stale[MAX_PATH + 16];
        n = snprintf(stale, sizeof stale, "%.*s%s", (int)folder, path, found.cFileName);
        if (n > 0 && (size_t)n < sizeof stale)
            DeleteFileA(stale); // fails, and the file stays, while a process holds it open
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Whether the list at path can be replaced, asked before anything is written.
// A read-only list and a folder are refused with the system's "access denied";
// a list another program holds open without delete sharing with the error of
// the attempt to open it as a replacing move would.
static bool CanReplace(const char* path, uint32_t* error) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true; // a new file; a missing folder shows when the temporary file is made
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
        *error = ERROR_ACCESS_DENIED;
        return false;
    }
    HANDLE h = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
        return true;
    }
    file->path = path;

    // A device cannot be replaced: the list is written to it directly, and
    // its own errors are the system's.
    if (IsWindowsDeviceName(path)) {
        HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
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
    char full[MAX_PATH + 1];
    DWORD length = GetFullPathNameA(path, sizeof full, full, NULL);
    if (length == 0) {
        *error = GetLastError();
        return false;
    }
    if (length >= sizeof full) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    path = full;
    file->path = full;

    if (!CanReplace(path, error))
        return false;
    RemoveStaleTemporaries(path);

    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned tag = (unsigned)GetCurrentProcessId() * 1000u +
                       (unsigned)InterlockedIncrement(&s_tempCounter);
        char temp[MAX_PATH + 32];
        if (!FormatTempPath(temp, sizeof temp, path, tag)) {
            *error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        // Others may read the list while it is written, but not write or remove it.
        HANDLE h = CreateFileA(temp, GENERIC_WRITE | DELETE, FILE_SHARE_READ, NULL, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, NULL);
        if (h != INVALID_HANDLE_VALUE) {
            file->handle = (intptr_t)h;
            file->tempPath = temp;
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
    const char* p = (const char*)data;
    while (size > 0) {
        DWORD chunk = size > 0x40000000u ? 0x40000000u : (DWORD)size;
        DWORD written = 0;
        if (!WriteFile((HANDLE)file->handle, p, chunk, &written, NULL)) {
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

bool CloseOutput(OutputFile* file, bool commit, uint32_t* error) {
    bool ok = true;
    if (file->direct && file->path.empty()) {
        file->handle = (intptr_t)INVALID_HANDLE_VALUE;
        return true; // standard output stays open for the program
    }
    HANDLE h = (HANDLE)file->handle;
    file->handle = (intptr_t)INVALID_HANDLE_VALUE;
    if (file->direct) {
        if (h != INVALID_HANDLE_VALUE && !CloseHandle(h) && commit) {
            *error = GetLastError();
            ok = false;
        }
        return ok;
    }
    // The removal mark goes only when the list is complete and about to move.
    if (commit && file->removeOnClose && !MarkForRemoval(h, false)) {
        *error = GetLastError();
        ok = false;
    }
    // Every handle must be closed before the move: a file still open elsewhere
    // cannot be replaced.
    if (h != INVALID_HANDLE_VALUE && !CloseHandle(h) && commit && ok) {
        *error = GetLastError();
        ok = false;
    }
    if (ok && commit &&
        !MoveFileExA(file->tempPath.c_str(), file->path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *error = GetLastError();
        ok = false;
    }
    if (!ok || !commit)
        DeleteFileA(file->tempPath.c_str()); // gone already when it was marked
    file->tempPath.clear();
    file->removeOnClose = false;
    return ok;
}

void SystemErrorText(uint32_t error, char* text, size_t size) {
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                             error, LANG_USER_DEFAULT, text, (DWORD)size, NULL);
    if (n == 0) {
        snprintf(text, size, "Error %lu", (unsigned long)error);
        return;
    }
    // The system's texts end with a line break, which a status bar cannot show.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        text[--n] = '\0';
}

uint32_t PathNotFoundError() {
    return ERROR_PATH_NOT_FOUND;
}

uint32_t BrokenPipeError() {
    return ERROR_NO_DATA; // "The pipe is being closed."
}

bool OutputFreeSpace(const char* path, uint64_t* freeBytes) {
    if (!path || IsWindowsDeviceName(path))
        return false;
    // The folder of path: up to its last separator, or the current folder.
    char folder[MAX_PATH + 1];
    size_t end = FolderLength(path);
    if (end >= sizeof folder)
        return false;
    memcpy(folder, path, end);
    folder[end] = '\0';
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(end ? folder : NULL, &available, NULL, NULL))
        return false;
    *freeBytes = available.QuadPart;
    return true;
}
