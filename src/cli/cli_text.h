// What quorvel-cli says: the count line, the preview, the progress line, the
// wording of a job's outcome and the help. Pure code over the job core.
#ifndef QUORVEL_CLI_TEXT_H
#define QUORVEL_CLI_TEXT_H

#include <stdint.h>
#include <stdio.h>
#include <string>

#include "generate/job.h"

struct PreparedJob;

// "N entries, M bytes" ("1 entry, ..."), exact in 128 bits.
std::string CountLine(const JobCount& count);

// Writes the first count and the last count entries of a slice of a checked
// job, "URL -> DESTINATION" (or the URL alone) a line, with a line "..."
// between them when entries were skipped. Each entry is computed from its
// index. False when out fails (a closed pipe, say): the rest is not written.
bool WritePreview(const PreparedJob& job, const JobSlice& slice, uint64_t count, FILE* out);

// A running job as the progress line shows it.
struct ProgressFigures {
    uint64_t entries; // written so far
    uint64_t bytes;
    U128 totalEntries;
    U128 totalBytes;
    double seconds; // since the run began
};

// " 42%  420,000 entries  37.8 MB  0:03 left": short enough for 80 columns
// whatever the figures.
std::string ProgressLine(const ProgressFigures& figures);

// A job's outcome other than RUN_CREATED and RUN_CANCELLED (which ends with the
// signal's status) in the core's words, after the output's name where the
// output failed. Returns the exit status: CLI_USAGE for a job that the
// arguments themselves make impossible, else CLI_FAILED.
int DescribeOutcome(const RunResult& result, const Job& job, std::string* message);

// The text of -h and --help.
const char* HelpText();

#endif
