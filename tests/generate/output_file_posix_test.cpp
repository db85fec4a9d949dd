// The POSIX output layer: a list replaces the chosen file only when complete,
// through an unnamed file where the file system has them (and a named temporary
// file where not), and nothing is left behind, not even by a killed process.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "generate/output_file.h"
#include "generate/output_file_posix.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Each test runs with unnamed files allowed (the usual case on Linux) and with
// them forbidden (the named temporary file of other systems).
class OutputFileTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/quorvel-output-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        target_ = folder_ / "list.txt";
        AllowAnonymousOutput(GetParam());
    }
    void TearDown() override {
        AllowAnonymousOutput(true);
        fs::remove_all(folder_);
    }
    fs::path folder_;
    fs::path target_;
};

TEST_P(OutputFileTest, CommitReplacesTheOldFileAndLeavesNothingElse) {
    WriteAll(target_, "old bytes\n");
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error)) << strerror((int)error);
    EXPECT_FALSE(file.direct);
    ASSERT_TRUE(WriteOutput(&file, "new ", 4, &error));
    ASSERT_TRUE(WriteOutput(&file, "list\n", 5, &error));
    EXPECT_EQ(ReadAll(target_), "old bytes\n"); // untouched until the commit
    ASSERT_TRUE(CloseOutput(&file, true, &error)) << strerror((int)error);
    EXPECT_EQ(ReadAll(target_), "new list\n");
    EXPECT_EQ(Names(folder_), std::set<std::string>{"list.txt"});
}

// Room reserved for a list (where the file system has it) is not its size:
// the list holds what was written, whether it is shorter than the room, or the
// room could not be had at all (more than any disk holds).
TEST_P(OutputFileTest, ReservedRoomLeavesTheListItsOwnSize) {
    struct Case {
        uint64_t room;
        bool reserved; // the room is taken where the file system can reserve
    } cases[] = {{1 << 20, true}, {1ull << 60, false}};
    for (const Case& c : cases) {
        OutputFile file;
        uint32_t error = 0;
        ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error)) << strerror((int)error);
        ReserveOutput(&file, c.room);
        struct stat st;
        ASSERT_EQ(fstat((int)file.handle, &st), 0);
        EXPECT_EQ(st.st_size, 0) << c.room;
        // Where a probe file can be reserved, the list's room is too.
        int probe = open(folder_.c_str(), O_TMPFILE | O_WRONLY, 0600);
        bool canReserve = probe >= 0 && fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
        if (probe >= 0)
            close(probe);
        if (canReserve && c.reserved) {
            EXPECT_GE((uint64_t)st.st_blocks * 512, c.room);
        }
        ASSERT_TRUE(WriteOutput(&file, "a short list\n", 13, &error));
        ASSERT_TRUE(CloseOutput(&file, true, &error)) << strerror((int)error);
        EXPECT_EQ(ReadAll(target_), "a short list\n") << c.room;
        EXPECT_EQ(Names(folder_), std::set<std::string>{"list.txt"});
    }
}

TEST_P(OutputFileTest, CommitCreatesAMissingFileWithTheUsualMode) {
    mode_t mask = umask(022);
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error));
    ASSERT_TRUE(WriteOutput(&file, "x", 1, &error));
    ASSERT_TRUE(CloseOutput(&file, true, &error));
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(ReadAll(target_), "x");
}

// Replacing keeps what the old list was: its permissions, and a symbolic link
// stays a link to the file that now holds the new list.
TEST_P(OutputFileTest, AReplacedListKeepsItsModeAndItsLink) {
    fs::create_directory(folder_ / "real");
    fs::path real = folder_ / "real" / "list.txt";
    WriteAll(real, "old bytes\n");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    fs::create_symlink(real, target_);
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error)) << strerror((int)error);
    ASSERT_TRUE(WriteOutput(&file, "new\n", 4, &error));
    ASSERT_TRUE(CloseOutput(&file, true, &error)) << strerror((int)error);
    EXPECT_TRUE(fs::is_symlink(target_));
    EXPECT_EQ(ReadAll(real), "new\n");
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Names(folder_ / "real"), std::set<std::string>{"list.txt"});
}

