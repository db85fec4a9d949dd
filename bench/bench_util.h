// Timing helpers shared by the benchmarks. They print figures; nothing here
// asserts anything about speed.
#ifndef QUORVEL_BENCH_UTIL_H
#define QUORVEL_BENCH_UTIL_H

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string>

// Seconds on a steady clock.
inline double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The best wall-clock time of a shell command over rounds runs; ends the
// benchmark if the command fails.
inline double BestOf(int rounds, const std::string& command) {
    double best = 1e30;
    for (int i = 0; i < rounds; i++) {
        double t0 = Now();
        if (system(command.c_str()) != 0) {
            fprintf(stderr, "failed: %s\n", command.c_str());
            exit(1);
        }
        double t = Now() - t0;
        if (t < best)
            best = t;
    }
    return best;
}

#endif
