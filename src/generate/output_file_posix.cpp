// Output file operations over POSIX (the native build, where the run is tested).
//
// Where the file system allows, a list is written to an unnamed file (Linux's
// O_TMPFILE) that gets a name only when it is complete: a process killed during
// the run leaves nothing behind. Since linkat cannot replace a file, the
// complete list is linked to a fresh temporary name and renamed over the chosen
// file. Elsewhere the list goes to a named temporary file from the start.
#include "generate/output_file.h"
#include "generate/output_file_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static unsigned s_tempCounter;
static bool s_anonymousAllowed = true;

void AllowAnonymousOutput(bool allowed) {
    s_anonymousAllowed = allowed;
}

// An unnamed file in the folder of path, or -1 where there is none to be had.
static int OpenAnonymous(const char* path) {
#ifdef O_TMPFILE
    // Naming it later goes through /proc/self/fd (linkat's AT_EMPTY_PATH needs a
    // privilege): without /proc the list could not be named at the end.
    if (!s_anonymousAllowed || access("/proc/self/fd", X_OK) != 0)
        return -1;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    // Fails where the file system has no unnamed files (EOPNOTSUPP, or EISDIR
    // from kernels that do not know the flag); the caller then names one.
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)path;
    return -1;
#endif
}

// Gives the unnamed file fd a fresh temporary name beside path.
static bool LinkAnonymous(int fd, const char* path, std::string* tempPath, uint32_t* error) {
    char source[64];
    snprintf(source, sizeof source, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned tag = (unsigned)getpid() * 1000u + s_tempCounter++;
        char temp[4096];
        if (!FormatTempPath(temp, sizeof temp, path, tag)) {
            *error = ENAMETOOLONG;
            return false;
        }
        if (linkat(AT_FDCWD, source, AT_FDCWD, temp, AT_SYMLINK_FOLLOW) == 0) {
            *tempPath = temp;
            return true;
        }
        if (errno != EEXIST) {
            *error = (uint32_t)errno;
            return false;
        }
    }
    *error = EEXIST;
    return false;
}

bool OpenOutput(const char* path, OutputFile* file, uint32_t* error) {
    file->handle = -1;
    file->direct = false;
    file->anonymous = false;
    file->removeOnClose = false;
    file->tempPath.clear();
    if (!path) {
        file->path.clear();
        file->handle = STDOUT_FILENO;
        file->direct = true;
        return true;
    }
    // A symbolic link stays one: the list replaces the file it points to.
    struct stat link;
    char resolved[PATH_MAX];
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && realpath(path, resolved))
        path = resolved;
    file->path = path;

    // A device (such as /dev/full) or fifo cannot be replaced: write to it directly.
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
            *error = (uint32_t)errno;
            return false;
        }
        file->handle = fd;
        file->direct = true;
        return true;
    }

    // The new list keeps the permissions of the one it replaces.
    mode_t mode = exists ? (st.st_mode & 07777) : 0;
    int anonymous = OpenAnonymous(path);
    if (anonymous >= 0) {
        file->handle = anonymous;
        file->anonymous = true;
        if (exists)
            fchmod(anonymous, mode);
        return true;
    }

    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned tag = (unsigned)getpid() * 1000u + s_tempCounter++;
        char temp[4096];
        if (!FormatTempPath(temp, sizeof temp, path, tag)) {
            *error = ENAMETOOLONG;
            return false;
        }
        int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (exists)
                fchmod(fd, mode);
            file->handle = fd;
            file->tempPath = temp;
            return true;
        }
        if (errno != EEXIST) {
            *error = (uint32_t)errno;
            return false;
        }
    }
    *error = EEXIST;
    return false;
}

bool WriteOutput(OutputFile* file, const void* data, size_t size, uint32_t* error) {
    const char* p = (const char*)data;
    while (size > 0) {
        ssize_t n = write((int)file->handle, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = (uint32_t)errno;
            return false;
        }
        p += n;
        size -= (size_t)n;
    }
    return true;
}

bool CloseOutput(OutputFile* file, bool commit, uint32_t* error) {
    bool ok = true;
    if (file->direct && file->path.empty()) {
        file->handle = -1;
        return true; // standard output stays open for the program
    }
    // An unnamed list is named while its descriptor is still open; closing it
    // without a name discards it.
    if (file->anonymous && commit && file->handle >= 0 &&
        !LinkAnonymous((int)file->handle, file->path.c_str(), &file->tempPath, error)) {
        close((int)file->handle);
        file->handle = -1;
        file->anonymous = false;
        return false;
    }
    file->anonymous = false;
    if (file->handle >= 0 && close((int)file->handle) != 0 && commit) {
        *error = (uint32_t)errno;
        ok = false;
    }
    file->handle = -1;
    if (file->direct)
        return ok;
    if (ok && commit && rename(file->tempPath.c_str(), file->path.c_str()) != 0) {
        *error = (uint32_t)errno;
        ok = false;
    }
    if ((!ok || !commit) && !file->tempPath.empty())
        unlink(file->tempPath.c_str());
    file->tempPath.clear();
    return ok;
}

void SystemErrorText(uint32_t error, char* text, size_t size) {
    snprintf(text, size, "%s", strerror((int)error));
}

uint32_t PathNotFoundError() {
    return ENOENT;
}

uint32_t BrokenPipeError() {
    return EPIPE;
}

bool OutputFreeSpace(const char* path, uint64_t* freeBytes) {
    if (!path)
        return false;
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return false; // a device or fifo: its volume's space says nothing
    // The list goes where a symbolic link points (OpenOutput follows it).
    char resolved[PATH_MAX];
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, resolved))
        path = resolved;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    struct statvfs vfs;
    if (statvfs(folder.c_str(), &vfs) != 0)
        return false;
    *freeBytes = (uint64_t)vfs.f_bavail * (uint64_t)vfs.f_frsize;
    return true;
}
