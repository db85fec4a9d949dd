/*
 * Turns the dialog's fields into a job and the run's result into a status text, without any
 * window. RunGeneration wraps a cancel flag in a RunControl and calls RunDialogJob. RunDialogJob
 * checks the variables with DialogVariables, builds the job with DialogJob, runs it, and hands the
 * result to DialogResultText. That last step maps each run outcome to a DialogOutcome and fills
 * the caller's RESULT_TEXT_SIZE buffer. Fixed texts come from kStatusStrings by string-table id. A
 * refusal uses the core's own sentence, shortened by DialogRefusalText and capitalised by
 * StatusSentence.
 */
#include "ui/dialog_run.h"
#include "text/utf.h"

#include <stdio.h>
#include <string.h>

#include "generate/judge.h"
#include "generate/output_file.h"
#include "generate/range.h"
#include "resources/resource.h"

namespace {

// Pairs a string-table id with its text; StatusText searches these pairs in order.
struct StatusString {
    unsigned id;
    const char* text;
};

// The same texts as the resource script's string table (one source: resource.h).
const StatusString kStatusStrings[] = {
    {IDS_INVALID_NUMBER, TEXT_INVALID_NUMBER},
    {IDS_DIGITS_DIFFER, TEXT_DIGITS_DIFFER},
    {IDS_BAD_OPTIONS, TEXT_BAD_OPTIONS},
    {IDS_CREATED, TEXT_CREATED},
    {IDS_ABORTED, TEXT_ABORTED},
    {IDS_ENDED, TEXT_ENDED},
    {IDS_THREAD_FAILED, TEXT_THREAD_FAILED},
    {IDS_WORKING, TEXT_WORKING},
    {IDS_LINE_TOO_LONG, TEXT_LINE_TOO_LONG},
    {IDS_NO_SPACE, TEXT_NO_SPACE},
    {IDS_URL_TOO_LONG, TEXT_URL_TOO_LONG},
    {IDS_DESTINATION_TOO_LONG, TEXT_DESTINATION_TOO_LONG},
    {IDS_PATH_TOO_LONG, TEXT_PATH_TOO_LONG},
    {IDS_RANGE_TOO_LONG, TEXT_RANGE_TOO_LONG},
    {IDS_STOPPED, TEXT_STOPPED},
    {IDS_START_BUTTON, TEXT_START_BUTTON},
    {IDS_STOP_BUTTON, TEXT_STOP_BUTTON},
    {IDS_QUESTION_TITLE, TEXT_QUESTION_TITLE},
};

// Returns outcome unchanged, so a caller can fill the text and return in one statement; text must
// hold RESULT_TEXT_SIZE bytes.
DialogOutcome Say(DialogOutcome outcome, char* text, unsigned id) {
    snprintf(text, RESULT_TEXT_SIZE, "%s", StatusText(id));
    return outcome;
}

DialogOutcome SayCore(DialogOutcome outcome, char* text, const std::string& said) {
    StatusSentence(said, text, RESULT_TEXT_SIZE);
    return outcome;
}

} // namespace

std::string DialogRefusalText(const RunResult& result, const Job& job) {
    std::string said = OutcomeText(result, job);
    if (result.outcome != RUN_REFUSED || result.refusal != REFUSE_CODE_PAGE)
        return said;
    // "\"З\" (U+0417) (code page ...": the number goes, the character stays.
    size_t number = said.find("\" (U+");
    // When the first search fails, end stays npos, so the one check below covers both failures.
    size_t end = number == std::string::npos ? number : said.find(')', number);
    if (end != std::string::npos)
        said.erase(number + 1, end - number);
    return said;
}

void StatusSentence(const std::string& said, char* text, size_t size) {
    if (size == 0)
        return;
    CopyUtf8(said, text, size);
    // Only an ASCII lowercase first byte is raised; a first character of several bytes is left as
    // it is.
    if (text[0] >= 'a' && text[0] <= 'z')
        text[0] = (char)(text[0] - 'a' + 'A');
}

const char* StatusText(unsigned id) {
    for (const StatusString& s : kStatusStrings)
        if (s.id == id)
            return s.text;
    // An unknown id gives an empty string rather than null, so Say can print it with %s.
    return "";
}

