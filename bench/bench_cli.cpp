// Benchmark of quorvel-cli: one million entries of an aria2 list to a file and
// to a pipe, beside `cat` copying the same bytes and a mawk script printing
// them; then the peak memory of runs from ten thousand to ten million entries.
// Prints figures; it is not a test and asserts nothing about speed or memory.
#include <chrono>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef QUORVEL_CLI_PATH
#error "QUORVEL_CLI_PATH must name the quorvel-cli program to measure"
#endif

#include "bench_util.h"

namespace {

const char* kUrl = "http://www.example.org/photos/&A/img&B.jpg";
const char* kDestination = "/srv/dl/photos/&A/&B.jpg";
const char* kAwk = "BEGIN { for (a = 0; a < 1000; a++) for (b = 0; b < 1000; b++) "
                   "printf \"http://www.example.org/photos/%03d/img%03d.jpg\\n"
                   " dir=/srv/dl/photos/%03d\\n out=%03d.jpg\\n\", a, b, a, b }";
const int kRounds = 15;
const int kAwkRounds = 3;

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Peak resident memory (KiB) of one run writing the list to /dev/null.
long PeakKiB(const char* aRange, const char* bRange) {
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(QUORVEL_CLI_PATH, "quorvel-cli", "-q", "-f", "aria2", "-A", aRange, "-B", bRange,
              "-o", "/dev/null", kUrl, kDestination, (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "quorvel-cli failed for -A %s -B %s\n", aRange, bRange);
        exit(1);
    }
    return usage.ru_maxrss;
}

long long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

} // namespace

int main() {
    char folderTemplate[] = "/tmp/quorvel-bench-cli-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    std::string dir(folder);
    std::string ours = dir + "/ours.aria2", awk = dir + "/awk.aria2", copy = dir + "/copy.aria2";
    std::string script = dir + "/gen.awk";
    if (FILE* f = fopen(script.c_str(), "w")) {
        fputs(kAwk, f);
        fclose(f);
    } else {
        return 1;
    }
    std::string cli = std::string(QUORVEL_CLI_PATH) + " -q -f aria2 -A 000:999 -B 000:999 " +
                      Quoted(kUrl) + " " + Quoted(kDestination);

    // A new file each time, an existing file replaced, and a pipe. Before each
    // timed run, and not timed, the file to be new is removed and the disk is
    // brought up to date (sync), so that no run waits for an earlier one's
    // write-back: removing a file that is being written back waits for it.
    // Replacing differs: cat truncates the file and writes it again,
    // quorvel-cli renames a complete list over it (on ext4 a rename over a
    // file also starts writing the new one back to disk, within the rename).
    // Ours and cat take turns within each round, so that both meet much the
    // same load on a busy machine; mawk, ten times slower, runs fewer rounds.
    double ourNew = 1e30, ourReplace = 1e30, ourPipe = 1e30;
    double catNew = 1e30, catReplace = 1e30, catPipe = 1e30;
    double awkNew = 1e30, awkReplace = 1e30, awkPipe = 1e30;
    for (int i = 0; i < kRounds; i++) {
        struct Turn {
            double* best;
            std::string prepare, command;
        } turns[] = {
            {&ourNew, "rm -f " + ours, cli + " -o " + ours},
            {&catNew, "rm -f " + copy, "cat " + ours + " >" + copy},
            {&ourReplace, "", cli + " -o " + ours},
            {&catReplace, "", "cat " + ours + " >" + copy},
            {&ourPipe, "", cli + " | cat >/dev/null"},
            {&catPipe, "", "cat " + ours + " | cat >/dev/null"},
            {&awkNew, "rm -f " + awk, "mawk -f " + script + " >" + awk},
            {&awkReplace, "", "mawk -f " + script + " >" + awk},
            {&awkPipe, "", "mawk -f " + script + " | cat >/dev/null"},
        };
        for (const Turn& t : turns) {
            if (t.best == &awkNew && i >= kAwkRounds)
                break;
            if (system((t.prepare.empty() ? "sync" : t.prepare + " && sync").c_str()) != 0)
                return 1;
            double seconds = BestOf(1, t.command);
            if (seconds < *t.best)
                *t.best = seconds;
        }
    }
    bool same = system(("cmp -s " + ours + " " + awk).c_str()) == 0;

    printf("quorvel-cli: 1,000,000 entries of an aria2 list (%lld bytes), best of %d runs\n",
           FileSize(ours), kRounds);
    printf("  %-30s %10s %10s %10s\n", "", "new file", "replacing", "pipe");
    printf("  %-30s %9.3fs %9.3fs %9.3fs\n", "quorvel-cli", ourNew, ourReplace, ourPipe);
    printf("  %-30s %9.3fs %9.3fs %9.3fs\n", "cat of the same bytes", catNew, catReplace, catPipe);
    printf("  %-30s %9.3fs %9.3fs %9.3fs\n", "mawk printing the same bytes", awkNew, awkReplace,
           awkPipe);
    printf("  quorvel-cli / cat: %.2fx new file, %.2fx replacing, %.2fx pipe (target: 1.1x)\n",
           ourNew / catNew, ourReplace / catReplace, ourPipe / catPipe);
    printf("  mawk / quorvel-cli: %.1fx new file, %.1fx pipe (mawk: best of %d runs)\n",
           awkNew / ourNew, awkPipe / ourPipe, kAwkRounds);
    printf("  same bytes as mawk: %s\n", same ? "yes" : "NO");

    struct Size {
        const char* entries;
        const char* a;
        const char* b;
    } sizes[] = {{"10,000", "00:09", "000:999"},
                 {"100,000", "00:99", "000:999"},
                 {"1,000,000", "000:999", "000:999"},
                 {"10,000,000", "0000:9999", "000:999"}};
    printf("peak memory of a run (to /dev/null):\n");
    for (const Size& s : sizes)
        printf("  %12s entries %8ld KiB\n", s.entries, PeakKiB(s.a, s.b));

    if (system(("rm -rf " + dir).c_str()) != 0)
        return 1;
    return same ? 0 : 1;
}