// The free space that counts is that of the volume the list goes to: where a
// symbolic link points, not where the link stands.
TEST_P(OutputFileTest, FreeSpaceIsThatOfTheLinksTarget) {
    char other[] = "/dev/shm/quorvel-output-XXXXXX";
    if (!fs::exists("/dev/shm") || !mkdtemp(other))
        GTEST_SKIP() << "no second volume (/dev/shm)";
    fs::path real = fs::path(other) / "list.txt";
    WriteAll(real, "old\n");
    fs::create_symlink(real, target_);
    struct statvfs here, there;
    ASSERT_EQ(statvfs(folder_.c_str(), &here), 0);
    ASSERT_EQ(statvfs(other, &there), 0);
    uint64_t hereFree = (uint64_t)here.f_bavail * here.f_frsize;
    uint64_t thereFree = (uint64_t)there.f_bavail * there.f_frsize;
    uint64_t measured = 0;
    ASSERT_TRUE(OutputFreeSpace(target_.c_str(), &measured));
    fs::remove_all(other);
    uint64_t apart = hereFree > thereFree ? hereFree - thereFree : thereFree - hereFree;
    if (apart < (1ull << 30))
        GTEST_SKIP() << "the two volumes have about the same free space";
    uint64_t off = measured > thereFree ? measured - thereFree : thereFree - measured;
    EXPECT_LT(off, 64ull << 20) << measured << " free measured, " << thereFree << " on the target";
}

TEST_P(OutputFileTest, AbortKeepsTheOldFileAndLeavesNothingElse) {
    WriteAll(target_, "old bytes\n");
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error));
    ASSERT_TRUE(WriteOutput(&file, "partial", 7, &error));
    EXPECT_TRUE(CloseOutput(&file, false, &error));
    EXPECT_EQ(ReadAll(target_), "old bytes\n");
    EXPECT_EQ(Names(folder_), std::set<std::string>{"list.txt"});
}

TEST_P(OutputFileTest, AnUnnamedListHasNoNameWhileItIsWritten) {
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error));
    if (GetParam() && !file.anonymous) {
        CloseOutput(&file, false, &error);
        GTEST_SKIP() << "the file system of /tmp has no unnamed files";
    }
    EXPECT_EQ(file.anonymous, GetParam());
    if (file.anonymous) {
        EXPECT_TRUE(file.tempPath.empty());
        EXPECT_TRUE(Names(folder_).empty());
    } else {
        EXPECT_EQ(Names(folder_), std::set<std::string>{fs::path(file.tempPath).filename()});
    }
    CloseOutput(&file, false, &error);
    EXPECT_TRUE(Names(folder_).empty());
}

// rename cannot put a file over a folder: when one took the chosen name during
// the run, the list's temporary name goes again and the folder stays.
TEST_P(OutputFileTest, AFailedMoveKeepsTheTargetAndRemovesTheTemporaryName) {
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error));
    ASSERT_TRUE(WriteOutput(&file, "list", 4, &error));
    fs::create_directory(target_);
    WriteAll(target_ / "inside", "kept");
    EXPECT_FALSE(CloseOutput(&file, true, &error));
    EXPECT_EQ(error, (uint32_t)EISDIR);
    EXPECT_EQ(Names(folder_), std::set<std::string>{"list.txt"});
    EXPECT_EQ(ReadAll(target_ / "inside"), "kept");
}

TEST_P(OutputFileTest, AMissingFolderIsAnErrorThatCreatesNothing) {
    fs::path missing = folder_ / "no such folder" / "list.txt";
    OutputFile file;
    uint32_t error = 0;
    EXPECT_FALSE(OpenOutput(missing.c_str(), &file, &error));
    EXPECT_EQ(error, (uint32_t)ENOENT);
    EXPECT_TRUE(Names(folder_).empty());
}

