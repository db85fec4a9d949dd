// The judgement of a job and the words for every outcome, refusal and finding:
// the one place both front ends take them from.
#include "generate/judge.h"

#include <stdio.h>
#include <string.h>

#include "generate/codepage.h"
#include "generate/collision.h"
#include "generate/output_file.h"
#include "generate/prepared_job.h"
#include "text/utf.h"

namespace {

// Indexed by variable number (0 for A, 1 for B, 2 for C); the extra element holds the string's
// terminating null.
const char kLetters[JOB_VARIABLES + 1] = "ABC";

std::string TemplateName(bool inDestination) {
    return inDestination ? "the destination template" : "the URL template";
}

// 24 bytes hold the 20 digits of the largest 64-bit value plus the terminating null.
std::string Number(uint64_t value) {
    char text[24];
    snprintf(text, sizeof text, "%llu", (unsigned long long)value);
    return text;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A character as a message names it: "З" (U+0417), "x", or U+0001 for one
// that cannot be seen.
std::string CodePointName(uint32_t codePoint) {
    // C0 controls, DEL and C1 controls come back as the bare code ("U+0007"). Printable ASCII
    // comes back quoted alone ("x"). Anything else is quoted with its code after it, so 0xE9 gives
    // "é" (U+00E9).
    char hex[16];
    snprintf(hex, sizeof hex, "U+%04X", (unsigned)codePoint);
    if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0))
        return hex;
    std::string utf8;
    AppendUtf8(utf8, codePoint);
    return codePoint < 0x80 ? Quoted(utf8) : Quoted(utf8) + " (" + hex + ")";
}

// "A=01, B=x": the values of one entry, as the list shows them.
std::string EntryText(const PreparedJob& p, const uint64_t index[]) {
    // index[v] is the position of v's value within its range, and RenderValueAt renders it with
    // the variable's kind and width. Variables that are off are skipped, so they add no "X=" part.
    std::string text;
    for (int v = 0; v < JOB_VARIABLES; v++) {
        if (!p.job.variables[v].enabled)
            continue;
        char value[16];
        size_t length = RenderValueAt(p.job.variables[v], index[v], value);
        text += (text.empty() ? "" : ", ") + std::string(1, kLetters[v]) + "=" +
                std::string(value, length);
    }
    return text;
}

// True when any piece of the parsed template refers to variable v.
bool Uses(const ParsedTemplate& t, int v) {
    for (const TemplatePiece& piece : t.pieces)
        if (piece.variable == v)
            return true;
    return false;
}

void Add(JobJudgement* judgement, FindingKind kind, int variable, bool inDestination,
         const std::string& text, const std::string& brief) {
    judgement->findings.push_back(JobFinding{kind, variable, inDestination, text, brief});
}

// Walks the strays of the URL template (t = 0), then of the destination (t = 1). Each stray gives
// one finding tied to no variable (-1). An empty following means the "&" ends the template, which
// the text names instead of quoting.
void StrayFindings(const PreparedJob& p, JobJudgement* judgement) {
    const ParsedTemplate* tmpls[2] = {&p.url, &p.destination};
    for (int t = 0; t < 2; t++) {
        for (const TemplateStray& stray : tmpls[t]->strays) {
            std::string what = stray.following.empty()
                                   ? "the \"&\" at the end of " + TemplateName(t == 1)
                                   : Quoted("&" + stray.following) + " in " + TemplateName(t == 1);
            std::string shown =
                stray.following.empty()
                    ? std::string("the \"&\" at the end of the ") + (t == 1 ? "destination" : "URL")
                    : Quoted("&" + stray.following);
            Add(judgement, FINDING_NOT_A_VARIABLE, -1, t == 1,
                what + " is not a variable: write \"&&\" for a literal \"&\"",
                shown + " is not a variable: write \"&&\" for \"&\"");
        }
    }
}

// First pass: each variable that is off but used gives one finding, naming the first template that
// uses it (URL before destination).
void VariableFindings(const PreparedJob& p, JobJudgement* judgement) {
    const ParsedTemplate* tmpls[2] = {&p.url, &p.destination};
    for (int v = 0; v < JOB_VARIABLES; v++) {
        if (p.job.variables[v].enabled)
            continue;
        for (int t = 0; t < 2; t++) {
            if (!Uses(*tmpls[t], v))
                continue;
            std::string name = std::string("&") + kLetters[v], letter(1, kLetters[v]);
            Add(judgement, FINDING_VARIABLE_OFF, v, t == 1,
                Quoted(name) + " in " + TemplateName(t == 1) + " names " + letter +
                    ", which is off: switch " + letter + " on, or write " + Quoted("&" + name) +
                    " for the text " + Quoted(name),
                name + " is used but " + letter + " is off");
            break; // once for each variable
        }
    }
    // Second pass: a variable that is on, has two or more values and is used in neither template.
    // With one value nothing repeats, so it is not reported.
    for (int v = 0; v < JOB_VARIABLES; v++) {
        uint64_t n = p.values[v];
        if (!p.job.variables[v].enabled || n < 2 || Uses(p.url, v) || Uses(p.destination, v))
            continue;
        std::string letter(1, kLetters[v]);
        Add(judgement, FINDING_VARIABLE_UNUSED, v, false,
            letter + " is on with " + Number(n) + " values but in neither template: every entry " +
                "would be written " + Number(n) + " times; put \"&" + letter +
                "\" in a template, or switch " + letter + " off",
            letter + " is on but used in neither template: every entry repeats");
    }
}

