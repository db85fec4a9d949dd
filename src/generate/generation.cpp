/*
 * Turns three numeric range variables and two templates into a download list. PrepareVariables
 * checks the ranges and fixes each variable's digit count, and RunGeneration then checks line
 * lengths before opening the output. BuildImage lays out one "URL:"/"File:" entry once, with byte
 * slots where variable values go. Nested loops then patch only the changed variable's slots and
 * append the whole image to a buffered Writer. Output is committed on close only when the run was
 * neither cancelled nor failed, and each outcome becomes a status text looked up by resource id.
 */
#include "generate/generation.h"

#include <stdio.h>
#include <string.h>

#include "generate/output_file.h"
#include "resources/resource.h"

namespace {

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
    {IDS_URL_TOO_LONG, TEXT_URL_TOO_LONG},
    {IDS_DESTINATION_TOO_LONG, TEXT_DESTINATION_TOO_LONG},
    {IDS_PATH_TOO_LONG, TEXT_PATH_TOO_LONG},
    {IDS_RANGE_TOO_LONG, TEXT_RANGE_TOO_LONG},
};

// One entry ("URL: ...\r\n" "File: ...\r\n") with the literal text in place and
// a slot wherever a variable's digits go; a run patches the slots of the
// variables that changed and copies the whole image out.
enum { ENTRY_IMAGE_SIZE = 5 + MAX_LINE + 2 + 6 + MAX_LINE + 2, MAX_SLOTS = MAX_LINE };

struct EntryImage {
    char bytes[ENTRY_IMAGE_SIZE];
    size_t length;
    uint16_t slotOffset[VARIABLE_COUNT][MAX_SLOTS];
    size_t slotCount[VARIABLE_COUNT];
};

void AppendText(EntryImage& image, const char* text) {
    size_t n = strlen(text);
    memcpy(image.bytes + image.length, text, n);
    image.length += n;
}

// Maps 'A'/'a' to 0, 'B'/'b' to 1 and 'C'/'c' to 2. The null check matters because strchr finds
// the terminator for '\0', which would give (6)/2 = 3.
int VariableOf(char letter) {
    const char* letters = "AaBbCc";
    const char* p = letter ? strchr(letters, letter) : nullptr;
    return p ? (int)(p - letters) / 2 : -1;
}

// Mirrors ExpandTemplate; the caller has checked that the line fits MAX_LINE.
void AppendTemplate(EntryImage& image, const char* tmpl, const RangeVariable* variables) {
    // "&&" yields one '&'. "&X" with a known, enabled letter reserves digits bytes. Any other
    // "&X", or a lone trailing '&', is dropped. Example: "x&a.&&" with A at 3 digits gives "x", a
    // 3-byte slot, then ".&".
    for (size_t i = 0; tmpl[i] != '\0';) {
        if (tmpl[i] != '&') {
            image.bytes[image.length++] = tmpl[i++];
            continue;
        }
        char next = tmpl[i + 1];
        if (next == '\0')
            break;
        if (next == '&') {
            image.bytes[image.length++] = '&';
        } else {
            int v = VariableOf(next);
            if (v >= 0 && variables[v].digits > 0) {
                // The slot's bytes stay unwritten here; PatchVariable fills them before any emit.
                image.slotOffset[v][image.slotCount[v]++] = (uint16_t)image.length;
                image.length += variables[v].digits;
            }
        }
        i += 2;
    }
}

// Resets length and slot counts so the static image can be rebuilt on each run. bytes is never
// NUL-terminated, so length is its only measure.
void BuildImage(EntryImage& image, const char* url, const char* destination,
                const RangeVariable* variables) {
    image.length = 0;
    memset(image.slotCount, 0, sizeof image.slotCount);
    AppendText(image, "URL: ");
    AppendTemplate(image, url, variables);
    AppendText(image, "\r\n");
    AppendText(image, "File: ");
    AppendTemplate(image, destination, variables);
    AppendText(image, "\r\n");
}

// Zero-padded to exactly digits characters; the value is known to fit.
void PatchVariable(EntryImage& image, int v, uint32_t value, uint32_t digits) {
    // A variable with no slot still multiplies the entry count through the loops; it just changes
    // no bytes.
    if (image.slotCount[v] == 0)
        return;
    char text[VARIABLE_TEXT_SIZE];
    // Fills from the right, so value 7 at 3 digits gives "007". Every slot of the variable
    // receives the same text.
    for (uint32_t i = digits; i > 0; i--) {
        text[i - 1] = (char)('0' + value % 10);
        value /= 10;
    }
    for (size_t s = 0; s < image.slotCount[v]; s++)
        memcpy(image.bytes + image.slotOffset[v][s], text, digits);
}

struct Writer {
    OutputFile file;
    char buffer[256 * 1024];
    size_t used;
    bool failed;
    uint32_t error;
};

// Once failed, later flushes discard data but still reset used, so Emit always regains room.
void Flush(Writer& w) {
    if (!w.failed && w.used > 0 && !WriteOutput(&w.file, w.buffer, w.used, &w.error))
        w.failed = true;
    w.used = 0;
}

// Flushes before the copy whenever the whole image would overrun the buffer, so an entry is never
// split across two buffer loads.
void Emit(Writer& w, const EntryImage& image) {
    if (w.used + image.length > sizeof w.buffer)
        Flush(w);
    memcpy(w.buffer + w.used, image.bytes, image.length);
    w.used += image.length;
}

