// Benchmark of the progress counter a run publishes for the dialog's status
// bar: the same ten-million-entry run of the dialog's job with the counter
// (and a reader polling it four times a second, as the dialog's timer does)
// and without it. Prints figures; it is not a test and asserts nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "ui/dialog_run.h"

#include "bench_util.h"

namespace {

const int kRounds = 15;
const uint64_t kEntries = 10000000;

// The processor time of the process: what the run itself costs (its writing
// thread included, and the reader's few polls), apart from the time it waits
// for a processor on a busy machine.
double ProcessCpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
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
    double t0 = Now(), c0 = ProcessCpu();
    DialogOutcome outcome = RunDialogJob(settings, sw, &control, text, &result);
    Times t = {Now() - t0, ProcessCpu() - c0};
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// kRounds pairs of runs, the two kinds taking turns within each pair. On a
// busy machine a run's time swings by more than the 2% asked for, but the
// two runs of a pair meet much the same load: the overhead is the median of
// the pairs' ratios, beside the best times of each kind.
bool Compare(const char* what, const char* path) {
    Times best[2] = {{1e30, 1e30}, {1e30, 1e30}};
    std::vector<double> cpuRatios, wallRatios;
    uint64_t polls = 0; // touched by the reader, so its loads are not idle
    for (int i = 0; i < kRounds; i++) {
        Times pair[2];
        for (int turn = 0; turn < 2; turn++) {
            int kind = i % 2 == 0 ? turn : 1 - turn; // 1: with the counter
            Times t = Run(path, kind == 1, &polls);
            if (t.wall < 0)
                return false;
            pair[kind] = t;
            if (t.wall < best[kind].wall)
                best[kind].wall = t.wall;
            if (t.cpu < best[kind].cpu)
                best[kind].cpu = t.cpu;
        }
        cpuRatios.push_back(pair[1].cpu / pair[0].cpu);
        wallRatios.push_back(pair[1].wall / pair[0].wall);
    }
    double cpu = 100.0 * (Median(cpuRatios) - 1), wall = 100.0 * (Median(wallRatios) - 1);
    printf("  %-13s processor  best without %6.3f s  with %6.3f s   median of pairs %+5.1f%%"
           "  (%s 2%%)\n",
           what, best[0].cpu, best[1].cpu, cpu, cpu <= 2.0 ? "within" : "OVER");
    printf("  %-13s wall clock best without %6.3f s  with %6.3f s   median of pairs %+5.1f%%\n", "",
           best[0].wall, best[1].wall, wall);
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
    printf("progress counter: a run of %llu entries of the dialog's job, %d pairs of runs"
           " without and with it\n",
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