// SIGKILL gives the process no chance to clean up: only an unnamed file
// vanishes with it. A named one stays (as the test shows), which is why the
// unnamed file is used wherever there is one.
TEST_P(OutputFileTest, AKilledWriterLeavesTheOldFileAndNoUnnamedList) {
    WriteAll(target_, "old bytes\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputFile file;
        uint32_t error = 0;
        if (!OpenOutput(target_.c_str(), &file, &error))
            _exit(1);
        char block[4096];
        memset(block, 'x', sizeof block);
        WriteOutput(&file, block, sizeof block, &error);
        char anonymous = file.anonymous ? 'a' : 'n';
        if (write(ready[1], &anonymous, 1) != 1)
            _exit(1);
        for (int i = 0; i < 6000; i++) // at most a minute, if nobody kills it
            usleep(10000);
        _exit(2);
    }
    close(ready[1]);
    char kind = 0;
    ASSERT_EQ(read(ready[0], &kind, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAll(target_), "old bytes\n");
    std::set<std::string> names = Names(folder_);
    if (kind == 'a') {
        EXPECT_EQ(names, std::set<std::string>{"list.txt"});
    } else {
        EXPECT_FALSE(GetParam()) << "unnamed files were allowed but not used";
        EXPECT_EQ(names.size(), 2u); // the named temporary file stays behind
    }
}

// README, "What Quorvel guarantees", "the process is killed during a run": what
// a killed run left in a folder (a named temporary file, where the file system
// has no unnamed ones) goes with the next run into that folder, committed or not.
TEST_P(OutputFileTest, TheNextRunRemovesWhatAKilledWriterLeft) {
    WriteAll(target_, "old bytes\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AllowAnonymousOutput(false); // the case where something is left
        OutputFile file;
        uint32_t error = 0;
        if (!OpenOutput(target_.c_str(), &file, &error))
            _exit(1);
        WriteOutput(&file, "partial", 7, &error);
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(Names(folder_).size(), 2u);
    usleep(20000); // the leftover is older than the next run

    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error)) << strerror((int)error);
    ASSERT_TRUE(CloseOutput(&file, false, &error));
    EXPECT_EQ(Names(folder_), std::set<std::string>{"list.txt"});
    EXPECT_EQ(ReadAll(target_), "old bytes\n");
}

// The sweep takes only what a run made and a killed run left: the name alone,
// the mark alone, a link, a second name, a live run's file and the chosen file
// itself all stay, byte for byte.
TEST_P(OutputFileTest, TheSweepLeavesEverythingElse) {
    struct Kept {
        const char* name;
        mode_t mode;
    } kept[] = {
        {"~qv12345678.tmp", 0644},     // a user's notes under that name
        {"~qv12345679.tmp", 0600},     // the owner may read it: not ours
        {"~qv1234567.tmp", 0200},      // seven digits
        {"x~qv1234567a.tmp", 0200},    // more before
        {"~qv1234567b.tmp.bak", 0200}, // more after
        {"~qv1234567c.tmp", 04200},    // another mode bit
    };
    for (const Kept& k : kept) {
        WriteAll(folder_ / k.name, k.name);
        ASSERT_EQ(chmod((folder_ / k.name).c_str(), k.mode), 0) << k.name;
    }
    // Marked and named, but with a second name, or a link to such a file.
    WriteAll(folder_ / "~qv1234567d.tmp", "linked");
    ASSERT_EQ(chmod((folder_ / "~qv1234567d.tmp").c_str(), 0200), 0);
    ASSERT_EQ(link((folder_ / "~qv1234567d.tmp").c_str(), (folder_ / "second").c_str()), 0);
    fs::create_symlink("second", folder_ / "~qv1234567e.tmp");
    // Marked, named, unlinked, but locked: a run that is still writing.
    WriteAll(folder_ / "~qv1234567f.tmp", "live");
    ASSERT_EQ(chmod((folder_ / "~qv1234567f.tmp").c_str(), 0200), 0);
    int live = open((folder_ / "~qv1234567f.tmp").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    // The chosen file itself, marked, named and unlocked.
    fs::path chosen = folder_ / "~qv0badf00d.tmp";
    WriteAll(chosen, "chosen");
    ASSERT_EQ(chmod(chosen.c_str(), 0200), 0);
    std::set<std::string> before = Names(folder_);
    usleep(20000);

    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(chosen.c_str(), &file, &error)) << strerror((int)error);
    ASSERT_TRUE(WriteOutput(&file, "new", 3, &error));
    ASSERT_TRUE(CloseOutput(&file, false, &error));
    close(live);
    EXPECT_EQ(Names(folder_), before);
    for (const Kept& k : kept)
        EXPECT_EQ(ReadAll(folder_ / k.name), k.name);
    EXPECT_EQ(ReadAll(folder_ / "second"), "linked");
    EXPECT_EQ(ReadAll(folder_ / "~qv1234567f.tmp"), "live");
    EXPECT_EQ(ReadAll(chosen), "chosen");
}

