// Output file operations over POSIX (the native build, where the run is tested).
//
// Where the file system allows, a list is written to an unnamed file (Linux's
// O_TMPFILE) that gets a name only when it is complete: a process killed during
// the run leaves nothing behind. Since linkat cannot replace a file, the
// complete list is linked to a fresh temporary name and renamed over the chosen
// file. Elsewhere the list goes to a named temporary file from the start.
//
// Every temporary file is locked (flock) for as long as it exists and, once
// locked, carries TEMP_FILE_MODE until just before its rename. A run removes,
// in the folder it writes to, the files of the temporary naming with that
// mode, unchanged since before it began and locked by no one: what a killed
// run left, never a file the program did not make, never the chosen file.
#include "generate/output_file.h"
#include "generate/output_file_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static unsigned s_tempCounter;
static bool s_anonymousAllowed = true;

// Set by InterruptOutput; the wake pipe's read end becomes readable with it, so
// that a poll that has already begun returns too.
static volatile sig_atomic_t s_interrupted;
static volatile sig_atomic_t s_wakeWrite = -1;

void AllowAnonymousOutput(bool allowed) {
    s_anonymousAllowed = allowed;
}

static int MakeWakePipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    s_wakeWrite = fds[1];
    return fds[0];
}

// The read end of the wake pipe, made at the first call; -1 when there is none.
static int WakeFd() {
    static int fd = MakeWakePipe();
    return fd;
}

void InterruptOutput() {
    int saved = errno;
    s_interrupted = 1;
    int fd = s_wakeWrite;
    if (fd >= 0 && write(fd, "", 1) < 0) {
        // Full already: it is readable, which is all that counts.
    }
    errno = saved;
}

void ResumeOutput() {
    char drain[64];
    if (WakeFd() >= 0)
        while (read(WakeFd(), drain, sizeof drain) > 0) {
        }
    s_interrupted = 0;
}

// Sleeps until fd (unless -1) can take more bytes or timeoutMs have passed
// (-1: no limit); false with EINTR as soon as the run is interrupted.
static bool Wait(int fd, int timeoutMs, uint32_t* error) {
    struct pollfd p[2];
    p[0].fd = WakeFd();
    p[0].events = POLLIN;
    p[1].fd = fd;
    p[1].events = POLLOUT;
    if (p[0].fd < 0 && (timeoutMs < 0 || timeoutMs > 100))
        timeoutMs = 100; // no wake pipe: look at the flag now and then
    if (!s_interrupted && poll(p, 2, timeoutMs) < 0 && errno != EINTR) {
        *error = (uint32_t)errno;
        return false;
    }
    if (s_interrupted) {
        *error = EINTR;
        return false;
    }
    return true;
}

