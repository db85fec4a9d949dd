// Benchmark of the progress counter a run publishes for the dialog's status
// bar: the same ten-million-entry run of the dialog's job with the counter
// (and a reader polling it four times a second, as the dialog's timer does)
// and without it. Prints figures; it is not a test and asserts nothing.
#include <atomic>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "ui/dialog_run.h"

namespace {

const int kRounds = 15;
const uint64_t kEntries = 10000000;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The processor time of the calling thread: what the run itself costs, apart
// from the time it waits for a processor on a busy machine.
double ThreadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Times {
    double wall, cpu;
};

// One run of A 0000-9999 by B 000-999; the times it took, or a negative wall
// time when it failed.
Times Run(const char* path, bool publish, uint64_t* polls) {
    static Settings settings;
    snprintf(settings.URL, sizeof settings.URL, "%s", "http://h/&A/&B");
    snprintf(settings.DownloadDestination, sizeof settings.DownloadDestination, "%s", "d\\&A&B");
    snprintf(settings.Filename, sizeof settings.Filename, "%s", path);
    VariableSwitch sw[JOB_VARIABLES] = {
        {true, "0000", "9999"}, {true, "000", "999"}, {false, "", ""}};
    RunProgress progress;
    std::atomic<bool> done{false};
    std::thread reader;
    if (publish)
        reader = std::thread([&] {
            while (!done.load()) {
                progress.entries.load(std::memory_order_relaxed);
                (*polls)++;
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
    RunControl control = {nullptr, publish ? &progress : nullptr};
    RunResult result;
    char text[RESULT_TEXT_SIZE];
    double t0 = Now(), c0 = ThreadCpu();
    DialogOutcome outcome = RunDialogJob(settings, sw, &control, text, &result);
    Times t = {Now() - t0, ThreadCpu() - c0};
    done = true;
    if (reader.joinable())
        reader.join();
    if (outcome != DIALOG_CREATED || result.entries != kEntries) {
        fprintf(stderr, "run failed: %s\n", text);
        return Times{-1, -1};
    }
    if (publish && progress.entries.load() != kEntries) {
        fprintf(stderr, "the counter ended at %llu\n", (unsigned long long)progress.entries.load());
        return Times{-1, -1};
    }
    return t;
}

// Best of kRounds each, the two kinds of run taking turns so that a change in
// the machine's load falls on both.
bool Compare(const char* what, const char* path) {
    Times best[2] = {{1e30, 1e30}, {1e30, 1e30}};
    uint64_t polls = 0; // touched by the reader, so its loads are not idle
    for (int i = 0; i < kRounds; i++) {
        for (int turn = 0; turn < 2; turn++) {
            int kind = i % 2 == 0 ? turn : 1 - turn; // 1: with the counter
            Times t = Run(path, kind == 1, &polls);
            if (t.wall < 0)
                return false;
            if (t.wall < best[kind].wall)
                best[kind].wall = t.wall;
            if (t.cpu < best[kind].cpu)
                best[kind].cpu = t.cpu;
        }
    }
    double cpu = 100.0 * (best[1].cpu - best[0].cpu) / best[0].cpu;
    double wall = 100.0 * (best[1].wall - best[0].wall) / best[0].wall;
    printf("  %-13s processor  without %6.3f s  with %6.3f s  %+5.1f%%  (%s 2%%)\n", what,
           best[0].cpu, best[1].cpu, cpu, cpu <= 2.0 ? "within" : "OVER");
    printf("  %-13s wall clock without %6.3f s  with %6.3f s  %+5.1f%%\n", "", best[0].wall,
           best[1].wall, wall);
    return true;
}

} // namespace

int main() {
    char folderTemplate[] = "/tmp/quorvel-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    std::string list = std::string(folder) + "/list.grx";
    // A file in memory has the run's whole road (free-space check, temporary
    // file, rename) without the disk's write-back, whose noise hides 2%.
    char memoryTemplate[] = "/dev/shm/quorvel-bench-XXXXXX";
    const char* memory = mkdtemp(memoryTemplate);
    std::string memoryList = memory ? std::string(memory) + "/list.grx" : "";
    printf("progress counter: a run of %llu entries of the dialog's job, best of %d runs each,"
           " taking turns\n",
           (unsigned long long)kEntries, kRounds);
    bool ok = Compare("to /dev/null", "/dev/null") &&
              (!memory || Compare("to /dev/shm", memoryList.c_str())) &&
              Compare("to /tmp", list.c_str());
    struct stat st;
    if (ok && stat(list.c_str(), &st) == 0)
        printf("  list: %lld bytes; with the counter, a reader polled it every 250 ms\n",
               (long long)st.st_size);
    unlink(list.c_str());
    rmdir(folder);
    if (memory) {
        unlink(memoryList.c_str());
        rmdir(memory);
    }
    return ok ? 0 : 1;
}
