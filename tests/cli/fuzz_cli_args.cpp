// libFuzzer target: arbitrary command lines through the option parser and the
// job they build, and arbitrary range texts. A range that is accepted must be
// one the core can run: start at most end, a step from 1, a width of at most 15
// (letters: one character of one case).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace {

void Check(bool condition) {
    if (!condition)
        abort();
}

bool IsLetter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void CheckRange(const char* text) {
    JobVariable v{};
    RangeError error = ParseRange(text, &v);
    Check(strlen(RangeErrorText(error)) > 0 || error == RANGE_OK);
    Check(error == RANGE_OK || RangeMessage(1, text, error).compare(0, 14, "variable B (-B") == 0);
    if (error != RANGE_OK) {
        Check(!v.enabled);
        return;
    }
    Check(v.enabled && v.start <= v.end && v.step >= 1 && v.width <= JOB_MAX_WIDTH);
    if (v.kind == VARIABLE_LETTERS)
        Check(v.width == 1 && IsLetter(v.start) && IsLetter(v.end) &&
              (v.start >= 'a') == (v.end >= 'a'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is a command line: arguments separated by NUL bytes.
    std::string input((const char*)data, size);
    std::vector<std::string> args{"quorvel-cli"};
    size_t start = 0;
    for (size_t i = 0; i <= input.size(); i++)
        if (i == input.size() || input[i] == '\0') {
            args.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    for (size_t i = 1; i < args.size(); i++)
        CheckRange(args[i].c_str());

    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    CliArguments arguments;
    std::string message;
    int status = ParseArguments((int)argv.size(), argv.data(), &arguments, &message);
    Check(status == CLI_OK || (status == CLI_USAGE && !message.empty()));
    if (status != CLI_OK || arguments.help || arguments.version)
        return 0;
    Job job;
    uint64_t preview = 0;
    status = BuildJob(arguments, &job, &preview, &message);
    Check(status == CLI_OK || !message.empty());
    if (status == CLI_OK) {
        RunResult result;
        Check(CheckJob(job, &result) != RUN_BAD_RANGE);
    }
    return 0;
}