static std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The descriptor that path names (/dev/stdout, /dev/fd/3, /proc/self/fd/3 ...),
// or -1. Known by name, as a shell knows them: they name the writer's own
// descriptors, whatever file stands behind them.
static int DescriptorNamed(const std::string& path) {
    static const struct {
        const char* name;
        int fd;
    } kStreams[] = {{"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& s : kStreams)
        if (path == s.name)
            return s.fd;
    char own[32];
    snprintf(own, sizeof own, "/proc/%d/", (int)getpid());
    const char* const prefixes[] = {"/dev/", "/proc/self/", "/proc/thread-self/", own};
    for (const char* prefix : prefixes) {
        size_t n = strlen(prefix);
        if (path.compare(0, n, prefix) != 0)
            continue;
        std::string rest = path.substr(n);
        // A thread's own folder (/proc/PID/task/TID/fd) holds the same descriptors.
        size_t task = rest.compare(0, 5, "task/") == 0 ? rest.find('/', 5) : std::string::npos;
        if (prefix == own && task != std::string::npos && task > 5 &&
            rest.find_first_not_of("0123456789", 5) == task)
            rest = rest.substr(task + 1);
        if (rest.compare(0, 3, "fd/") != 0)
            continue;
        std::string digits = rest.substr(3);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return atoi(digits.c_str());
    }
    return -1;
}

// Follows path's symbolic links to where a shell redirect would write: *fd
// when that is one of the process's descriptors, else *target, the last link's
// target (which need not exist yet). False with ELOOP for a link loop.
static bool ResolveTarget(const char* path, std::string* target, int* fd, uint32_t* error) {
    std::string p = path;
    for (int hops = 0;; hops++) {
        *fd = DescriptorNamed(p);
        if (*fd >= 0)
            return true;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = p; // a missing file (or folder) is the open's to report
            return true;
        }
        // A link in a descriptor folder reached by another way (from /dev, or
        // through a link to /proc/self/fd) is that descriptor too.
        char folder[PATH_MAX];
        size_t slash = p.rfind('/');
        if (realpath(FolderOf(p).c_str(), folder)) {
            *fd = DescriptorNamed(folder +
                                  ("/" + p.substr(slash == std::string::npos ? 0 : slash + 1)));
            if (*fd >= 0)
                return true;
        }
        if (hops == 40) { // the system's own limit (SYMLOOP_MAX)
            *error = ELOOP;
            return false;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n < 0) {
            *error = (uint32_t)errno;
            return false;
        }
        link[n] = '\0';
        p = link[0] == '/' ? std::string(link) : FolderOf(p) + "/" + link;
    }
}

// Widens a pipe to 1 MiB, the size of the run's blocks (Linux; best effort,
// never narrowing): a block then goes in with one wait at most, and the
// reader takes it in fewer, larger pieces. A wider pipe changes nothing else
// for the processes that share it.
static void WidenPipe(int fd) {
#ifdef F_SETPIPE_SZ
    int size = fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && size < (1 << 20))
        fcntl(fd, F_SETPIPE_SZ, 1 << 20); // may pass the system's or the user's limit: kept as is
#else
    (void)fd;
#endif
}

// A new descriptor for the list to go through descriptor n. A pipe gets a
// description of its own (opened again through /proc), so that it can wait
// without blocking (and be interrupted) without changing the pipe for the
// other processes that share it; anything else is written through a copy.
static bool OpenDescriptor(int n, OutputFile* file, uint32_t* error) {
    int flags = fcntl(n, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        *error = EBADF;
        return false;
    }
    int fd = -1;
    struct stat st;
    bool isPipe = fstat(n, &st) == 0 && S_ISFIFO(st.st_mode);
    if (isPipe) {
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", n);
        fd = open(self, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        fd = fcntl(n, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        *error = (uint32_t)errno;
        return false;
    }
    if (isPipe)
        WidenPipe(fd);
    file->handle = fd;
    file->direct = true;
    return true;
}

// Opens a device, fifo or folder at path for writing it directly. A fifo with
// no reader yet is waited for, as a shell redirect does, but interruptibly.
static bool OpenDevice(const std::string& path, bool fifo, OutputFile* file, uint32_t* error) {
    int fd;
    for (;;) {
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | (fifo ? O_NONBLOCK : O_TRUNC));
        if (fd >= 0 || !fifo || errno != ENXIO)
            break;
        if (!Wait(-1, 50, error)) // ENXIO: no reader yet
            return false;
    }
    if (fd < 0) {
        *error = (uint32_t)errno;
        return false;
    }
    if (fifo)
        WidenPipe(fd);
    file->handle = fd;
    file->direct = true;
    return true;
}

static bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// True for what a killed run may have left: a regular file with one name,
// still carrying the temporary files' mode, unchanged since before start.
static bool LooksLeftBehind(const struct stat& st, const struct timespec& start) {
    return S_ISREG(st.st_mode) && (st.st_mode & 07777) == TEMP_FILE_MODE && st.st_nlink == 1 &&
           Before(st.st_ctim, start);
}

// Removes from the folder of target the temporary files of killed runs (see
// the top of this file). A live run holds the lock on its temporary file until
// after its rename, so taking the lock proves that its maker is gone.
static void SweepTemporaries(const std::string& target, const struct timespec& start) {
    DIR* dir = opendir(FolderOf(target).c_str());
    if (!dir)
        return;
    size_t slash = target.rfind('/');
    std::string chosen = slash == std::string::npos ? target : target.substr(slash + 1);
    int folder = dirfd(dir);
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        struct stat st, opened, now;
        if (!IsTempFileName(name) || chosen == name ||
            fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !LooksLeftBehind(st, start))
            continue;
        int fd = openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The same file still, unlocked, and still under that name: gone with its maker.
        if (fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
            LooksLeftBehind(opened, start) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            unlinkat(folder, name, 0);
        close(fd);
    }
    closedir(dir);
}

// Marks a new temporary file, made with no permissions at all: first its lock,
// held for as long as the file exists, then its mode. A file that carries the
// mode is thus always locked while its run lives; where the file system has no
// locks it gets no mark, and no sweep ever takes it.
static void MarkTemporary(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        fchmod(fd, TEMP_FILE_MODE);
}

// An unnamed file in the folder of path, or -1 where there is none to be had.
static int OpenAnonymous(const std::string& path) {
#ifdef O_TMPFILE
    // Naming it later goes through /proc/self/fd (linkat's AT_EMPTY_PATH needs a
    // privilege): without /proc the list could not be named at the end.
    if (!s_anonymousAllowed || access("/proc/self/fd", X_OK) != 0)
        return -1;
    // Fails where the file system has no unnamed files (EOPNOTSUPP, or EISDIR
    // from kernels that do not know the flag); the caller then names one.
    return open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0);
#else
    (void)path;
    return -1;
#endif
}

