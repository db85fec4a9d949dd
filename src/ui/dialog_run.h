// The dialog's side of a run, without any window: its fields become a job
// under the dialog's rules (the chosen list format, values as wide as the
// typed start text, lines of at most 256 characters), and the run's outcome
// becomes its status text.
#ifndef QUORVEL_DIALOG_RUN_H
#define QUORVEL_DIALOG_RUN_H

#include <atomic>
#include <stddef.h>
#include <stdint.h>

#include "generate/job.h"
#include "settings/settings.h"

enum { RESULT_TEXT_SIZE = 256 }; // result text: at most 255 characters

// What the dialog says of one variable: its check box and its two texts.
struct VariableSwitch {
    bool enabled;
    const char* startText;
    const char* endText;
};

enum DialogOutcome {
    DIALOG_CREATED,
    DIALOG_INVALID_NUMBER, // a text is no number, or a start is above its end
    DIALOG_DIGITS_DIFFER,  // start and end texts of different lengths (wins over the above)
    DIALOG_LINE_TOO_LONG,
    DIALOG_REFUSED, // the list format cannot carry the job: the core says why
    DIALOG_NO_SPACE,
    DIALOG_FILE_ERROR,
    DIALOG_CANCELLED,
};

// Fills the three job variables from the switches under the dialog's rules.
// DIALOG_CREATED when all are valid, else DIALOG_INVALID_NUMBER or
// DIALOG_DIGITS_DIFFER.
DialogOutcome DialogVariables(const VariableSwitch switches[JOB_VARIABLES],
                              JobVariable variables[JOB_VARIABLES]);

// The list format the record's Format names; GRX for a value no format has.
ListFormat DialogListFormat(uint32_t stored);

// The dialog's job for the record's templates, format and output path. A URL
// list takes no destination: the field is ignored.
Job DialogJob(const Settings& settings, const JobVariable variables[JOB_VARIABLES]);

// Formats a byte count; the dialog passes the system's own ("295 MB").
typedef void (*ByteSizeFormatter)(U128 bytes, char* text, size_t size);
// "83000000 bytes": the count whole, where no formatter is given.
void FormatBytesPlain(U128 bytes, char* text, size_t size);

// The status text for a run's result of job (RESULT_TEXT_SIZE bytes). A
// refusal is told in the core's words, as the console program tells it.
DialogOutcome DialogResultText(const RunResult& result, const Job& job, char* text,
                               ByteSizeFormatter formatSize = FormatBytesPlain);

// One whole run of the dialog: fields to job, run, status text. The record
// must not change during the run (pass a copy). result may be null.
DialogOutcome RunDialogJob(const Settings& settings, const VariableSwitch switches[JOB_VARIABLES],
                           const RunControl* control, char* resultText, RunResult* result,
                           ByteSizeFormatter formatSize = FormatBytesPlain);

// The same with only a cancel flag; *entries, when not null, receives the
// number of entries written.
DialogOutcome RunGeneration(const Settings& settings, const VariableSwitch switches[JOB_VARIABLES],
                            const std::atomic<bool>* cancel, char* resultText,
                            uint64_t* entries = nullptr);

// The core's words for a refusal (OutcomeText), shortened where the status
// lines need it: a character the GRX list cannot hold is shown, quoted,
// without its code point number, so that the sentence is read whole.
std::string DialogRefusalText(const RunResult& result, const Job& job);

// One of the core's sentences as a status text of size bytes: capitalised,
// and cut, where it must be, between characters, never inside one.
void StatusSentence(const std::string& said, char* text, size_t size);

// The text of a status string of the string table.
const char* StatusText(unsigned id);

#endif
