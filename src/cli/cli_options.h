// The console program's arguments: the option parser (CLI11), range texts
// (START:END[:STEP]) and the job built from them. Pure code, tested natively and
// under Wine; the platform and the run itself stay in cli_main.cpp and console_*.cpp.
#ifndef QUORVEL_CLI_OPTIONS_H
#define QUORVEL_CLI_OPTIONS_H

#include <stdint.h>
#include <string>

#include "generate/job.h"

// Exit statuses of quorvel-cli.
enum CliStatus {
    CLI_OK = 0,
    CLI_FAILED = 1, // the run cannot be done: a bad range, a line the format cannot carry, I/O
    CLI_USAGE = 2,  // the command line itself is wrong
};

// The arguments as given, before any of them is interpreted.
struct CliArguments {
    std::string url;
    std::string destination; // empty: none
    bool rangeGiven[JOB_VARIABLES];
    std::string range[JOB_VARIABLES];
    std::string output; // empty or "-": standard output
    std::string format; // empty: grx
    bool partGiven;
    std::string part; // --part's value as given
    bool previewGiven;
    std::string preview; // -p's value as given
    bool count;
    bool quiet;
    bool help;
    bool version;
};

// Parses argv with CLI11. CLI_OK, or CLI_USAGE with *message saying what is
// wrong (without the program's name and without the hint to --help).
int ParseArguments(int argc, const char* const* argv, CliArguments* arguments,
                   std::string* message);

enum RangeError {
    RANGE_OK,
    RANGE_SYNTAX,          // not START:END or START:END:STEP
    RANGE_INVALID,         // START or END is not 1 to 15 digits nor one letter
    RANGE_TOO_LARGE,       // a value above 4294967295
    RANGE_MIXED,           // a number with a letter, or letters of different case
    RANGE_DIGITS_DIFFER,   // lengths differ and one of them has a leading zero
    RANGE_START_ABOVE_END, // start above end
    RANGE_BAD_STEP,        // STEP is not a whole number from 1 to 4294967295
    RANGE_EMPTY_STEP,      // a second ':' with nothing after it
};

// Reads "START:END[:STEP]" into an enabled variable. Numbers of the same length
// are zero-padded to it; of different lengths, without a leading zero, plain.
RangeError ParseRange(const char* text, JobVariable* variable);

// What is wrong, as quorvel-cli says it after "-A 01:100: ".
const char* RangeErrorText(RangeError error);

// The whole message for a range that ParseRange refuses: the variable and its
// option, what is wrong (in the core's words where the dialog has the same
// fault) and what to write instead, as in
// "variable A (-A 5:1): start 5 is above end 1: write -A 1:5".
std::string RangeMessage(int variable, const char* text, RangeError error);

// Reads the value of --part, "K/N" with 1 <= K <= N. False for anything else.
bool ParsePart(const char* text, uint64_t* part, uint64_t* parts);

// Reads the value of --preview: a whole number from 1. False for anything else.
bool ParsePreviewCount(const char* text, uint64_t* count);

// The job of the arguments: templates, variables, format and output, pointing
// into arguments (which must outlive it), and the preview count (0: none).
// CLI_OK, or the status and *message for a bad range (CLI_FAILED), an unknown
// format, preview count or part (CLI_USAGE).
int BuildJob(const CliArguments& arguments, Job* job, uint64_t* preview, std::string* message);

#endif