// Opens a new temporary file beside path (from source, an unnamed file's
// /proc link, when not null): its name in *tempPath, its descriptor in *fd.
static bool NameTemporary(const char* source, const std::string& path, std::string* tempPath,
                          int* fd, uint32_t* error) {
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned tag = (unsigned)getpid() * 1000u + s_tempCounter++;
        char temp[4096];
        if (!FormatTempPath(temp, sizeof temp, path.c_str(), tag)) {
            *error = ENAMETOOLONG;
            return false;
        }
        bool made = source ? linkat(AT_FDCWD, source, AT_FDCWD, temp, AT_SYMLINK_FOLLOW) == 0
                           : (*fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0)) >= 0;
        if (made) {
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
    file->path.clear();
    WakeFd(); // made now, so that an interrupt during the run finds it
    if (s_interrupted) {
        *error = EINTR;
        return false;
    }
    if (!path)
        return OpenDescriptor(STDOUT_FILENO, file, error);
    struct timespec start;
    clock_gettime(CLOCK_REALTIME, &start);

    std::string target;
    int descriptor = -1;
    if (!ResolveTarget(path, &target, &descriptor, error))
        return false;
    if (descriptor >= 0) {
        file->path = path;
        return OpenDescriptor(descriptor, file, error);
    }
    file->path = target;

    // A device (such as /dev/full), fifo or folder cannot be replaced: it is
    // opened directly (a folder then fails, as it should).
    struct stat st;
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return OpenDevice(target, S_ISFIFO(st.st_mode), file, error);
    // As on Windows, and as a shell redirect would: a list that its owner may
    // not write is not replaced, even by root.
    if (exists && (st.st_mode & S_IWUSR) == 0) {
        *error = EACCES;
        return false;
    }

    SweepTemporaries(target, start);
    int anonymous = OpenAnonymous(target);
    if (anonymous >= 0) {
        MarkTemporary(anonymous);
        file->handle = anonymous;
        file->anonymous = true;
        return true;
    }
    int fd = -1;
    if (!NameTemporary(nullptr, target, &file->tempPath, &fd, error))
        return false;
    MarkTemporary(fd);
    file->handle = fd;
    return true;
}

void ReserveOutput(OutputFile* file, uint64_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
    // Linux's own fallocate, never posix_fallocate, which would write zeros
    // where the file system cannot reserve. On ext4 a list then goes in about
    // a quarter faster, without a reservation per page as it is written, and a
    // rename over an old list has nothing left to allocate. KEEP_SIZE: the
    // file's size stays what has been written.
    if (!file->direct && file->handle >= 0 && size > 0 && size <= (uint64_t)INT64_MAX)
        fallocate((int)file->handle, FALLOC_FL_KEEP_SIZE, 0, (off_t)size);
#else
    (void)file;
    (void)size;
#endif
}

