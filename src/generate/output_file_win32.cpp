// Output file operations over the Win32 file API.
#include "generate/output_file.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

static LONG s_tempCounter;

bool OpenOutput(const char* path, OutputFile* file, uint32_t* error) {
    file->handle = (intptr_t)INVALID_HANDLE_VALUE;
    file->direct = false;
    file->anonymous = false;
    file->tempPath.clear();
    if (!path) {
        file->path.clear();
        file->handle = (intptr_t)GetStdHandle(STD_OUTPUT_HANDLE);
        file->direct = true;
        return true;
    }
    file->path = path;

    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned tag = (unsigned)GetCurrentProcessId() * 1000u +
                       (unsigned)InterlockedIncrement(&s_tempCounter);
        char temp[MAX_PATH + 32];
        if (!FormatTempPath(temp, sizeof temp, path, tag)) {
            *error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        // Others may read the list while it is written, but not write it.
        HANDLE h = CreateFileA(temp, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, NULL);
        if (h != INVALID_HANDLE_VALUE) {
            file->handle = (intptr_t)h;
            file->tempPath = temp;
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
    // Every handle must be closed before the move: a file still open elsewhere
    // cannot be replaced.
    if ((HANDLE)file->handle != INVALID_HANDLE_VALUE && !CloseHandle((HANDLE)file->handle) &&
        commit) {
        *error = GetLastError();
        ok = false;
    }
    file->handle = (intptr_t)INVALID_HANDLE_VALUE;
    if (ok && commit &&
        !MoveFileExA(file->tempPath.c_str(), file->path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *error = GetLastError();
        ok = false;
    }
    if (!ok || !commit)
        DeleteFileA(file->tempPath.c_str());
    file->tempPath.clear();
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
    size_t end = 0;
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/' || (path[i] == ':' && i == 1))
            end = i + 1;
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
