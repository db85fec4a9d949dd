// Benchmark of a generation run of the dialog's job: one million entries to a
// new file, compared with an equivalent mawk script writing the same bytes and
// with `cat` copying them; then the same run into a pipe whose reader is
// `cat >/dev/null`, beside `cat` sending the list into such a pipe.
// Prints figures; it is not a test and asserts nothing about speed.
#include <chrono>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ui/dialog_run.h"

#include "bench_util.h"

namespace {

const char* kUrl = "http://www.example.org/photos/&A/img&B.jpg"; // 42 characters
const char* kDestination = "C:\\dl\\photos\\&A_&B.jpg";          // 23 characters
const char* kAwk = "BEGIN { for (a = 0; a < 1000; a++) for (b = 0; b < 1000; b++) "
                   "printf \"URL: http://www.example.org/photos/%03d/img%03d.jpg\\r\\n"
                   "File: C:\\\\dl\\\\photos\\\\%03d_%03d.jpg\\r\\n\", a, b, a, b }";
const int kRounds = 9;

bool Generate(const std::string& path, const char* aEnd, const char* bEnd,
              const char* aStart = "000") {
    static Settings settings;
    snprintf(settings.URL, sizeof settings.URL, "%s", kUrl);
    snprintf(settings.DownloadDestination, sizeof settings.DownloadDestination, "%s", kDestination);
    snprintf(settings.Filename, sizeof settings.Filename, "%s", path.c_str());
    VariableSwitch sw[3] = {{true, aStart, aEnd}, {true, "000", bEnd}, {false, "", ""}};
    char result[RESULT_TEXT_SIZE];
    DialogOutcome outcome = RunGeneration(settings, sw, nullptr, result);
    if (outcome != DIALOG_CREATED)
        fprintf(stderr, "run failed: %s\n", result);
    return outcome == DIALOG_CREATED;
}

// Peak resident memory (KiB) of a child process that runs one generation of
// A from aStart to aEnd by B from 000 to 999 into /dev/null.
long PeakKiB(const char* aStart, const char* aEnd) {
    pid_t child = fork();
    if (child == 0)
        _exit(Generate("/dev/null", aEnd, "999", aStart) ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

// Starts program (with one argument, or none) with its input from in and its
// output to out; other, when not -1, is closed in the child.
pid_t Start(const char* program, const char* argument, int in, int out, int other) {
    pid_t child = fork();
    if (child == 0) {
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        if (other >= 0)
            close(other);
        execlp(program, program, argument, (char*)nullptr);
        _exit(127);
    }
    return child;
}

bool Exited(pid_t child) {
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds for a list written to a new file: the dialog's job to path, run
// here as the dialog runs it (list empty), or `cat list >path`, which pays
// for starting cat besides. Negative when the writer failed.
double IntoFile(const std::string& path, const std::string& list) {
    unlink(path.c_str());
    double t0 = Now();
    bool ok;
    if (list.empty()) {
        ok = Generate(path, "999", "999");
    } else {
        int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        pid_t writer = Start("cat", list.c_str(), STDIN_FILENO, out, -1);
        close(out);
        ok = Exited(writer);
    }
    return ok ? Now() - t0 : -1;
}

// Seconds from the start of a `cat >/dev/null` reading a new pipe until it has
// read all that the writer sent: the dialog's job through /dev/fd/N (list
// empty), or `cat list`. Negative when anything failed.
double IntoPipe(const std::string& list) {
    int ends[2], null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || pipe(ends) != 0)
        return -1;
    double t0 = Now();
    pid_t reader = Start("cat", nullptr, ends[0], null, ends[1]);
    close(ends[0]);
    bool ok;
    if (list.empty()) {
        ok = Generate("/dev/fd/" + std::to_string(ends[1]), "999", "999");
        close(ends[1]);
    } else {
        pid_t writer = Start("cat", list.c_str(), STDIN_FILENO, ends[1], -1);
        close(ends[1]);
        ok = Exited(writer);
    }
    ok = Exited(reader) && ok;
    double t = Now() - t0;
    close(null);
    return ok ? t : -1;
}

} // namespace

int main() {
    char folderTemplate[] = "/tmp/quorvel-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    std::string ours = std::string(folder) + "/ours.grx";
    std::string awk = std::string(folder) + "/awk.grx";
    std::string copy = std::string(folder) + "/copy.grx";

    // Ours and cat take turns within each round, so that both meet much the
    // same load on a busy machine.
    // The last column: starting and ending a cat that copies nothing.
    double best[5] = {1e30, 1e30, 1e30, 1e30, 1e30}; // ours and cat: new file, pipe
    for (int i = 0; i < kRounds; i++) {
        double t[5] = {IntoFile(ours, ""), IntoFile(copy, ours), IntoPipe(""), IntoPipe(ours),
                       IntoFile(copy + ".empty", "/dev/null")};
        for (int k = 0; k < 5; k++) {
            if (t[k] < 0) {
                fprintf(stderr, "a run failed\n");
                return 1;
            }
            best[k] = t[k] < best[k] ? t[k] : best[k];
        }
    }
    double ourBest = best[0], catBest = best[1], ourPipe = best[2], catPipe = best[3];
    std::string script = std::string(folder) + "/gen.awk";
    FILE* f = fopen(script.c_str(), "w");
    if (!f)
        return 1;
    fputs(kAwk, f);
    fclose(f);
    double awkBest = BestOf(5, "mawk -f " + script + " > " + awk);
    bool same = system(("cmp -s " + ours + " " + awk).c_str()) == 0;

    struct stat st;
    long long bytes = stat(ours.c_str(), &st) == 0 ? (long long)st.st_size : -1;

    printf("generation of 1,000,000 entries of the dialog's job (%lld bytes), best of %d runs\n",
           bytes, kRounds);
    printf("  %-36s %8.3f s\n", "quorvel RunGeneration, new file", ourBest);
    printf("  %-36s %8.3f s   quorvel is %.1fx faster (best of 5)\n", "mawk script, same bytes",
           awkBest, awkBest / ourBest);
    printf("  %-36s %8.3f s   quorvel takes %.2fx the copy\n", "cat copy of the list", catBest,
           ourBest / catBest);
    printf("  %-36s %8.3f s\n", "quorvel RunGeneration into a pipe", ourPipe);
    printf("  %-36s %8.3f s   quorvel takes %.2fx cat (target: 1.1x)\n",
           "cat of the list into a pipe", catPipe, ourPipe / catPipe);
    printf("  (quorvel runs in this process, as in the dialog; each cat figure includes\n"
           "  starting cat, %.3f s for a cat that copies nothing; the pipe's reader is\n"
           "  cat >/dev/null, started and waited for in both)\n",
           best[4]);
    printf("  same bytes as mawk: %s\n", same ? "yes" : "NO");
    struct Size {
        const char* entries;
        const char* aStart;
        const char* aEnd;
    } sizes[] = {{"10,000", "000", "009"},
                 {"100,000", "000", "099"},
                 {"1,000,000", "000", "999"},
                 {"10,000,000", "0000", "9999"}};
    printf("peak memory of a run (to /dev/null):\n");
    for (const Size& s : sizes)
        printf("  %12s entries %8ld KiB\n", s.entries, PeakKiB(s.aStart, s.aEnd));

    if (system(("rm -rf " + std::string(folder)).c_str()) != 0)
        return 1;
    return same ? 0 : 1;
}