RunOutcome Finish(RunOutcome outcome, char* resultText, unsigned id) {
    snprintf(resultText, RESULT_TEXT_SIZE, "%s", StatusText(id));
    return outcome;
}

RunOutcome FileError(char* resultText, uint32_t error) {
    SystemErrorText(error, resultText, RESULT_TEXT_SIZE);
    return RUN_FILE_ERROR;
}

} // namespace

const char* StatusText(unsigned id) {
    for (const StatusString& s : kStatusStrings)
        if (s.id == id)
            return s.text;
    return "";
}

// Disabled variables are left at start = end = 0, so their loop runs exactly once. The digit count
// is the start text's length, so "007" to "120" renders as 3 digits. An end text of another
// length, such as "007" with "99", is reported as RUN_DIGITS_DIFFER, and that takes precedence
// over any invalid number.
RunOutcome PrepareVariables(const VariableSwitch switches[VARIABLE_COUNT],
                            RangeVariable variables[VARIABLE_COUNT]) {
    bool invalid = false, unequal = false;
    for (int v = 0; v < VARIABLE_COUNT; v++) {
        RangeVariable& var = variables[v];
        var.start = var.end = var.current = var.digits = 0;
        var.text[0] = '\0';
        const VariableSwitch& sw = switches[v];
        if (sw.enabled) {
            const char* startText = sw.startText ? sw.startText : "";
            const char* endText = sw.endText ? sw.endText : "";
            size_t startLength = strlen(startText);
            // A start text wider than a rendered value can be is refused outright.
            if (startLength > MAX_DIGITS || !ReadNumber(startText, &var.start))
                invalid = true;
            else
                var.digits = (uint32_t)startLength;
            if (!ReadNumber(endText, &var.end))
                invalid = true;
            if (strlen(endText) != startLength)
                unequal = true;
        }
        if (var.start > var.end)
            invalid = true;
        var.current = var.start;
    }
    if (unequal)
        return RUN_DIGITS_DIFFER;
    return invalid ? RUN_INVALID_NUMBER : RUN_CREATED;
}

RunOutcome RunGeneration(const Settings& settings, const VariableSwitch switches[VARIABLE_COUNT],
                         const std::atomic<bool>* cancel, char* resultText, uint64_t* entries) {
    // Zeroed first so every early return reports no entries.
    if (entries)
        *entries = 0;
    RangeVariable vars[VARIABLE_COUNT];
    RunOutcome prepared = PrepareVariables(switches, vars);
    if (prepared == RUN_DIGITS_DIFFER)
        return Finish(prepared, resultText, IDS_DIGITS_DIFFER);
    if (prepared == RUN_INVALID_NUMBER)
        return Finish(prepared, resultText, IDS_INVALID_NUMBER);

    // Every value renders with exactly its digit count, so each line's length is
    // known before the first entry: refuse a list whose lines would be cut.
    if (ExpandedLength(settings.URL, vars) > MAX_LINE ||
        ExpandedLength(settings.DownloadDestination, vars) > MAX_LINE)
        return Finish(RUN_LINE_TOO_LONG, resultText, IDS_LINE_TOO_LONG);

    if (settings.Filename[0] == '\0')
        return FileError(resultText, PathNotFoundError());

    static EntryImage image; // one run at a time; too large for a worker's stack
    static Writer w;
    BuildImage(image, settings.URL, settings.DownloadDestination, vars);
    // The writer is static, so its state must be reset on each run.
    w.used = 0;
    w.failed = false;
    w.error = 0;
    if (!OpenOutput(settings.Filename, &w.file, &w.error))
        return FileError(resultText, w.error);

    // A is outermost and C innermost. With A 1..2, B 0..0 and C 5..6 the entries are (1,0,5),
    // (1,0,6), (2,0,5), (2,0,6). Each outer value is patched only when it changes.
    RangeVariable &a = vars[0], &b = vars[1], &c = vars[2];
    uint64_t count = 0;
    bool cancelled = false;
    // Each loop stops after reaching its end, so an end of 4294967295 does not wrap.
    for (uint32_t va = a.start;; va++) {
        PatchVariable(image, 0, va, a.digits);
        for (uint32_t vb = b.start;; vb++) {
            PatchVariable(image, 1, vb, b.digits);
            for (uint32_t vc = c.start;; vc++) {
                // Polled before every entry. The relaxed load suffices because only the flag
                // itself is read.
                if (cancel && cancel->load(std::memory_order_relaxed)) {
                    cancelled = true;
                    goto done;
                }
                PatchVariable(image, 2, vc, c.digits);
                Emit(w, image);
                count++;
                // The entry just counted sits in the buffer; after a failure it is never written,
                // and the count is discarded below.
                if (w.failed)
                    goto done;
                if (vc == c.end)
                    break;
            }
            if (vb == b.end)
                break;
        }
        if (va == a.end)
            break;
    }
// A cancelled run skips the final flush. CloseOutput is told whether to commit, and a close
// failure is counted only when committing.
done:
    if (!cancelled)
        Flush(w);
    bool commit = !cancelled && !w.failed;
    if (!CloseOutput(&w.file, commit, &w.error) && commit)
        w.failed = true;
    // The entry count is reported only for a committed list.
    if (entries)
        *entries = commit ? count : 0;
    if (cancelled)
        return Finish(RUN_CANCELLED, resultText, IDS_ABORTED);
    if (w.failed)
        return FileError(resultText, w.error);
    return Finish(RUN_CREATED, resultText, IDS_CREATED);
}
