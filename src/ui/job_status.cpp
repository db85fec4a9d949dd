#include "ui/job_status.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "generate/judge.h"
#include "generate/range.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "text/utf.h"

namespace {

const char kLetters[JOB_VARIABLES + 1] = "ABC";

const char* OrEmpty(const char* text) {
    return text ? text : "";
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
    if (!IsDigit(*p))
        return NUMBER_NONE;
    while (IsDigit(*p))
        p++;
    while (IsBlank(*p))
        p++;
    // Digits alone, but too many or negative; anything after them ("12O") is no number.
    return *p == '\0' ? NUMBER_OUT_OF_RANGE : NUMBER_NONE;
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
    if (width > JOB_MAX_WIDTH)
        return Say(text, size, "%c: start can have at most %d digits", letter, (int)JOB_MAX_WIDTH);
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

// The templates the job takes: a URL list takes no destination.
int Templates(const DialogFields& fields, NamedTemplate out[2]) {
    out[0] = {"URL", OrEmpty(fields.url)};
    out[1] = {"Download to", fields.format == FORMAT_URLS ? "" : OrEmpty(fields.destination)};
    return fields.format == FORMAT_URLS ? 1 : 2;
}

// The dialog's job for the fields, under its rules (GRX, widths as typed,
// lines of at most 256 characters); false when a variable is not valid.
bool FieldsJob(const DialogFields& fields, Settings* settings, Job* job) {
    JobVariable variables[JOB_VARIABLES];
    if (DialogVariables(fields.variables, variables) != DIALOG_CREATED)
        return false;
    *settings = Settings();
    settings->Format = (uint32_t)fields.format;
    snprintf(settings->URL, sizeof settings->URL, "%s", OrEmpty(fields.url));
    snprintf(settings->DownloadDestination, sizeof settings->DownloadDestination, "%s",
             OrEmpty(fields.destination));
    *job = DialogJob(*settings, variables);
    return true;
}

// The core's judgement of the fields' job; false when Start would refuse the
// fields (the reason tells why), so that only a job that can run is asked about.
bool Judge(const DialogFields& fields, JobJudgement* judgement) {
    char reason[JOB_STATUS_TEXT_SIZE];
    if (FieldsReason(fields, reason, sizeof reason))
        return false;
    Settings settings; // the job points into its texts
    Job job;
    if (!FieldsJob(fields, &settings, &job))
        return false;
    JudgeJob(job, judgement);
    return judgement->refusal.outcome == RUN_CREATED;
}

// A finding as a sentence of its own: a capital first letter and a full stop.
std::string Sentence(const std::string& text) {
    std::string s = text;
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = (char)(s[0] - 'a' + 'A');
    if (!s.empty() && s.back() != '.')
        s += '.';
    return s;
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
    // The run reads no more of a template than its field holds, in the
    // characters the field counts (UTF-16 units).
    NamedTemplate templates[2];
    for (int i = 0, n = Templates(fields, templates); i < n; i++)
        if (Utf16Length(templates[i].text, strlen(templates[i].text)) > SETTINGS_LONG_CHARS)
            return Say(text, size, "%s: the template is longer than %d characters",
                       templates[i].name, (int)SETTINGS_LONG_CHARS);
    for (int v = 0; v < JOB_VARIABLES; v++)
        if (fields.variables[v].enabled && VariableReason(v, fields.variables[v], text, size))
            return true;
    // The variables are valid: what is left is the core's check of the job.
    Settings settings; // the job points into its texts
    Job job;
    RunResult result;
    if (!FieldsJob(fields, &settings, &job) || CheckJob(job, &result) == RUN_CREATED)
        return false;
    const char* name = result.inDestination ? "Download to" : "URL";
    switch (result.outcome) {
    case RUN_LINE_TOO_LONG:
        return Say(text, size, "%s: a line would be longer than %d characters", name,
                   (int)DIALOG_MAX_LINE);
    case RUN_REFUSED: {
        // The core's own words, as the run and the console program say it.
        StatusSentence(DialogRefusalText(result, job), text, size);
        return true;
    }
    default: // the variables were checked above; a range the core refuses anyway
        return Say(text, size, "%c: start is above end",
                   result.variable >= 0 ? kLetters[result.variable] : '?');
    }
}

bool FieldsWarning(const DialogFields& fields, char* text, size_t size) {
    if (size > 0)
        text[0] = '\0';
    JobJudgement judgement;
    if (!Judge(fields, &judgement) || judgement.findings.empty())
        return false;
    // One line shows one finding: the one whose list loses most comes first.
    static const FindingKind kOrder[] = {FINDING_VARIABLE_OFF, FINDING_NOT_A_VARIABLE,
                                         FINDING_VARIABLE_UNUSED, FINDING_SAME_DESTINATION,
                                         FINDING_SAME_URL};
    for (FindingKind kind : kOrder)
        for (const JobFinding& finding : judgement.findings)
            if (finding.kind == kind)
                return Say(text, size, "%s", finding.brief.c_str());
    return Say(text, size, "%s", judgement.findings.front().brief.c_str());
}

bool FieldsQuestion(const DialogFields& fields, std::string* question) {
    question->clear();
    JobJudgement judgement;
    if (!Judge(fields, &judgement) || judgement.findings.empty())
        return false;
    // A template full of stray '&'s makes many findings: the first few tell enough.
    const size_t kShown = 4;
    *question = "The list may not be what you mean:\n";
    for (size_t i = 0; i < judgement.findings.size() && i < kShown; i++)
        *question += "\n" + Sentence(judgement.findings[i].text) + "\n";
    if (judgement.findings.size() > kShown)
        *question += "\n(and " + std::to_string(judgement.findings.size() - kShown) + " more)\n";
    *question += "\nWrite the list anyway?";
    return true;
}

bool CountFields(const DialogFields& fields, JobCount* count) {
    Settings settings; // the job points into its texts
    Job job;
    RunResult result;
    if (!FieldsJob(fields, &settings, &job) || CheckJob(job, &result) != RUN_CREATED)
        return false;
    *count = CountJob(job);
    return true;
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

int ProgressPosition(uint64_t done, U128 total) {
    if (IsZero(total))
        return 0;
    if (Compare(MakeU128(done), total) >= 0)
        return PROGRESS_RANGE;
    if (FitsU64(total) && done <= UINT64_MAX / PROGRESS_RANGE)
        return (int)(done * PROGRESS_RANGE / total.lo); // exact where it can be
    double share = (double)done / ToDouble(total);
    if (share >= 1)
        return PROGRESS_RANGE;
    return (int)(share * PROGRESS_RANGE);
}

unsigned GroupingFromLocale(const char* grouping) {
    unsigned value = 0;
    bool repeats = false; // the text ends in ";0": the last group repeats
    for (const char* p = grouping; *p; p++) {
        if (!IsDigit(*p))
            continue;
        if (*p == '0' && p[1] == '\0' && p > grouping) {
            repeats = true;
            break;
        }
        value = value * 10 + (unsigned)(*p - '0');
    }
    return repeats || value == 0 ? value : value * 10;
}

int StatusPartEdges(int width, bool running, int barLeast, int edges[2]) {
    if (!running) {
        edges[0] = -1;
        return 1;
    }
    if (width < 0)
        width = 0;
    int part0 = width / 2;
    if (width - part0 < barLeast)
        part0 = width > barLeast ? width - barLeast : 0;
    edges[0] = part0;
    edges[1] = -1;
    return 2;
}
