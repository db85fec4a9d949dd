#include "ui/job_status.h"

#include <initializer_list>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "generate/range.h"

namespace {

const char kLetters[VARIABLE_COUNT + 1] = "ABC";

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

int VariableOf(char letter) {
    switch (letter) {
    case 'A':
    case 'a':
        return 0;
    case 'B':
    case 'b':
        return 1;
    case 'C':
    case 'c':
        return 2;
    }
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Why a start or end text is not a value the run accepts. The run's own
// reading (ReadNumber) decides; this only tells the cases apart.
enum NumberProblem { NUMBER_OK, NUMBER_EMPTY, NUMBER_NONE, NUMBER_OUT_OF_RANGE };

NumberProblem CheckNumber(const char* text, uint32_t* value) {
    if (ReadNumber(text, value))
        return NUMBER_OK;
    const char* p = text;
    while (IsBlank(*p))
        p++;
    if (*p == '\0')
        return NUMBER_EMPTY;
    if (*p == '+' || *p == '-')
        p++;
    return IsDigit(*p) ? NUMBER_OUT_OF_RANGE : NUMBER_NONE;
}

// True when the text goes on after its number ("12O", "3x"): the run reads
// the number and ignores the rest.
bool HasTextAfterNumber(const char* text) {
    const char* p = text;
    while (IsBlank(*p))
        p++;
    if (*p == '+' || *p == '-')
        p++;
    while (IsDigit(*p))
        p++;
    return *p != '\0';
}

bool Say(char* text, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

bool Say(char* text, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(text, size, format, args);
    va_end(args);
    return true;
}

bool NumberReason(char letter, const char* which, const char* typed, NumberProblem problem,
                  char* text, size_t size) {
    switch (problem) {
    case NUMBER_OK:
        return false;
    case NUMBER_EMPTY:
        return Say(text, size, "%c: %s is empty", letter, which);
    case NUMBER_NONE:
        return Say(text, size, "%c: \"%s\" is not a number", letter, typed);
    case NUMBER_OUT_OF_RANGE:
        return Say(text, size, "%c: \"%s\" is outside 0 to 4294967295", letter, typed);
    }
    return false;
}

// The first reason one switched-on variable gives, in the order a person
// would fix them: each text a number, then widths, then the order of the two.
bool VariableReason(int v, const VariableSwitch& sw, char* text, size_t size) {
    char letter = kLetters[v];
    const char* startText = OrEmpty(sw.startText);
    const char* endText = OrEmpty(sw.endText);
    uint32_t start = 0, end = 0;
    if (NumberReason(letter, "start", startText, CheckNumber(startText, &start), text, size) ||
        NumberReason(letter, "end", endText, CheckNumber(endText, &end), text, size))
        return true;
    size_t width = strlen(startText);
    if (width > MAX_DIGITS)
        return Say(text, size, "%c: start can have at most %d digits", letter, (int)MAX_DIGITS);
    if (strlen(endText) != width)
        return Say(text, size, "%c: start and end need the same number of digits", letter);
    if (start > end)
        return Say(text, size, "%c: start %s is above end %s", letter, startText, endText);
    return false;
}

// The two templates with the names the dialog gives them.
struct NamedTemplate {
    const char* name;
    const char* text;
};

void Templates(const DialogFields& fields, NamedTemplate out[2]) {
    out[0] = {"URL", OrEmpty(fields.url)};
    out[1] = {"Download to", OrEmpty(fields.destination)};
}

bool Uses(const char* tmpl, int variable) {
    for (size_t i = 0; tmpl[i] != '\0'; i++) {
        if (tmpl[i] != '&')
            continue;
        if (tmpl[i + 1] == '\0')
            break;
        if (VariableOf(tmpl[i + 1]) == variable)
            return true;
        i++; // "&&" and "&x" are one token each
    }
    return false;
}

// The first token of the templates that the expansion treats otherwise than
// the person most likely meant: a variable that is off, or an '&' that starts
// no variable.
enum TokenKind { TOKEN_VARIABLE_OFF, TOKEN_NOT_VARIABLE };

bool FindToken(const DialogFields& fields, TokenKind kind, char* text, size_t size) {
    NamedTemplate templates[2];
    Templates(fields, templates);
    for (const NamedTemplate& t : templates) {
        const char* s = t.text;
        for (size_t i = 0; s[i] != '\0'; i++) {
            if (s[i] != '&')
                continue;
            char next = s[i + 1];
            int v = VariableOf(next);
            if (next == '\0') {
                if (kind == TOKEN_NOT_VARIABLE)
                    return Say(text, size,
                               "%s: the & at the end is dropped: write && for a "
                               "literal &",
                               t.name);
                break;
            }
            if (kind == TOKEN_VARIABLE_OFF && v >= 0 && !fields.variables[v].enabled)
                return Say(text, size, "&%c is used but %c is off", next, kLetters[v]);
            if (kind == TOKEN_NOT_VARIABLE && v < 0 && next != '&')
                return Say(text, size, "&%c is not a variable: write && for a literal &", next);
            i++;
        }
    }
    return false;
}

void Digits(U128 value, char* out, size_t size) {
    char plain[48];
    ToDecimal(value, plain, sizeof plain);
    snprintf(out, size, "%s", plain);
}

void FormatNumber(U128 value, const StatusFormat& format, char* out, size_t size) {
    char plain[48];
    Digits(value, plain, sizeof plain);
    format.number(plain, out, size);
}

const char* FileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

} // namespace

bool FieldsReason(const DialogFields& fields, char* text, size_t size) {
    if (size > 0)
        text[0] = '\0';
    RangeVariable widths[VARIABLE_COUNT] = {};
    for (int v = 0; v < VARIABLE_COUNT; v++) {
        const VariableSwitch& sw = fields.variables[v];
        if (!sw.enabled)
            continue;
        if (VariableReason(v, sw, text, size))
            return true;
        widths[v].digits = (uint32_t)strlen(OrEmpty(sw.startText));
    }
    // Every value renders with exactly its width, so a line's length is known
    // from the templates alone.
    NamedTemplate templates[2];
    Templates(fields, templates);
    for (const NamedTemplate& t : templates)
        if (ExpandedLength(t.text, widths) > MAX_LINE)
            return Say(text, size, "%s: a line would be longer than %d characters", t.name,
                       (int)MAX_LINE);
    return false;
}

bool FieldsWarning(const DialogFields& fields, char* text, size_t size) {
    if (size > 0)
        text[0] = '\0';
    if (OrEmpty(fields.url)[0] == '\0')
        return Say(text, size, "URL: the template is empty");
    if (FindToken(fields, TOKEN_VARIABLE_OFF, text, size))
        return true;
    for (int v = 0; v < VARIABLE_COUNT; v++) {
        const VariableSwitch& sw = fields.variables[v];
        if (!sw.enabled)
            continue;
        for (const char* typed : {OrEmpty(sw.startText), OrEmpty(sw.endText)})
            if (HasTextAfterNumber(typed))
                return Say(text, size, "%c: \"%s\" is not a number", kLetters[v], typed);
    }
    if (FindToken(fields, TOKEN_NOT_VARIABLE, text, size))
        return true;
    for (int v = 0; v < VARIABLE_COUNT; v++) {
        const VariableSwitch& sw = fields.variables[v];
        uint32_t start = 0, end = 0;
        // Only a variable with more than one value makes entries repeat.
        if (sw.enabled && ReadNumber(OrEmpty(sw.startText), &start) &&
            ReadNumber(OrEmpty(sw.endText), &end) && end > start && !Uses(OrEmpty(fields.url), v) &&
            !Uses(OrEmpty(fields.destination), v))
            return Say(text, size, "%c is on but used in neither template: every entry repeats",
                       kLetters[v]);
    }
    return false;
}

void FormatEntries(U128 entries, const StatusFormat& format, char* text, size_t size) {
    char number[64];
    FormatNumber(entries, format, number, sizeof number);
    bool one = entries.hi == 0 && entries.lo == 1;
    snprintf(text, size, "%s %s", number, one ? "entry" : "entries");
}

void FormatByteCount(U128 bytes, const StatusFormat& format, char* text, size_t size) {
    const uint64_t kSystemLimit = (uint64_t)1 << 63; // the system's sizes are signed 64-bit
    if (bytes.hi == 0 && bytes.lo < kSystemLimit) {
        format.size(bytes.lo, text, size);
        return;
    }
    const uint64_t kExabyte = (uint64_t)1 << 60;
    uint64_t rest = 0;
    U128 exabytes = DivMod(bytes, kExabyte, &rest);
    if (rest >= kExabyte / 2)
        exabytes = Add(exabytes, MakeU128(1));
    char number[64];
    FormatNumber(exabytes, format, number, sizeof number);
    snprintf(text, size, "%s EB", number);
}

void FormatJobSize(U128 entries, U128 bytes, const StatusFormat& format, char* text, size_t size) {
    char count[96], bytesText[96];
    FormatEntries(entries, format, count, sizeof count);
    FormatByteCount(bytes, format, bytesText, sizeof bytesText);
    snprintf(text, size, "%s, %s", count, bytesText);
}

void FormatTimeLeft(uint64_t ms, char* text, size_t size) {
    uint64_t seconds = ms / 1000 + (ms % 1000 != 0);
    if (seconds == 0)
        seconds = 1;
    struct Unit {
        uint64_t seconds;
        uint64_t below; // the next unit takes over at this many of this one
        const char* name;
    };
    static const Unit kUnits[] = {
        {1, 60, "s"}, {60, 90, "min"}, {3600, 48, "h"}, {86400, 0, "days"}};
    for (const Unit& u : kUnits) {
        uint64_t n = (seconds + u.seconds / 2) / u.seconds;
        if (u.below == 0 || n < u.below) {
            snprintf(text, size, "about %llu %s left", (unsigned long long)n, u.name);
            return;
        }
    }
}

void FormatRunProgress(uint64_t done, U128 total, uint64_t elapsedMs, const StatusFormat& format,
                       char* text, size_t size) {
    char doneText[64], totalText[96], left[64] = "";
    FormatNumber(MakeU128(done), format, doneText, sizeof doneText);
    FormatEntries(total, format, totalText, sizeof totalText);
    U128 doneCount = MakeU128(done);
    if (done > 0 && Compare(doneCount, total) < 0) {
        double rest = ToDouble(Sub(total, doneCount));
        double ms = (double)elapsedMs * rest / (double)done;
        const double kLongest = 1e18; // beyond any wait worth telling apart
        char estimate[48];
        FormatTimeLeft(ms < kLongest ? (uint64_t)ms : (uint64_t)kLongest, estimate,
                       sizeof estimate);
        snprintf(left, sizeof left, ", %s", estimate);
    }
    snprintf(text, size, "%s of %s%s", doneText, totalText, left);
}

void FormatRunWritten(uint64_t entries, uint64_t bytes, const char* path,
                      const StatusFormat& format, char* text, size_t size) {
    char job[JOB_STATUS_TEXT_SIZE];
    FormatJobSize(MakeU128(entries), MakeU128(bytes), format, job, sizeof job);
    const char* name = FileName(OrEmpty(path));
    if (name[0] == '\0')
        snprintf(text, size, "%s written", job);
    else
        snprintf(text, size, "%s written to %s", job, name);
}

void FormatNoSpace(uint64_t needed, uint64_t available, const StatusFormat& format, char* text,
                   size_t size) {
    char neededText[96], availableText[96];
    FormatByteCount(MakeU128(needed), format, neededText, sizeof neededText);
    FormatByteCount(MakeU128(available), format, availableText, sizeof availableText);
    snprintf(text, size, "Not enough disk space: the list needs %s, %s are free", neededText,
             availableText);
}

int ProgressPosition(uint64_t done, U128 total) {
    if (IsZero(total))
        return 0;
    double share = (double)done / ToDouble(total);
    if (share >= 1)
        return PROGRESS_RANGE;
    return (int)(share * PROGRESS_RANGE);
}

void StatusPartEdges(int width, int edges[3]) {
    if (width < 0)
        width = 0;
    // The bar needs little room; part 1's longest text, a run's progress,
    // needs about 300 pixels, and part 0 takes what is left, half at least.
    const int kBarMin = 24, kBarMax = 160, kTextMax = 320;
    int bar = width / 8;
    if (bar < kBarMin)
        bar = kBarMin;
    if (bar > kBarMax)
        bar = kBarMax;
    int half = width - width / 2; // part 0's least share, rounded up
    int text = width - half - bar;
    if (text < 0) {
        bar += text; // too narrow for both: the bar shrinks first
        text = 0;
        if (bar < 0)
            bar = 0;
    }
    if (text > kTextMax)
        text = kTextMax;
    edges[0] = width - text - bar;
    edges[1] = edges[0] + text;
    edges[2] = -1;
}