// Two runs into one folder: the second run's sweep leaves the first run's
// temporary file, which then becomes its list.
TEST_P(OutputFileTest, ARunDoesNotSweepALiveRunsFile) {
    fs::path first = folder_ / "first.txt", second = folder_ / "second.txt";
    OutputFile a, b;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(first.c_str(), &a, &error));
    ASSERT_TRUE(WriteOutput(&a, "first", 5, &error));
    usleep(20000); // the first run's file is older than the second run
    ASSERT_TRUE(OpenOutput(second.c_str(), &b, &error));
    ASSERT_TRUE(WriteOutput(&b, "second", 6, &error));
    ASSERT_TRUE(CloseOutput(&b, true, &error)) << strerror((int)error);
    ASSERT_TRUE(CloseOutput(&a, true, &error)) << strerror((int)error);
    EXPECT_EQ(ReadAll(first), "first");
    EXPECT_EQ(ReadAll(second), "second");
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"first.txt", "second.txt"}));
}

// README, "What Quorvel guarantees", "a read-only list, or a folder as the
// target": a list its owner may not write is refused before anything is
// written, whoever runs the program (root too), and keeps its bytes and mode.
TEST_P(OutputFileTest, AReadOnlyListIsRefusedBeforeAnythingIsWritten) {
    for (mode_t mode : {0444, 0400, 0555, 0066, 0000}) {
        WriteAll(target_, "old bytes\n");
        ASSERT_EQ(chmod(target_.c_str(), mode), 0);
        OutputFile file;
        uint32_t error = 0;
        EXPECT_FALSE(OpenOutput(target_.c_str(), &file, &error)) << std::oct << mode;
        EXPECT_EQ(error, (uint32_t)EACCES) << std::oct << mode;
        EXPECT_EQ(ReadAll(target_), "old bytes\n");
        struct stat st;
        ASSERT_EQ(stat(target_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(Names(folder_), std::set<std::string>{"list.txt"});
        chmod(target_.c_str(), 0600);
        fs::remove(target_);
    }
}

// README, "What Quorvel guarantees", "a symbolic link as the list (Linux)": as a
// shell redirect does, a dangling link creates the file it names and stays a
// link; a loop is an error that writes nothing.
TEST_P(OutputFileTest, ADanglingLinkCreatesItsTargetAndStaysALink) {
    fs::create_directory(folder_ / "real");
    struct Case {
        const char* link;
        std::string target; // as the link holds it
        fs::path created;
    } cases[] = {
        {"relative", "real/a.txt", folder_ / "real" / "a.txt"},
        {"absolute", (folder_ / "real" / "b.txt").string(), folder_ / "real" / "b.txt"},
        {"chain", "relative2", folder_ / "real" / "c.txt"},
    };
    fs::create_symlink("real/c.txt", folder_ / "relative2");
    for (const Case& c : cases) {
        fs::create_symlink(c.target, folder_ / c.link);
        OutputFile file;
        uint32_t error = 0;
        ASSERT_TRUE(OpenOutput((folder_ / c.link).c_str(), &file, &error)) << c.link;
        ASSERT_TRUE(WriteOutput(&file, "new\n", 4, &error));
        ASSERT_TRUE(CloseOutput(&file, true, &error)) << c.link << ": " << strerror((int)error);
        EXPECT_TRUE(fs::is_symlink(folder_ / c.link)) << c.link;
        EXPECT_EQ(fs::read_symlink(folder_ / c.link), c.target);
        EXPECT_EQ(ReadAll(c.created), "new\n") << c.link;
    }
    EXPECT_EQ(Names(folder_ / "real"), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_P(OutputFileTest, ALinkLoopIsAnErrorThatWritesNothing) {
    fs::create_symlink("b", folder_ / "a");
    fs::create_symlink("a", folder_ / "b");
    fs::create_symlink("self", folder_ / "self");
    std::set<std::string> before = Names(folder_);
    for (const char* name : {"a", "self"}) {
        OutputFile file;
        uint32_t error = 0;
        EXPECT_FALSE(OpenOutput((folder_ / name).c_str(), &file, &error)) << name;
        EXPECT_EQ(error, (uint32_t)ELOOP) << name;
        uint64_t space = 0;
        EXPECT_FALSE(OutputFreeSpace((folder_ / name).c_str(), &space));
    }
    EXPECT_EQ(Names(folder_), before);
    EXPECT_TRUE(fs::is_symlink(folder_ / "a"));
    EXPECT_EQ(fs::read_symlink(folder_ / "self"), "self");
}

TEST_P(OutputFileTest, ALinkIntoAMissingFolderCreatesNothing) {
    fs::create_symlink("missing/list.txt", target_);
    OutputFile file;
    uint32_t error = 0;
    EXPECT_FALSE(OpenOutput(target_.c_str(), &file, &error));
    EXPECT_EQ(error, (uint32_t)ENOENT);
    EXPECT_EQ(Names(folder_), std::set<std::string>{"list.txt"});
    EXPECT_TRUE(fs::is_symlink(target_));
}

// README, "What Quorvel guarantees", "root replacing another user's list
// (Linux)": it stays that user's, as writing it in place would: owner, group
// and mode.
TEST_P(OutputFileTest, RootKeepsAnotherUsersListHis) {
    struct passwd* nobody = getpwnam("nobody");
    struct group* nogroup = getgrnam("nogroup");
    if (geteuid() != 0 || !nobody || !nogroup)
        GTEST_SKIP() << "needs root and the user nobody, group nogroup";
    WriteAll(target_, "old bytes\n");
    ASSERT_EQ(chown(target_.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    ASSERT_EQ(chmod(target_.c_str(), 0640), 0);
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(target_.c_str(), &file, &error)) << strerror((int)error);
    ASSERT_TRUE(WriteOutput(&file, "new\n", 4, &error));
    ASSERT_TRUE(CloseOutput(&file, true, &error)) << strerror((int)error);
    struct stat st;
    ASSERT_EQ(stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nogroup->gr_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadAll(target_), "new\n");
    EXPECT_EQ(Names(folder_), std::set<std::string>{"list.txt"});
}

INSTANTIATE_TEST_SUITE_P(Temporary, OutputFileTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Unnamed" : "Named";
                         });

// Devices and fifos cannot be replaced: they are written directly.
TEST(OutputFileDevice, DevNullIsWrittenDirectly) {
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput("/dev/null", &file, &error));
    EXPECT_TRUE(file.direct);
    EXPECT_FALSE(file.anonymous);
    EXPECT_TRUE(WriteOutput(&file, "x", 1, &error));
    EXPECT_TRUE(CloseOutput(&file, true, &error));
}

TEST(OutputFileDevice, AFullDeviceReportsItsError) {
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput("/dev/full", &file, &error));
    EXPECT_FALSE(WriteOutput(&file, "x", 1, &error));
    EXPECT_EQ(error, (uint32_t)ENOSPC);
    CloseOutput(&file, false, &error);
}

// README, "What Quorvel guarantees", "quorvel-cli -o /dev/stdout, ...".
// Standard output, through the names a shell knows for it and its kin: the
// list goes through the descriptor, after what the file behind it already
// holds and before what comes later; that file is never replaced.
class OutputFileDirect : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/quorvel-output-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        out_ = folder_ / "out.txt";
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
    fs::path out_;
};

TEST_F(OutputFileDirect, ADescriptorIsWrittenThroughNeverReplaced) {
    const int spare = 57;
    std::string pid = std::to_string(getpid());
    struct Case {
        std::string path;
        int fd; // the descriptor that holds out.txt during the run
    } cases[] = {
        {"", STDOUT_FILENO}, // -o -
        {"/dev/stdout", STDOUT_FILENO},
        {"/dev/stderr", STDERR_FILENO},
        {"/dev/fd/1", STDOUT_FILENO},
        {"/proc/self/fd/1", STDOUT_FILENO},
        {"/dev/fd/57", spare},
        {"/proc/self/fd/57", spare},
        {"/proc/" + pid + "/fd/57", spare},
        {"/proc/self/task/" + std::to_string(gettid()) + "/fd/57", spare},
        {(folder_ / "to-stdout").string(), STDOUT_FILENO}, // a link to /dev/stdout
        {(folder_ / "fds" / "57").string(), spare},        // through a link to /proc/self/fd
    };
    fs::create_symlink("/dev/stdout", folder_ / "to-stdout");
    fs::create_symlink("/proc/self/fd", folder_ / "fds");
    for (const Case& c : cases) {
        WriteAll(out_, "# header\n");
        struct stat before;
        ASSERT_EQ(stat(out_.c_str(), &before), 0);
        int fd = open(out_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); // as >>out.txt
        ASSERT_GE(fd, 0);
        int saved = dup(c.fd);
        ASSERT_EQ(dup2(fd, c.fd), c.fd);
        close(fd);
        OutputFile file;
        uint32_t error = 0;
        bool opened = OpenOutput(c.path.empty() ? nullptr : c.path.c_str(), &file, &error);
        bool wrote = opened && WriteOutput(&file, "list\n", 5, &error);
        bool closed = opened && CloseOutput(&file, true, &error);
        bool stillOpen = write(c.fd, "# footer\n", 9) == 9;
        dup2(saved, c.fd);
        close(saved);
        if (c.fd == spare)
            close(spare);
        EXPECT_TRUE(opened && wrote && closed) << c.path << ": " << strerror((int)error);
        EXPECT_TRUE(file.direct) << c.path;
        EXPECT_TRUE(stillOpen) << c.path;
        EXPECT_EQ(ReadAll(out_), "# header\nlist\n# footer\n") << c.path;
        struct stat after;
        ASSERT_EQ(stat(out_.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.path << ": replaced";
        EXPECT_EQ(Names(folder_), (std::set<std::string>{"fds", "out.txt", "to-stdout"})) << c.path;
    }
}

TEST_F(OutputFileDirect, AClosedOrReadOnlyDescriptorIsAnError) {
    WriteAll(out_, "kept\n");
    int reading = open(out_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    int closed = dup(reading);
    close(closed);
    for (int fd : {reading, closed}) {
        std::string path = "/dev/fd/" + std::to_string(fd);
        OutputFile file;
        uint32_t error = 0;
        EXPECT_FALSE(OpenOutput(path.c_str(), &file, &error)) << path;
        EXPECT_EQ(error, (uint32_t)EBADF) << path;
    }
    close(reading);
    EXPECT_EQ(ReadAll(out_), "kept\n");
    EXPECT_EQ(Names(folder_), std::set<std::string>{"out.txt"});
}

// The most a pipe may hold for an unprivileged process, or 0 when unknown.
int PipeMaxSize() {
    std::ifstream in("/proc/sys/fs/pipe-max-size");
    int size = 0;
    return in >> size ? size : 0;
}

// A pipe whose reader sleeps: the write waits until an interrupt ends it, at
// once, with EINTR; the pipe stays blocking for the others that share it. The
// pipe is widened to 1 MiB where the system allows it.
TEST_F(OutputFileDirect, AnInterruptEndsTheWaitForAPipesReader) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string path = "/dev/fd/" + std::to_string(ends[1]);
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(path.c_str(), &file, &error)) << strerror((int)error);
    if (PipeMaxSize() >= (1 << 20)) {
        EXPECT_GE(fcntl(ends[1], F_GETPIPE_SZ), 1 << 20);
    }
    bool wrote = true;
    std::thread run([&] {
        std::string block(8 << 20, 'x'); // far more than a pipe holds, widened or not
        wrote = WriteOutput(&file, block.data(), block.size(), &error);
    });
    usleep(200000);
    InterruptOutput();
    run.join(); // a hang here is the fault
    ResumeOutput();
    CloseOutput(&file, false, &error);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(error, (uint32_t)EINTR);
    EXPECT_EQ(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
    close(ends[0]);
    close(ends[1]);
}

// A fifo without a reader is waited for, as a shell redirect does, until an
// interrupt: then the open ends at once with EINTR.
TEST_F(OutputFileDirect, AnInterruptEndsTheWaitForAFifosReader) {
    ASSERT_EQ(mkfifo(out_.c_str(), 0600), 0);
    bool opened = true;
    uint32_t error = 0;
    std::thread run([&] {
        OutputFile file;
        opened = OpenOutput(out_.c_str(), &file, &error);
        if (opened)
            CloseOutput(&file, false, &error);
    });
    usleep(200000);
    InterruptOutput();
    run.join(); // a hang here is the fault
    ResumeOutput();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, (uint32_t)EINTR);
    EXPECT_EQ(Names(folder_), std::set<std::string>{"out.txt"});
}

TEST_F(OutputFileDirect, AnInterruptBeforeTheOpenCreatesNothing) {
    InterruptOutput();
    OutputFile file;
    uint32_t error = 0;
    bool opened = OpenOutput(out_.c_str(), &file, &error);
    ResumeOutput();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, (uint32_t)EINTR);
    EXPECT_TRUE(Names(folder_).empty());
}

} // namespace
