/*
 * Turns quorvel-cli's command line into a Job in two steps. ParseArguments has CLI11 collect
 * strings and flags into CliArguments and reports usage errors such as unknown, repeated or
 * valueless options. BuildJob runs afterwards and checks the texts: --part and -p by their own
 * parsers, the format by name, and each given -A/-B/-C range through ParseRange into a
 * JobVariable. When a range fails, RangeMessage splits the raw text again and builds a message
 * with a corrected command line to try. The Job keeps c_str pointers into the CliArguments
 * strings, so those arguments must outlive the job.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <string.h>

#include "generate/judge.h"
#include <vector>

namespace {

// The largest uint32_t; ranges and steps are stored in 32-bit fields, so larger values are
// refused, not truncated.
const uint64_t kMaxValue = 4294967295u;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// Decimal digits only, at most maxDigits of them; false for anything else. The
// value may pass 32 bits (15 digits fit 64 bits): the caller checks it.
bool ReadDigits(const std::string& text, size_t maxDigits, uint64_t* value) {
    // Empty or overlong text is refused before any digit is read, and *value is written only on
    // success. The largest maxDigits any caller here passes is 18, and eighteen nines are still
    // below 2^64, so n never wraps.
    if (text.empty() || text.size() > maxDigits)
        return false;
    uint64_t n = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        n = n * 10 + (uint64_t)(c - '0');
    }
    *value = n;
    return true;
}

// A lone "0" has no leading zero; "07" has one.
bool HasLeadingZero(const std::string& digits) {
    return digits.size() > 1 && digits[0] == '0';
}

} // namespace

namespace {

enum TextKind { TEXT_OTHER, TEXT_DIGITS, TEXT_LETTER };

// Only one ASCII letter counts as a letter. Any run of digits, however long, is TEXT_DIGITS; the
// length is checked later by ReadDigits. Empty text is TEXT_OTHER.
TextKind KindOf(const std::string& text) {
    if (text.size() == 1 && (IsLower(text[0]) || IsUpper(text[0])))
        return TEXT_LETTER;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return TEXT_DIGITS;
    return TEXT_OTHER;
}

} // namespace

// Splits at the first and second colon, and a third colon is a syntax error. For "0:100:5": colon
// 1, second 5, start "0", end "100", step "5". *variable is written only when the result is
// RANGE_OK.
RangeError ParseRange(const char* text, JobVariable* variable) {
    std::string whole(text);
    size_t colon = whole.find(':');
    if (colon == std::string::npos)
        return RANGE_SYNTAX;
    size_t second = whole.find(':', colon + 1);
    if (second != std::string::npos && whole.find(':', second + 1) != std::string::npos)
        return RANGE_SYNTAX;
    std::string start = whole.substr(0, colon);
    // With no second colon, the length npos takes the rest; otherwise the length is second - colon
    // - 1, which stops before the step.
    std::string end =
        whole.substr(colon + 1, second == std::string::npos ? second : second - colon - 1);

    JobVariable v{};
    v.enabled = true;
    v.step = 1;
    if (second != std::string::npos) {
        // A step is a count, not a rendered value: leading zeros say nothing.
        std::string step = whole.substr(second + 1);
        if (step.empty())
            return RANGE_EMPTY_STEP;
        // For "005", significant is 2 and "5" is read. A step with a non-digit, such as "x", fails
        // in ReadDigits below.
        size_t significant = step.find_first_not_of('0');
        if (!step.empty() && significant == std::string::npos)
            return RANGE_BAD_STEP; // all zeros
        uint64_t value = 0;
        // Ten digits reach at most 9999999999, which fits in 64 bits; the comparison with
        // kMaxValue then rejects anything above 32 bits.
        if (step.empty() || !ReadDigits(step.substr(significant), 10, &value) || value > kMaxValue)
            return RANGE_BAD_STEP;
        v.step = (uint32_t)value;
    }

    // Kinds are checked before letters or numbers are read: "ab:c" gives RANGE_INVALID, "a:5"
    // gives RANGE_MIXED.
    TextKind startKind = KindOf(start), endKind = KindOf(end);
    if (startKind == TEXT_OTHER || endKind == TEXT_OTHER)
        return RANGE_INVALID;
    if (startKind != endKind)
        return RANGE_MIXED;
    if (startKind == TEXT_LETTER) {
        // "a:Z" is mixed; within one case, character order is alphabetical order.
        if (IsLower(start[0]) != IsLower(end[0]))
            return RANGE_MIXED;
        if (start[0] > end[0])
            return RANGE_START_ABOVE_END;
        v.kind = VARIABLE_LETTERS;
        // Cast through unsigned char so the character code cannot become negative before widening.
        v.start = (uint32_t)(unsigned char)start[0];
        v.end = (uint32_t)(unsigned char)end[0];
        v.width = 1;
        *variable = v;
        return RANGE_OK;
    }

    uint64_t first = 0, last = 0;
    // Text longer than JOB_MAX_WIDTH digits is RANGE_INVALID, not RANGE_TOO_LARGE; RangeMessage
    // reports its digit count.
    if (!ReadDigits(start, JOB_MAX_WIDTH, &first) || !ReadDigits(end, JOB_MAX_WIDTH, &last))
        return RANGE_INVALID;
    if (first > kMaxValue || last > kMaxValue)
        return RANGE_TOO_LARGE;
    // Padding is asked for by START's zeros: 01:100 cannot say which width.
    if (start.size() != end.size() && HasLeadingZero(start))
        return RANGE_DIGITS_DIFFER;
    if (first > last)
        return RANGE_START_ABOVE_END;
    v.kind = VARIABLE_NUMBERS;
    v.start = (uint32_t)first;
    v.end = (uint32_t)last;
    // "00:99" gives width 2 and "1:9" width 1. "1:100" gives width 0; lengths can differ here only
    // when start has no leading zero.
    v.width = start.size() == end.size() ? (uint32_t)start.size() : 0;
    *variable = v;
    return RANGE_OK;
}

// Short texts for each error; RangeMessage gives the longer form with the option and a corrected
// range.
const char* RangeErrorText(RangeError error) {
    switch (error) {
    case RANGE_OK:
        return "";
    case RANGE_SYNTAX:
        return "expected START:END or START:END:STEP";
    case RANGE_INVALID:
        return "invalid number (START and END are 1 to 15 digits, or single letters)";
    case RANGE_TOO_LARGE:
        return "invalid number (at most 4294967295)";
    case RANGE_MIXED:
        return "start and end must both be numbers, or letters of the same case";
    case RANGE_DIGITS_DIFFER:
        return "start and end need the same number of digits when start has a leading zero";
    case RANGE_START_ABOVE_END:
        return "start is above end";
    case RANGE_BAD_STEP:
        return "step must be a whole number from 1 to 4294967295";
    case RANGE_EMPTY_STEP:
        return "the step after the second ':' is empty (drop the ':' for a step of 1)";
    }
    return "";
}

namespace {

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// The part of a range text that is neither 1 to 15 digits nor one letter.
std::string BadPart(const std::string& start, const std::string& end) {
    // For "12:x" this picks "x"; start is chosen only when it is the part at fault.
    return KindOf(start) == TEXT_OTHER || start.size() > JOB_MAX_WIDTH ? start : end;
}

} // namespace

// Splits text the same way ParseRange does, so it must receive the same text and the error
// ParseRange returned for it. An out-of-range variable index falls back to the letter A.
std::string RangeMessage(int variable, const char* text, RangeError error) {
    const char letter = "ABC"[variable >= 0 && variable < JOB_VARIABLES ? variable : 0];
    const std::string option = std::string("-") + letter + " ";
    std::string whole(text);
    size_t colon = whole.find(':');
    // Without a colon, start is the whole text and end and step stay empty.
    size_t second = colon == std::string::npos ? colon : whole.find(':', colon + 1);
    std::string start = whole.substr(0, colon);
    std::string end =
        colon == std::string::npos
            ? std::string()
            : whole.substr(colon + 1,
                           second == std::string::npos ? std::string::npos : second - colon - 1);
    std::string step = second == std::string::npos ? std::string() : whole.substr(second + 1);
    std::string what;
    switch (error) {
    case RANGE_OK:
        return std::string();
    case RANGE_SYNTAX:
        what = "expected START:END or START:END:STEP: write " + option + "1:10, or " + option +
               "0:100:5 for every fifth value";
        break;
    case RANGE_INVALID: {
        std::string bad = BadPart(start, end);
        if (KindOf(bad) == TEXT_DIGITS)
            what = Quote(bad) + " has " + std::to_string(bad.size()) +
                   " digits: a value has at most 15 (and is at most 4294967295)";
        else
            what = Quote(bad) + " is neither a number nor a single letter: write numbers (" +
                   option + "1:10) or letters (" + option + "a:z)";
        break;
    }
    case RANGE_TOO_LARGE: {
        uint64_t first = 0;
        // Start is named when it reads as digits and exceeds kMaxValue; otherwise end must be the
        // value that was too large.
        std::string big =
            ReadDigits(start, JOB_MAX_WIDTH, &first) && first > kMaxValue ? start : end;
        what = big + " is above 4294967295, the largest value: write values up to 4294967295";
        break;
    }
    case RANGE_MIXED:
        what = "start " + Quote(start) + " and end " + Quote(end) +
               " must both be numbers, or letters of the same case: write " + option + "1:9, " +
               option + "a:z or " + option + "A:Z";
        break;
    case RANGE_DIGITS_DIFFER: {
        // For start "01" and end "100", plain is "1" and padded is "001", which suggests -A
        // 001:100 or -A 1:100. An all-zero start such as "00" keeps its last character, so plain
        // becomes "0".
        std::string plain = start.substr(start.find_first_not_of('0') == std::string::npos
                                             ? start.size() - 1
                                             : start.find_first_not_of('0'));
        std::string padded =
            std::string(end.size() > plain.size() ? end.size() - plain.size() : 0, '0') + plain;
        what = "start " + start + " has a leading zero but not the " + std::to_string(end.size()) +
               " digits of end " + end + ": write " + option + padded + ":" + end +
               " for padded values, or " + option + plain + ":" + end + " for plain ones";
        break;
    }
    case RANGE_START_ABOVE_END: {
        // The core's words, as the dialog shows them for its fields.
        JobVariable v{};
        v.enabled = true;
        v.step = 1;
        v.kind = KindOf(start) == TEXT_LETTER ? VARIABLE_LETTERS : VARIABLE_NUMBERS;
        v.start = v.kind == VARIABLE_LETTERS ? (uint32_t)(unsigned char)start[0]
                                             : (uint32_t)strtoul(start.c_str(), nullptr, 10);
        v.end = v.kind == VARIABLE_LETTERS ? (uint32_t)(unsigned char)end[0]
                                           : (uint32_t)strtoul(end.c_str(), nullptr, 10);
        v.width = start.size() == end.size() ? (uint32_t)start.size() : 0;
        what = BadRangeText(v) + ": write " + option + end + ":" + start +
               (step.empty() ? "" : ":" + step);
        break;
    }
    case RANGE_BAD_STEP:
        // Only a step of all zeros reaches this branch, since an empty step gives
        // RANGE_EMPTY_STEP; a variable with step 0 lets BadRangeText give the core's wording.
        if (step.find_first_not_of('0') == std::string::npos) {
            JobVariable v{};
            v.enabled = true;
            v.step = 0;
            what = BadRangeText(v) + ": write " + option + start + ":" + end + ":2, or " + option +
                   start + ":" + end + " for a step of 1";
        } else {
            what = "the step " + Quote(step) +
                   " is not a whole number from 1 to 4294967295: write " + option + start + ":" +
                   end + ":2, or " + option + start + ":" + end + " for a step of 1";
        }
        break;
    case RANGE_EMPTY_STEP:
        what = "the step after the second \":\" is empty: write " + option + start + ":" + end +
               " for a step of 1";
        break;
    }
    return "variable " + std::string(1, letter) + " (" + option + whole + "): " + what;
}

// "2/5" gives part 2 of 5. "0/3", "4/3", "3" and "a/3" are refused, and the outputs are written
// only on success.
bool ParsePart(const char* text, uint64_t* part, uint64_t* parts) {
    std::string whole(text);
    size_t slash = whole.find('/');
    uint64_t k = 0, n = 0;
    if (slash == std::string::npos || !ReadDigits(whole.substr(0, slash), 18, &k) ||
        !ReadDigits(whole.substr(slash + 1), 18, &n) || k < 1 || k > n)
        return false;
    *part = k;
    *parts = n;
    return true;
}

// Leading zeros are accepted ("007" is 7), but a count of 0 is refused.
bool ParsePreviewCount(const char* text, uint64_t* count) {
    uint64_t n = 0;
    // 18 digits keep the value in 64 bits; nobody previews more lines than that.
    if (!ReadDigits(text, 18, &n) || n < 1)
        return false;
    *count = n;
    return true;
}

namespace {

// The options that take a value, in the order of their slots below.
enum {
    // The first JOB_VARIABLES slots are read as the ranges of variables 0, 1, 2, so -A, -B and -C
    // must stay first and in this order.
    VALUE_A,
    VALUE_B,
    VALUE_C,
    VALUE_OUTPUT,
    VALUE_FORMAT,
    VALUE_PREVIEW,
    VALUE_PART,
    VALUE_OPTIONS
};
// Both arrays follow the enum. CLI11 gets the long names, and the duplicate message shows the
// short ones.
const char* const kValueOptionNames[VALUE_OPTIONS] = {
    "-A", "-B", "-C", "-o,--output", "-f,--format", "-p,--preview", "--part"};
const char* const kValueOptionShown[VALUE_OPTIONS] = {"-A", "-B", "-C", "-o", "-f", "-p", "--part"};

// The first argument that looks like an option but is none of ours: CLI11
// leaves it over, and may first complain of a missing template.
std::string UnknownOption(const std::vector<std::string>& remaining) {
    // The size check keeps a lone "-" (standard output) from being taken for an option.
    for (const std::string& arg : remaining)
        if (arg.size() > 1 && arg[0] == '-')
            return arg;
    return std::string();
}

} // namespace

int ParseArguments(int argc, const char* const* argv, CliArguments* arguments,
                   std::string* message) {
    *arguments = CliArguments{};
    CLI::App app{"quorvel-cli"};
    app.set_help_flag("-h,--help");
    // CLI11 reads /x as an option on Windows; here it is a path or template.
    app.allow_windows_style_options(false);
    // The version request is caught below as CallForVersion, and main prints the version text
    // itself.
    app.set_version_flag("-V,--version", std::string());
    // Values are collected into vectors, so that an option given twice is
    // reported rather than silently taking one of its values.
    std::vector<std::string> values[VALUE_OPTIONS];
    for (int i = 0; i < VALUE_OPTIONS; i++)
        app.add_option(kValueOptionNames[i], values[i])->allow_extra_args(false);
    app.add_flag("-n,--count", arguments->count);
    app.add_flag("-q,--quiet", arguments->quiet);
    // When URL-TEMPLATE is missing, CLI11 raises RequiredError, which is handled below.
    app.add_option("URL-TEMPLATE", arguments->url)->required();
    app.add_option("DESTINATION-TEMPLATE", arguments->destination);

    try {
        // CLI11 takes the program's name first, as main receives it.
        app.parse(argc, const_cast<char**>(argv));
    } catch (const CLI::CallForHelp&) {
        arguments->help = true;
        return CLI_OK;
    } catch (const CLI::CallForVersion&) {
        arguments->version = true;
        return CLI_OK;
    } catch (const CLI::RequiredError&) {
        // An unknown option given before the template leaves the template unfilled, so the option,
        // if there is one, is named instead of the missing template.
        std::string unknown = UnknownOption(app.remaining());
        *message = unknown.empty() ? "missing URL-TEMPLATE" : "unknown option '" + unknown + "'";
        return CLI_USAGE;
    } catch (const CLI::ExtrasError&) {
        std::vector<std::string> extra = app.remaining();
        std::string first = extra.empty() ? std::string() : extra[0];
        // ExtrasError comes from an unknown option or from a third positional word.
        if (first.size() > 1 && first[0] == '-')
            *message = "unknown option '" + first + "'";
        else
            *message = "unexpected argument '" + first + "' after the two templates";
        return CLI_USAGE;
    } catch (const CLI::ArgumentMismatch&) {
        // Only an option at the end of the line can lack its value: any other
        // takes the next argument, whatever it is.
        std::string last = argc > 1 ? argv[argc - 1] : "";
        *message = "option '" + last + "' needs a value";
        return CLI_USAGE;
    } catch (const CLI::ParseError& e) {
        *message = e.what();
        return CLI_USAGE;
    }

    // "-A 1:2 -A 3:4" ends here with "option -A given more than once".
    for (int i = 0; i < VALUE_OPTIONS; i++)
        if (values[i].size() > 1) {
            *message = std::string("option ") + kValueOptionShown[i] + " given more than once";
            return CLI_USAGE;
        }
    for (int i = 0; i < JOB_VARIABLES; i++) {
        arguments->rangeGiven[i] = !values[i].empty();
        if (arguments->rangeGiven[i])
            arguments->range[i] = values[i][0];
    }
    if (!values[VALUE_OUTPUT].empty()) {
        arguments->output = values[VALUE_OUTPUT][0];
        // An empty name is refused; "-" passes and BuildJob maps it to standard output.
        if (arguments->output.empty()) {
            *message = "option -o needs a file name, or - for standard output";
            return CLI_USAGE;
        }
    }
    if (!values[VALUE_FORMAT].empty())
        arguments->format = values[VALUE_FORMAT][0];
    arguments->partGiven = !values[VALUE_PART].empty();
    if (arguments->partGiven)
        arguments->part = values[VALUE_PART][0];
    arguments->previewGiven = !values[VALUE_PREVIEW].empty();
    if (arguments->previewGiven)
        arguments->preview = values[VALUE_PREVIEW][0];
    return CLI_OK;
}

// Range errors return CLI_FAILED, not CLI_USAGE, so main's Fail does not add the --help hint to a
// message that already shows a corrected range.
int BuildJob(const CliArguments& arguments, Job* job, uint64_t* preview, std::string* message) {
    *job = Job{};
    *preview = 0;
    uint64_t part = 0, parts = 0;
    // --part is parsed here only to check it; main parses it again to take the slice.
    if (arguments.partGiven && !ParsePart(arguments.part.c_str(), &part, &parts)) {
        *message = "--part " + arguments.part + ": expected K/N, whole numbers with 1 <= K <= N";
        return CLI_USAGE;
    }
    job->url = arguments.url.c_str();
    // An empty destination becomes nullptr, so the job has no destination template.
    job->destination = arguments.destination.empty() ? nullptr : arguments.destination.c_str();
    job->maxLine = 0; // no limit on the console: lines as long as the templates make them
    job->outputPath =
        arguments.output.empty() || arguments.output == "-" ? nullptr : arguments.output.c_str();

    // With no -f, the format is grx.
    const char* format = arguments.format.empty() ? "grx" : arguments.format.c_str();
    if (!FormatByName(format, &job->format)) {
        *message = std::string("-f ") + format + ": unknown format (grx, aria2, curl or urls)";
        return CLI_USAGE;
    }
    if (arguments.previewGiven && !ParsePreviewCount(arguments.preview.c_str(), preview)) {
        *message = "-p " + arguments.preview + ": not a whole number from 1";
        return CLI_USAGE;
    }
    // Variables without a range stay as Job{} left them.
    for (int i = 0; i < JOB_VARIABLES; i++) {
        if (!arguments.rangeGiven[i])
            continue;
        RangeError error = ParseRange(arguments.range[i].c_str(), &job->variables[i]);
        if (error != RANGE_OK) {
            *message = RangeMessage(i, arguments.range[i].c_str(), error);
            return CLI_FAILED;
        }
    }
    return CLI_OK;
}
