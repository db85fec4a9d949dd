// What the main dialog's status bar says of a job beside the run's own result
// (which stays in part 0): why Start would fail, what the fields probably do
// not mean, the job's size, a run's progress and what it wrote. Pure: numbers
// and sizes go through the caller's formatters, so the Win32 layer words them
// the user's way and the tests use fixed ones.
#ifndef QUORVEL_JOB_STATUS_H
#define QUORVEL_JOB_STATUS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "ui/dialog_run.h"
#include "generate/u128.h"

enum {
    JOB_STATUS_TEXT_SIZE = 256, // every text here fits 255 characters
    PROGRESS_RANGE = 1000,      // the progress bar counts in thousandths
};

// The dialog's fields as typed: the two templates and, per variable, its check
// box and its start and end texts, and the chosen list format. Null texts
// count as empty; a URL list ignores the destination.
struct DialogFields {
    const char* url;
    const char* destination;
    VariableSwitch variables[JOB_VARIABLES];
    ListFormat format = FORMAT_GRX;
};

// How numbers and sizes are shown.
struct StatusFormat {
    // Groups a plain decimal number ("10000000") the user's way into out.
    void (*number)(const char* digits, char* out, size_t size);
    // A byte count below 2^63 as the system shows sizes ("295 MB").
    void (*size)(uint64_t bytes, char* out, size_t size);
};

// Why Start would refuse the fields, naming the variable or the template:
// "A: start 120 is above end 001". False (and text empty) when they can run.
bool FieldsReason(const DialogFields& fields, char* text, size_t size);

// What fields that can run probably do not mean: "&B is used but B is off".
// False (and text empty) when nothing looks amiss; true whenever Start would
// ask (FieldsQuestion).
bool FieldsWarning(const DialogFields& fields, char* text, size_t size);

// What Start asks before it writes a list that the core finds probably not
// meant (a stray '&', a variable off but used or on but unused, entries
// sharing a destination): the findings in the core's words and whether to
// write it anyway. False (and question empty) when the fields are refused or
// nothing is found.
bool FieldsQuestion(const DialogFields& fields, std::string* question);

// The size of the job Start would run, counted by the core without generating
// anything. False when Start would refuse the fields.
bool CountFields(const DialogFields& fields, JobCount* count);

// "10,000,000 entries" ("1 entry").
void FormatEntries(U128 entries, const StatusFormat& format, char* text, size_t size);
// "295 MB": the system's size text, or whole exabytes beyond its range.
void FormatByteCount(U128 bytes, const StatusFormat& format, char* text, size_t size);
// "10,000,000 entries, 295 MB".
void FormatJobSize(U128 entries, U128 bytes, const StatusFormat& format, char* text, size_t size);
// "3,700,000 of 10,000,000 entries, about 4 s left"; the estimate is left out
// until the first entries are done.
void FormatRunProgress(uint64_t done, U128 total, uint64_t elapsedMs, const StatusFormat& format,
                       char* text, size_t size);
// "10,000,000 entries, 295 MB written to list.grx": the file's name without its folder.
void FormatRunWritten(uint64_t entries, uint64_t bytes, const char* path,
                      const StatusFormat& format, char* text, size_t size);

// "about 4 s left", "about 3 min left", "about 2 h left", "about 3 days left".
void FormatTimeLeft(uint64_t ms, char* text, size_t size);

// The progress bar's position, 0 to PROGRESS_RANGE, for done of total entries.
int ProgressPosition(uint64_t done, U128 total);

// The Grouping member of the system's number format for a locale's grouping
// text: "3;0" (threes throughout) gives 3, "3;2;0" gives 32, "3" (only the
// last three digits grouped) gives 30.
unsigned GroupingFromLocale(const char* grouping);

// The status bar's parts for its width in pixels: between runs one part, the
// whole bar (edges[0] = -1); during a run two, the second for the progress
// bar: part 0 takes half, and less when the bar would get fewer than barLeast
// pixels. Returns the number of parts.
int StatusPartEdges(int width, bool running, int barLeast, int edges[2]);

#endif
