// The dialog's side of a run, without any window: its fields become a job
// under the dialog's rules (GRX, values as wide as the typed start text, lines
// of at most 256 characters), and the run's outcome becomes its status text.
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
    DIALOG_LINE_BREAK, // a template holds a line break
    DIALOG_NO_SPACE,
    DIALOG_FILE_ERROR,
    DIALOG_CANCELLED,
    DIALOG_REFUSED, // another refusal of the core (an empty URL): its text
};

// Fills the three job variables from the switches under the dialog's rules.
// DIALOG_CREATED when all are valid, else DIALOG_INVALID_NUMBER or
// DIALOG_DIGITS_DIFFER.
DialogOutcome DialogVariables(const VariableSwitch switches[JOB_VARIABLES],
                              JobVariable variables[JOB_VARIABLES]);

// The dialog's job for the record's templates and output path.
Job DialogJob(const Settings& settings, const JobVariable variables[JOB_VARIABLES]);

// Formats a byte count; the dialog passes the system's own ("295 MB").
typedef void (*ByteSizeFormatter)(U128 bytes, char* text, size_t size);
// "83000000 bytes": the count whole, where no formatter is given.
void FormatBytesPlain(U128 bytes, char* text, size_t size);

// The status text for a run's result (RESULT_TEXT_SIZE bytes).
DialogOutcome DialogResultText(const RunResult& result, char* text,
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

// The text of a status string of the string table.
const char* StatusText(unsigned id);

#endif