// Only one template is checked for clashes: the destination when there is one, since it names the
// files, and otherwise the URL.
void CollisionFindings(const PreparedJob& p, JobJudgement* judgement) {
    bool byDestination = p.hasDestination;
    const ParsedTemplate& t = byDestination ? p.destination : p.url;
    Collision c;
    if (!FindCollision(t.pieces, p.job.variables, &c))
        return;
    std::string what = byDestination ? "destination" : "URL";
    std::string entries = "(" + EntryText(p, c.index[0]) + " and " + EntryText(p, c.index[1]) + ")";
    std::string advice;
    // c.missing >= 0 names a variable whose absence makes entries equal. Otherwise the values run
    // together. For example, with unpadded 1:12 ranges for A and B, A=1,B=12 and A=11,B=2 both
    // give "112".
    if (c.missing >= 0) {
        std::string letter(1, kLetters[c.missing]);
        advice = letter + " is missing from " + TemplateName(byDestination) + ": put \"&" + letter +
                 "\" in it";
    } else {
        advice = "values of changing width run together: put a character between the " +
                 std::string("variables, or pad them (01:12 for 1:12)");
    }
    // The finding's variable is c.missing, so it is -1 when the cause is values running together.
    Add(judgement, byDestination ? FINDING_SAME_DESTINATION : FINDING_SAME_URL, c.missing,
        byDestination,
        "entries share the " + what + " " + Quoted(c.text) + " " + entries + ": " + advice,
        "entries share the " + what + " " + Quoted(c.text));
}

// Requires a non-empty name, since it reads name[0] and name.back(). The caller only passes
// non-empty names. Blanks here are space, TAB, vertical tab and form feed.
bool BlankAtEnd(const std::string& name) {
    const char* blanks = " \t\v\f";
    return strchr(blanks, name[0]) || strchr(blanks, name.back());
}

// The folder or file name of the destination that aria2 would trim or drop, as
// the first entry shows it ("" for an empty one).
std::string BadNameText(const PreparedJob& p) {
    // Only entry 0 is expanded, so the name shown is the first entry's.
    std::string url, destination;
    ExpandPrepared(p, MakeU128(0), &url, &destination);
    size_t begin = 0;
    while (begin < destination.size() && IsPathSeparator(destination[begin]))
        begin++; // the root
    // The loop runs to i == size so that the last name, which has no separator after it, is
    // checked too. For "a/ b/c" it returns " b".
    for (size_t i = begin; i <= destination.size(); i++) {
        if (i < destination.size() && !IsPathSeparator(destination[i]))
            continue;
        std::string name = destination.substr(begin, i - begin);
        // An empty name counts only before the end. For "a//b" it returns "" at the second
        // separator, but a trailing separator ends the loop with no name.
        if (name.empty() ? i < destination.size() : BlankAtEnd(name))
            return name;
        begin = i + 1;
    }
    return std::string();
}

} // namespace

// Clears every output first, so a reused judgement carries nothing over. A job that fails its
// check gets only the reason text and no findings. A runnable one gets findings in this order:
// stray "&", variables, clash.
void JudgePrepared(const PreparedJob& p, JobJudgement* judgement) {
    judgement->refusal = p.check;
    judgement->reason.clear();
    judgement->findings.clear();
    if (p.check.outcome != RUN_CREATED) {
        judgement->reason = OutcomeText(p.check, p.job);
        return;
    }
    StrayFindings(p, judgement);
    VariableFindings(p, judgement);
    CollisionFindings(p, judgement);
}

// Prepares a local copy of the job and judges it; nothing from the preparation outlives the call.
void JudgeJob(const Job& job, JobJudgement* judgement) {
    PreparedJob p;
    PrepareJob(job, &p);
    JudgePrepared(p, judgement);
}

// Returns the first problem found, in the order step, width, range. It returns "" for a variable
// that is off or valid, and the caller then words the failure generically.
std::string BadRangeText(const JobVariable& v) {
    if (!v.enabled)
        return std::string();
    if (v.step == 0)
        return "the step is 0 (a step is a whole number from 1)";
    if (v.kind == VARIABLE_NUMBERS && v.width > JOB_MAX_WIDTH)
        return "the width " + Number(v.width) + " is above " + Number(JOB_MAX_WIDTH) + " digits";
    // Both ends are rendered through a copy with its start set to each end in turn, so letters
    // show as characters and numbers keep their padding. Numbers of width 2 running 9 to 3 give
    // "start 09 is above end 03".
    if (v.start > v.end) {
        char first[16], last[16];
        JobVariable plain = v;
        plain.step = 1;
        size_t n = RenderValueAt(plain, 0, first);
        plain.start = v.end;
        size_t m = RenderValueAt(plain, 0, last);
        return "start " + std::string(first, n) + " is above end " + std::string(last, m);
    }
    return std::string();
}

