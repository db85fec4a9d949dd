// A job: two templates, up to three range variables, a list format and where
// to write. Every front end builds one (the dialog from its fields, the console
// program from its arguments); the core checks it, counts it, previews it and
// runs it, and answers with an outcome that each front end words its own way.
//
//   Job -> expansion -> format -> output
#ifndef QUORVEL_JOB_H
#define QUORVEL_JOB_H

#include <atomic>
#include <stddef.h>
#include <stdint.h>
#include <string>

#include "generate/u128.h"

enum {
    JOB_VARIABLES = 3,     // A, B, C: A outermost, C innermost
    JOB_MAX_WIDTH = 15,    // the widest padded value
    DIALOG_MAX_LINE = 256, // the dialog's limit on an expanded line
};

enum VariableKind {
    VARIABLE_NUMBERS, // decimal values, zero-padded to width (width 0: as wide as they are)
    VARIABLE_LETTERS, // single characters from start to end (their codes), width 1
};

struct JobVariable {
    bool enabled; // off: renders as nothing and contributes one pass
    VariableKind kind;
    uint32_t start; // first value (a letter's character code)
    uint32_t end;   // last value at most; the last one rendered is the last <= end
    uint32_t step;  // 1 or more
    uint32_t width; // numbers: pad to this many digits; 0 renders the plain value
};

enum ListFormat {
    FORMAT_GRX,   // "URL: " and "File: " lines, CR LF, in the ANSI code page
    FORMAT_ARIA2, // aria2c -i: URL, then " out=" (a relative path) or " dir=" and " out="
    FORMAT_CURL,  // curl -K config: url = "..." and output = "..."
    FORMAT_URLS,  // one URL a line (wget -i)
    FORMAT_COUNT
};

struct Job {
    const char* url;         // URL template; never null
    const char* destination; // destination template; null or "" for none
    JobVariable variables[JOB_VARIABLES];
    ListFormat format;
    size_t maxLine; // longest expanded URL or destination allowed, in UTF-16 units; 0: no limit
    const char* outputPath; // the list's file; null: standard output
};

enum RunOutcome {
    RUN_CREATED,       // the list was written (and moved into place)
    RUN_BAD_RANGE,     // a variable's start is above its end, or its step is 0
    RUN_LINE_TOO_LONG, // an expanded line would pass job.maxLine
    RUN_REFUSED,       // the format cannot carry the job: see RunResult::refusal
    RUN_NO_SPACE,      // the list needs more bytes than the output's volume has free
    RUN_FILE_ERROR,    // the system's error code is RunResult::error
    RUN_CANCELLED,     // stopped on request; the chosen file is untouched
};

// Why a format refuses a job. Each would otherwise give a list that its reader
// misreads, or one that silently loses what the user gave.
enum JobRefusal {
    REFUSE_NONE,
    REFUSE_LINE_BREAK,        // a template holds CR or LF
    REFUSE_NEEDS_DESTINATION, // grx: no destination template
    REFUSE_NO_DESTINATION,    // urls: a destination template would be lost
    REFUSE_TAB,               // aria2: an expanded destination would hold a TAB
    REFUSE_URL_START,         // aria2, curl, urls: a URL would start with '#', a blank or a control
    REFUSE_EMPTY_FILE_NAME,   // aria2, curl: a destination would name no file
    REFUSE_EMPTY_URL,         // every entry's URL would be empty
    REFUSE_BLANK_NAME,        // aria2: a folder or file name is empty or has a blank at an end
    REFUSE_CODE_PAGE,         // grx: a character the ANSI code page lacks (RunResult::codePoint)
    REFUSE_NOT_UTF8,          // grx: a template is not UTF-8 (RunResult::codePoint: the byte)
    REFUSE_DRIVE_RELATIVE,    // aria2 on Windows: a destination "C:x" (a drive's current folder)
};

struct RunResult {
    RunOutcome outcome;
    uint32_t error;     // RUN_FILE_ERROR: the platform's error code
    JobRefusal refusal; // RUN_REFUSED
    int variable;       // RUN_BAD_RANGE: 0, 1, 2 for A, B, C; else -1
    bool inDestination; // RUN_LINE_TOO_LONG, RUN_REFUSED: the destination, not the URL
    uint64_t entries;   // entries written
    uint64_t bytes;     // bytes written
    U128 bytesNeeded;   // RUN_NO_SPACE: what the list needs (all ones past 2^128)...
    uint64_t bytesFree; // ...and what the volume has
    uint32_t codePoint; // REFUSE_CODE_PAGE, REFUSE_NOT_UTF8: the character or byte
};

// What a running job publishes, for a progress display on another thread.
// Relaxed atomics, updated at every block written: no lock, no message.
struct RunProgress {
    std::atomic<uint64_t> entries{0};
    std::atomic<uint64_t> bytes{0};
};

// How a caller steers a run; every member may be null.
struct RunControl {
    const std::atomic<bool>* cancel; // polled once per entry
    RunProgress* progress;
};

// Where WriteList puts the list's bytes. write returns false with the
// platform's error code on failure, which ends the list. A list longer than
// one block (1 MiB) is written by a thread of the run's own: write is then
// called on that thread, one call at a time and in the list's order.
struct ListSink {
    void* context;
    bool (*write)(void* context, const void* data, size_t size, uint32_t* error);
};

// The number of values of one variable (1 when it is off); 0 when start > end.
uint64_t VariableCount(const JobVariable& variable);

// The size of a job: entries and the exact bytes of its list in its format.
struct JobCount {
    U128 entries;
    U128 bytes;
    bool overflow; // bytes passed 2^128 (templates of many megabytes)
};

// A run of consecutive entries: first, first + 1, ... first + count - 1.
struct JobSlice {
    U128 first;
    U128 count;
};

// Part part of parts (1 <= part <= parts) of a list of entries entries: the
// entries from floor((part - 1) * entries / parts) to floor(part * entries /
// parts) - 1, so that the parts differ by one entry at most and together are
// the whole list. Constant time.
JobSlice JobPart(U128 entries, uint64_t part, uint64_t parts);

// Checks everything but the output: ranges, line limit, format rules. Fills
// result's outcome and details; RUN_CREATED when the job can run.
RunOutcome CheckJob(const Job& job, RunResult* result);

// Counts a checked job without generating it: the whole list, or with a slice
// the entries of that slice and the bytes of their list (the header included).
JobCount CountJob(const Job& job, const JobSlice* slice = nullptr);

// The expanded URL and destination of entry index (0-based, below the count),
// computed directly from the index.
void ExpandEntry(const Job& job, U128 index, std::string* url, std::string* destination);

// Writes the list of a checked job to sink, entry by entry. Fills result's
// entries and bytes; RUN_CREATED, RUN_FILE_ERROR or RUN_CANCELLED.
RunOutcome WriteList(const Job& job, const ListSink& sink, const RunControl* control,
                     RunResult* result);

// The whole run: CheckJob, the free-space check, then the list written to
// job.outputPath through a temporary file that replaces it only when complete
// (or to standard output). On any failure the old file keeps its bytes.
RunOutcome RunJob(const Job& job, const RunControl* control, RunResult* result);

// The same for one slice of the list (null: the whole list). The list of a
// slice is a list of its own: with the format's header, if it has one.
RunOutcome RunJobSlice(const Job& job, const JobSlice* slice, const RunControl* control,
                       RunResult* result);

// Names of the formats, as the console program spells them ("grx", ...).
const char* FormatName(ListFormat format);
bool FormatByName(const char* name, ListFormat* format);

#endif