DialogOutcome DialogVariables(const VariableSwitch switches[JOB_VARIABLES],
                              JobVariable variables[JOB_VARIABLES]) {
    bool invalid = false, unequal = false;
    for (int v = 0; v < JOB_VARIABLES; v++) {
        JobVariable& var = variables[v];
        // Each variable is reset first, so a switched-off one stays disabled with width 0.
        var = JobVariable{false, VARIABLE_NUMBERS, 0, 0, 1, 0};
        const VariableSwitch& sw = switches[v];
        if (!sw.enabled)
            continue;
        const char* startText = sw.startText ? sw.startText : "";
        const char* endText = sw.endText ? sw.endText : "";
        size_t startLength = strlen(startText);
        // A start text wider than a rendered value can be is refused outright.
        if (startLength > JOB_MAX_WIDTH || !ReadNumber(startText, &var.start))
            invalid = true;
        if (!ReadNumber(endText, &var.end))
            invalid = true;
        if (strlen(endText) != startLength)
            unequal = true;
        if (var.start > var.end)
            invalid = true;
        var.enabled = true;
        // The width is the typed start length, so a start of "007" renders values three digits
        // wide.
        var.width = (uint32_t)startLength;
    }
    if (unequal)
        return DIALOG_DIGITS_DIFFER;
    return invalid ? DIALOG_INVALID_NUMBER : DIALOG_CREATED;
}

ListFormat DialogListFormat(uint32_t stored) {
    // A stored value of FORMAT_COUNT or above falls back to GRX instead of becoming an invalid
    // enum.
    return stored < FORMAT_COUNT ? (ListFormat)stored : FORMAT_GRX;
}

Job DialogJob(const Settings& settings, const JobVariable variables[JOB_VARIABLES]) {
    Job job;
    job.url = settings.URL;
    job.format = DialogListFormat(settings.Format);
    // A URL list gets no destination, whatever the record holds.
    job.destination = job.format == FORMAT_URLS ? nullptr : settings.DownloadDestination;
    for (int v = 0; v < JOB_VARIABLES; v++)
        job.variables[v] = variables[v];
    job.maxLine = DIALOG_MAX_LINE;
    job.outputPath = settings.Filename;
    return job;
}

void FormatBytesPlain(U128 bytes, char* text, size_t size) {
    char number[48];
    snprintf(text, size, "%s bytes", ToDecimal(bytes, number, sizeof number));
}

DialogOutcome DialogResultText(const RunResult& result, const Job& job, char* text,
                               ByteSizeFormatter formatSize) {
    switch (result.outcome) {
    case RUN_CREATED:
        return Say(DIALOG_CREATED, text, IDS_CREATED);
    case RUN_BAD_RANGE:
        return Say(DIALOG_INVALID_NUMBER, text, IDS_INVALID_NUMBER);
    case RUN_LINE_TOO_LONG:
        return Say(DIALOG_LINE_TOO_LONG, text, IDS_LINE_TOO_LONG);
    case RUN_REFUSED:
        return SayCore(DIALOG_REFUSED, text, DialogRefusalText(result, job));
    case RUN_NO_SPACE: {
        char needed[64], available[64];
        formatSize(result.bytesNeeded, needed, sizeof needed);
        // The free byte count is widened to U128 so that one formatter serves both numbers.
        formatSize(MakeU128(result.bytesFree), available, sizeof available);
        snprintf(text, RESULT_TEXT_SIZE, TEXT_NO_SPACE, needed, available);
        return DIALOG_NO_SPACE;
    }
    case RUN_FILE_ERROR:
        SystemErrorText(result.error, text, RESULT_TEXT_SIZE);
        return DIALOG_FILE_ERROR;
    case RUN_CANCELLED:
        return Say(DIALOG_CANCELLED, text, IDS_ABORTED);
    }
    // An outcome the switch does not name leaves an empty text and is reported as a file error.
    text[0] = '\0';
    return DIALOG_FILE_ERROR;
}

DialogOutcome RunDialogJob(const Settings& settings, const VariableSwitch switches[JOB_VARIABLES],
                           const RunControl* control, char* resultText, RunResult* result,
                           ByteSizeFormatter formatSize) {
    RunResult local;
    RunResult* r = result ? result : &local;
    // The result is zeroed even when the variables fail, so a caller never reads stale counts;
    // variable -1 means no variable is named.
    memset(r, 0, sizeof *r);
    r->variable = -1;
    JobVariable variables[JOB_VARIABLES];
    DialogOutcome checked = DialogVariables(switches, variables);
    if (checked == DIALOG_DIGITS_DIFFER)
        return Say(checked, resultText, IDS_DIGITS_DIFFER);
    if (checked == DIALOG_INVALID_NUMBER)
        return Say(checked, resultText, IDS_INVALID_NUMBER);
    Job job = DialogJob(settings, variables);
    RunJob(job, control, r);
    return DialogResultText(*r, job, resultText, formatSize);
}

DialogOutcome RunGeneration(const Settings& settings, const VariableSwitch switches[JOB_VARIABLES],
                            const std::atomic<bool>* cancel, char* resultText, uint64_t* entries) {
    RunControl control = {cancel, nullptr};
    RunResult result;
    // A local result is passed so that the entry count can be read; it is reported only for
    // DIALOG_CREATED, else 0.
    DialogOutcome outcome = RunDialogJob(settings, switches, &control, resultText, &result);
    if (entries)
        *entries = outcome == DIALOG_CREATED ? result.entries : 0;
    return outcome;
}
