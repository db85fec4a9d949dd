// The POSIX output layer: a list replaces the chosen file only when complete,
// through an unnamed file where the file system has them (and a named temporary
// file where not), and nothing is left behind, not even by a killed process.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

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

TEST(OutputFileDevice, NoPathIsStandardOutputAndStaysOpen) {
    OutputFile file;
    uint32_t error = 0;
    ASSERT_TRUE(OpenOutput(nullptr, &file, &error));
    EXPECT_TRUE(file.direct);
    EXPECT_EQ(file.handle, (intptr_t)STDOUT_FILENO);
    EXPECT_TRUE(CloseOutput(&file, true, &error));
    EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
}

} // namespace