std::string OutcomeText(const RunResult& result, const Job& job) {
    std::string where = TemplateName(result.inDestination);
    std::string format = FormatName(job.format);
    // 48 bytes leave room for the 39 digits of a 128-bit value in RUN_NO_SPACE, and for the "0x.."
    // of REFUSE_NOT_UTF8.
    char number[48];
    switch (result.outcome) {
    // A created or cancelled run has nothing to report, so front ends get an empty text.
    case RUN_CREATED:
    case RUN_CANCELLED:
        return std::string();
    case RUN_BAD_RANGE: {
        // A variable outside 0..2 (such as -1) falls back to A, which keeps the kLetters and
        // variables indexes in bounds.
        int v = result.variable >= 0 && result.variable < JOB_VARIABLES ? result.variable : 0;
        std::string what = BadRangeText(job.variables[v]);
        return "variable " + std::string(1, kLetters[v]) + ": " +
               (what.empty() ? "the range cannot run" : what);
    }
    case RUN_LINE_TOO_LONG:
        return std::string("an expanded ") + (result.inDestination ? "destination" : "URL") +
               " would be longer than " + Number(job.maxLine) + " characters";
    case RUN_NO_SPACE: {
        std::string text = "not enough free space (the list needs ";
        text += ToDecimal(result.bytesNeeded, number, sizeof number);
        text += " bytes, ";
        text += ToDecimal(MakeU128(result.bytesFree), number, sizeof number);
        return text + " are free)";
    }
    case RUN_FILE_ERROR: {
        char system[256];
        SystemErrorText(result.error, system, sizeof system);
        return system;
    }
    // A refusal is worded by the second switch, from result.refusal.
    case RUN_REFUSED:
        break;
    }
    switch (result.refusal) {
    case REFUSE_LINE_BREAK:
        return where + " holds a line break (CR or LF)";
    case REFUSE_NEEDS_DESTINATION:
        return "a " + format + " list needs a destination template";
    case REFUSE_NO_DESTINATION:
        return "a " + format + " list holds URLs only: the destination template would be lost";
    case REFUSE_TAB:
        return "an expanded destination would hold a TAB, which aria2 misreads";
    case REFUSE_URL_START: {
        // The reader is chosen by format: aria2, then urls (wget), and curl for anything else.
        const char* reader = job.format == FORMAT_ARIA2  ? "aria2 reads as a comment or an option"
                             : job.format == FORMAT_URLS ? "wget trims or reads as no URL"
                                                         : "curl reads as no URL";
        return std::string("an expanded URL would start with \"#\", a blank or a control "
                           "character, which ") +
               reader + ": remove it from the start of the URL template";
    }
    case REFUSE_EMPTY_FILE_NAME:
        return "an expanded destination would name a folder, not a file";
    case REFUSE_EMPTY_URL:
        return "every entry's URL would be empty: the URL template is empty or holds only "
               "variables that are off";
    case REFUSE_BLANK_NAME: {
        // The refusal carries no name, so the job is prepared again to find it in entry 0's
        // destination.
        PreparedJob p;
        PrepareJob(job, &p);
        std::string name = BadNameText(p);
        if (name.empty())
            return "aria2 drops an empty folder name: the destination holds two separators in a "
                   "row";
        return "aria2 trims blanks at the ends of folder and file names: " + Quoted(name) +
               " in the destination would lose them";
    }
    case REFUSE_CODE_PAGE:
        return "the GRX list cannot hold " + CodePointName(result.codePoint) + " (code page " +
               Number(ListCodePage()) + "): choose another list type, or change " +
               (result.inDestination ? "the destination" : "the URL");
    case REFUSE_NOT_UTF8:
        snprintf(number, sizeof number, "0x%02X", (unsigned)result.codePoint);
        return where + " is not UTF-8 text (byte " + number + "), which a GRX list needs";
    // Takes the first two characters of entry 0's destination, so "C:x" gives "C:" and the advice
    // "C:\folder\...".
    case REFUSE_DRIVE_RELATIVE: {
        PreparedJob p;
        PrepareJob(job, &p);
        std::string url, drive;
        ExpandPrepared(p, MakeU128(0), &url, &drive);
        drive = drive.substr(0, 2);
        return Quoted(drive) + " without a folder after it names the current folder of drive " +
               drive + ", which aria2 does not know: write " + Quoted(drive + "\\folder\\...") +
               ", or a destination without a drive";
    }
    // REFUSE_NONE with RUN_REFUSED, or any unlisted value, ends in the generic text below.
    case REFUSE_NONE:
        break;
    }
    return "the job cannot be run";
}
