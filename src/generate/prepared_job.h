// A job prepared once: its templates parsed, its format's row looked up, its
// refusal found and its entry shape built. Checking, judging, counting, preview,
// parts and writing all work on it, so that a run reads its templates once.
#ifndef QUORVEL_PREPARED_JOB_H
#define QUORVEL_PREPARED_JOB_H

#include <string>
#include <vector>

#include "generate/job.h"
#include "generate/template.h"

// One piece of an entry as the format writes it: fixed text (already escaped
// and encoded for the format) or a variable's value.
struct Segment {
    int variable;     // -1: fixed text
    std::string text; // fixed text
};

struct EntryShape {
    std::string header; // once, before the first entry
    std::vector<Segment> segments;
};

struct ListFormatRow; // a row of the format table (job.cpp)

struct PreparedJob {
    Job job; // its texts belong to the caller, who keeps them while this lives
    ParsedTemplate url;
    ParsedTemplate destination;
    bool hasDestination; // a destination template that is not empty
    const ListFormatRow* format;
    uint64_t values[JOB_VARIABLES]; // each variable's number of values (1 when off)
    U128 entries;
    RunResult check;  // the answer of CheckJob: outcome RUN_CREATED when the job can run
    EntryShape shape; // empty when the job is refused
};

void PrepareJob(const Job& job, PreparedJob* prepared);

// As CountJob, ExpandEntry, WriteList and RunJobSlice (the slice may be null).
JobCount CountPrepared(const PreparedJob& prepared, const JobSlice* slice);
void ExpandPrepared(const PreparedJob& prepared, U128 index, std::string* url,
                    std::string* destination);
RunOutcome WritePrepared(const PreparedJob& prepared, const JobSlice* slice, const ListSink& sink,
                         const RunControl* control, RunResult* result);
RunOutcome RunPrepared(const PreparedJob& prepared, const JobSlice* slice,
                       const RunControl* control, RunResult* result);

// A variable's value at index (0-based) as the list shows it; text needs 16 bytes.
size_t RenderValueAt(const JobVariable& variable, uint64_t index, char* text);

// True when c separates folders in a destination on this system: '/', and on
// Windows '\' too.
bool IsPathSeparator(char c);

#endif
