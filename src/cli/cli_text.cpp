/*
 * Turns the job core's figures into what quorvel-cli prints: the count line, the preview, the
 * progress line, the outcome message with its exit status, and the help text. The helpers in the
 * anonymous namespace format numbers for these lines: exact 128-bit decimals, digit groups, byte
 * sizes and time left. WritePreview builds each entry from its index through ExpandPrepared and
 * sends it through WriteText, so a console shows every character. DescribeOutcome maps a RunResult
 * to CLI_OK, CLI_FAILED or CLI_USAGE.
 */
#include "cli/cli_text.h"

#include <math.h>
#include <stdio.h>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "generate/judge.h"
#include "generate/prepared_job.h"
#include "resources/resource.h"

namespace {

std::string Decimal(U128 value) {
    // 48 bytes hold the 39 digits of the largest 128-bit value and the terminating NUL.
    char text[48];
    return ToDecimal(value, text, sizeof text);
}

// 1234567 -> "1,234,567": a progress line is read at a glance.
std::string Grouped(uint64_t value) {
    // A uint64_t has at most 20 digits, so 24 bytes always suffice.
    char digits[24];
    snprintf(digits, sizeof digits, "%llu", (unsigned long long)value);
    std::string out;
    int n = 0;
    while (digits[n])
        n++;
    for (int i = 0; i < n; i++) {
        // A comma goes before each digit that has a multiple of three digits after it: for n = 7,
        // before indices 1 and 4, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// "82 B", "41.0 MB": in whole numbers, so that every system rounds alike.
std::string Bytes(uint64_t bytes) {
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    char text[32];
    if (bytes < 1000) {
        snprintf(text, sizeof text, "%llu B", (unsigned long long)bytes);
        return text;
    }
    // The value in tenths of the unit, rounded; the next unit once it shows 1000.0.
    uint64_t tenth = 100; // a tenth of a kB
    int unit = 0;
    uint64_t tenths = 0;
    for (;;) {
        // Rounds half up. 999,950 bytes gives 9999 + 1 = 10000 tenths of a kB and so moves on to
        // "1.0 MB" instead of "1000.0 kB".
        tenths = bytes / tenth + (bytes % tenth >= tenth / 2 ? 1 : 0);
        // It stops at EB because kUnits has six entries. There tenth is 10^17, which still fits in
        // 64 bits.
        if (tenths < 10000 || unit == 5)
            break;
        tenth *= 1000;
        unit++;
    }
    snprintf(text, sizeof text, "%llu.%llu %s", (unsigned long long)(tenths / 10),
             (unsigned long long)(tenths % 10), kUnits[unit]);
    return text;
}

std::string TimeLeft(double seconds) {
    char text[40];
    double days = seconds / (24 * 3600), years = days / 365.25;
    // Under an hour it shows m:ss, so 187.4 seconds becomes "3:07 left". Under 100 hours it shows
    // h:mm:ss with at most 99 hours, then whole days below 1000, then years, and exponent form
    // from a million years on, so the text stays short.
    if (seconds < 3600)
        snprintf(text, sizeof text, "%d:%02d left", (int)(seconds + 0.5) / 60,
                 (int)(seconds + 0.5) % 60);
    else if (seconds < 100.0 * 3600)
        snprintf(text, sizeof text, "%d:%02d:%02d left", (int)(seconds + 0.5) / 3600,
                 (int)(seconds + 0.5) / 60 % 60, (int)(seconds + 0.5) % 60);
    else if (days < 1000)
        snprintf(text, sizeof text, "%.0f days left", days);
    else if (years < 1e6)
        snprintf(text, sizeof text, "%.0f years left", years);
    else
        snprintf(text, sizeof text, "%.1e years left", years);
    return text;
}

// The caller's url and destination strings are reused for every entry. Returns false as soon as
// the write fails.
bool WriteEntry(const PreparedJob& job, U128 index, std::string* url, std::string* destination,
                FILE* out) {
    ExpandPrepared(job, index, url, destination);
    std::string line = *url;
    if (job.hasDestination)
        line += " -> " + *destination;
    line += '\n';
    return WriteText(out, line.data(), line.size()); // a console shows every character
}

} // namespace

std::string CountLine(const JobCount& count) {
    // The singular is used only for exactly 1, so 0 reads "0 entries".
    bool oneEntry = Compare(count.entries, MakeU128(1)) == 0;
    bool oneByte = Compare(count.bytes, MakeU128(1)) == 0;
    // When the byte total overflowed 128 bits, that figure is replaced by text.
    std::string bytes = count.overflow ? "more than 2^128" : Decimal(count.bytes);
    return Decimal(count.entries) + (oneEntry ? " entry, " : " entries, ") + bytes +
           (oneByte ? " byte" : " bytes");
}

bool WritePreview(const PreparedJob& job, const JobSlice& slice, uint64_t count, FILE* out) {
    std::string url, destination;
    U128 entries = slice.count;
    // first is the smaller of the slice's entry count and count. It is at most count, so it always
    // fits in first.lo.
    U128 first = FitsU64(entries) && entries.lo < count ? entries : MakeU128(count);
    for (uint64_t i = 0; i < first.lo; i++)
        if (!WriteEntry(job, Add(slice.first, MakeU128(i)), &url, &destination, out))
            return false;
    // The last entries: those after the first ones, at most count of them.
    U128 rest = Sub(entries, first);
    U128 skipped = MakeU128(0);
    // Example with 10 entries and count 3: indices 0 to 2 are written, rest is 7, so 4 are skipped
    // after "...", and then 7 to 9 are written. With 6 entries, rest is 3, which is not above
    // count, so 3 to 5 follow with no "..." and no entry is written twice.
    if (Compare(rest, MakeU128(count)) > 0) {
        skipped = Sub(rest, MakeU128(count));
        if (!WriteText(out, "...\n", 4))
            return false;
    }
    U128 index = Add(first, skipped);
    // Indices here are relative to the slice and are offset by slice.first when written.
    for (; Compare(index, entries) < 0; index = Add(index, MakeU128(1)))
        if (!WriteEntry(job, Add(slice.first, index), &url, &destination, out))
            return false;
    return true;
}

std::string ProgressLine(const ProgressFigures& figures) {
    double totalBytes = ToDouble(figures.totalBytes);
    // With a byte total of 0 the line shows 100%. A ratio above 1 is capped.
    double done = totalBytes > 0 ? (double)figures.bytes / totalBytes : 1.0;
    if (done > 1.0)
        done = 1.0;
    char percent[8];
    // floor keeps 100% for a finished run. "100%" fits in the 8-byte buffer.
    snprintf(percent, sizeof percent, "%3d%%", (int)floor(done * 100.0));
    std::string line = std::string(percent) + "  " + Grouped(figures.entries) +
                       (figures.entries == 1 ? " entry  " : " entries  ") + Bytes(figures.bytes);
    // Time left comes from the average rate over the whole run. It is left out until some bytes
    // and some time have passed, so there is no division by zero.
    if (figures.bytes > 0 && figures.seconds > 0) {
        double rate = (double)figures.bytes / figures.seconds;
        line += "  " + TimeLeft((totalBytes - (double)figures.bytes) / rate);
    }
    return line;
}

// The message is set for every outcome, including RUN_CREATED and RUN_CANCELLED, which return
// CLI_OK.
int DescribeOutcome(const RunResult& result, const Job& job, std::string* message) {
    *message = OutcomeText(result, job);
    switch (result.outcome) {
    case RUN_CREATED:
    case RUN_CANCELLED:
        return CLI_OK;
    case RUN_NO_SPACE:
    case RUN_FILE_ERROR: // the words of the core, after the place that failed
        *message = (job.outputPath ? std::string("-o ") + job.outputPath : "standard output") +
                   ": " + *message;
        return CLI_FAILED;
    case RUN_REFUSED: // a format without its destination, or with one it would lose
        // Only a missing destination or an unwanted destination counts as a usage error. Any other
        // refusal returns CLI_FAILED.
        return result.refusal == REFUSE_NEEDS_DESTINATION || result.refusal == REFUSE_NO_DESTINATION
                   ? CLI_USAGE
                   : CLI_FAILED;
    default:
        return CLI_FAILED;
    }
}

// It returns a string literal, so the pointer stays valid for the whole program.
const char* HelpText() {
    return "Usage: quorvel-cli [OPTIONS] URL-TEMPLATE [DESTINATION-TEMPLATE]\n"
           "Writes a download list: one entry for every combination of the range\n"
           "variables &A, &B and &C in the templates (either case; && is a literal &).\n"
           "\n"
           "Options:\n"
           "  -A, -B, -C START:END[:STEP]\n"
           "                  switch a variable on with its range\n"
           "                  (A outermost, C innermost)\n"
           "  -o, --output FILE\n"
           "                  write the list to FILE, replaced only once the list is\n"
           "                  complete (- or no -o: standard output)\n"
           "  -f, --format FORMAT\n"
           "                  grx (default), aria2 (aria2c -i), curl (curl -K) or urls\n"
           "                  (one URL a line, for wget -i); grx needs a destination,\n"
           "                  urls takes none\n"
           "  --part K/N      write only the K-th of N consecutive parts of the list\n"
           "                  (each part of a curl list has its header)\n"
           "  -n, --count     print \"N entries, M bytes\" and write nothing\n"
           "  -p, --preview N print the first N and the last N entries, then the count,\n"
           "                  and write nothing\n"
           "  -q, --quiet     no progress line\n"
           "  -h, --help      this help\n"
           "  -V, --version   the version\n"
           "\n"
           "Ranges: START and END are 1 to 15 digits (at most 4294967295) or single\n"
           "letters of the same case; STEP is a whole number from 1.\n"
           "  001:120  001, 002, ... 120      1:250     1, 2, ... 250\n"
           "  0:100:5  0, 5, ... 100          a:z:2     a, c, ... y\n"
           "  01:100   an error: start and end need the same number of digits\n"
           "\n"
           "Examples:\n"
           "  quorvel-cli -f aria2 -A 001:120 -o list.txt \\\n"
           "      'https://example.org/photos/img&A.jpg' 'photos/&A.jpg'\n"
           "  aria2c -i list.txt\n"
           "\n"
           "  quorvel-cli -f curl -A 1:250 \\\n"
           "      'https://example.org/list?page=&A' 'pages/&A.html' | curl -K -\n"
           "\n"
           "  quorvel-cli -f urls -A a:c -B 00:95:5 'https://example.org/&A/&B.png' >u.txt\n"
           "  wget -x -i u.txt\n"
           "\n"
           "  quorvel-cli -p 2 -f urls -A 2001:2024 -B 01:12 'https://example.org/&A/&B/'\n"
           "\n"
           "  for k in 1 2 3 4; do   # a large job fed to aria2 in four parts\n"
           "    quorvel-cli --part $k/4 -f aria2 -A 0000000:9999999 \\\n"
           "        'https://example.org/&A.bin' 'd/&A.bin' | aria2c -d dl -i -\n"
           "  done\n"
           "\n"
           "Exit status: 0 done (also when the reader of a pipe stops early, as head\n"
           "does); 1 the list cannot be written (a bad range, a finding or refusal,\n"
           "an output error); 2 a usage error; 129, 130 or 143 stopped by SIGHUP (a\n"
           "closed terminal), Ctrl-C or SIGTERM (the output file is left as it was).\n";
}
