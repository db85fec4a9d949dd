// What a job means and what is wrong with it, decided once for every front end.
//
// A refusal: the list would be unreadable or wrong whatever the user meant (a bad
// range, an empty URL, a character the format cannot carry...); nothing is written.
// A finding: the job can be written, but probably does not mean what the user
// typed (an '&' that names no variable, a variable used but off or on but
// unused, entries sharing a destination). The console program refuses every
// finding; the dialog asks before writing. Both show the words given here.
#ifndef QUORVEL_JUDGE_H
#define QUORVEL_JUDGE_H

#include <string>
#include <vector>

#include "generate/job.h"

struct PreparedJob;

enum FindingKind {
    FINDING_NOT_A_VARIABLE,   // '&' followed by what names no variable, or an '&' at the end
    FINDING_VARIABLE_OFF,     // a variable used in a template but switched off
    FINDING_VARIABLE_UNUSED,  // a variable on, with more than one value, used in neither template
    FINDING_SAME_DESTINATION, // two entries share a destination (formats with one)
    FINDING_SAME_URL,         // two entries share a URL (the urls format)
};

struct JobFinding {
    FindingKind kind;
    int variable;       // 0, 1, 2 for A, B, C; -1 when the finding names none
    bool inDestination; // the template the finding is in (URL when false)
    std::string text;   // the whole sentence, the same for every front end
    std::string brief;  // a shorter form of text for a status bar
};

struct JobJudgement {
    RunResult refusal;                // outcome RUN_CREATED when the job can be written
    std::string reason;               // the refusal in words; empty when there is none
    std::vector<JobFinding> findings; // empty when nothing looks amiss
};

// Judges a job without writing it: the refusals first (a refusal leaves the
// findings empty), then the findings in the order above. Exact and cheap enough
// to run on every change of a dialog's fields, for jobs of any size.
void JudgeJob(const Job& job, JobJudgement* judgement);
void JudgePrepared(const PreparedJob& job, JobJudgement* judgement);

// What is wrong with a variable's range that the core refuses (RUN_BAD_RANGE),
// in words both front ends show: "start 5 is above end 1", "the step is 0",
// "the width 16 is above 15". Empty for a range that can run.
std::string BadRangeText(const JobVariable& variable);

// The words for any outcome of RunJob other than RUN_CREATED and RUN_CANCELLED
// (a refusal, a file error, not enough space...).
std::string OutcomeText(const RunResult& result, const Job& job);

#endif