bool WriteOutput(OutputFile* file, const void* data, size_t size, uint32_t* error) {
    const char* p = (const char*)data;
    int fd = (int)file->handle;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            int e = errno;
            if (e != EAGAIN && e != EWOULDBLOCK && e != EINTR) {
                *error = (uint32_t)e;
                return false;
            }
            // A full pipe is waited for; an interrupt ends the wait.
            if (!Wait(fd, -1, error))
                return false;
            continue;
        }
        p += n;
        size -= (size_t)n;
    }
    return true;
}

// The umask, read without changing it (other threads may be creating files).
static mode_t CurrentUmask() {
    FILE* status = fopen("/proc/self/status", "re");
    if (status) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && fgets(line, sizeof line, status))
            found = sscanf(line, "Umask: %o", &mask) == 1;
        fclose(status);
        if (found)
            return (mode_t)mask;
    }
    mode_t mask = umask(022); // no /proc: the one way left to read it
    umask(mask);
    return mask;
}

// Gives the complete list what the file it replaces had: permissions, and the
// owner and group where the process may set them (root may; another user may
// at least keep a group he belongs to). A new file gets what a new file gets.
static void TakeOverAttributes(int fd, const std::string& path) {
    struct stat old, own;
    if (stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        fchmod(fd, 0666 & ~CurrentUmask());
        return;
    }
    if (fstat(fd, &own) == 0 && (own.st_uid != old.st_uid || own.st_gid != old.st_gid)) {
        bool kept = fchown(fd, old.st_uid, old.st_gid) == 0;
        if (!kept && own.st_gid != old.st_gid)
            kept = fchown(fd, (uid_t)-1, old.st_gid) == 0;
        (void)kept; // where neither is allowed the list becomes the runner's, as with mv
    }
    fchmod(fd, old.st_mode & 07777); // after fchown, which may clear set-id bits
}

bool CloseOutput(OutputFile* file, bool commit, uint32_t* error) {
    int fd = (int)file->handle;
    file->handle = -1;
    if (fd < 0) {
        *error = EBADF;
        return !commit;
    }
    if (file->direct) { // standard output and devices: the descriptor is the run's own
        if (close(fd) != 0 && commit && errno != EINTR) {
            *error = (uint32_t)errno;
            return false;
        }
        return true;
    }
    bool ok = true;
    if (commit) {
        // The temporary file keeps its name, lock and mark until the rename, so
        // that no sweep can take it: hold is a second descriptor of it, which
        // keeps the lock while closing the first reports any write error.
        int hold = dup(fd);
        if (hold < 0) {
            *error = (uint32_t)errno;
            ok = false;
        } else {
            if (close(fd) != 0) {
                *error = (uint32_t)errno;
                ok = false;
            }
            fd = hold;
        }
        if (ok && file->anonymous) {
            char source[64];
            snprintf(source, sizeof source, "/proc/self/fd/%d", fd);
            ok = NameTemporary(source, file->path, &file->tempPath, nullptr, error);
        }
        if (ok) {
            TakeOverAttributes(fd, file->path);
            if (rename(file->tempPath.c_str(), file->path.c_str()) != 0) {
                *error = (uint32_t)errno;
                ok = false;
            }
        }
    }
    if ((!ok || !commit) && !file->tempPath.empty())
        unlink(file->tempPath.c_str()); // before the close: never unlocked under its name
    close(fd);
    file->anonymous = false;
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
    // The list goes where OpenOutput sends it: through a descriptor, or to the
    // file at the end of the links.
    std::string target;
    int descriptor = -1;
    uint32_t error = 0;
    if (!ResolveTarget(path, &target, &descriptor, &error) || descriptor >= 0)
        return false;
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false; // a device or fifo: its volume's space says nothing
    struct statvfs vfs;
    if (statvfs(FolderOf(target).c_str(), &vfs) != 0)
        return false;
    *freeBytes = (uint64_t)vfs.f_bavail * (uint64_t)vfs.f_frsize;
    return true;
}
