// What quorvel-cli prints beside the list: the progress line and the count line.
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_options.h"
#include "cli/cli_text.h"
#include "generate/job.h"

namespace {

TEST(ProgressLine, Table) {
    const U128 kHuge = {1ull << 32, 0}; // 2^96
    struct Case {
        ProgressFigures figures;
        const char* line;
    } cases[] = {
        // Nothing written yet: no estimate.
        {{0, 0, MakeU128(1000), MakeU128(82000), 0.6}, "  0%  0 entries  0 B"},
        // 81918 bytes left at 82 bytes in 0.6 s: 599.4 s.
        {{1, 82, MakeU128(1000), MakeU128(82000), 0.6}, "  0%  1 entry  82 B  9:59 left"},
        // Percent of the bytes, rounded down; time left from the rate so far.
        {{500000, 41000000, MakeU128(1000000), MakeU128(82000000), 2.0},
         " 50%  500,000 entries  41.0 MB  0:02 left"},
        {{999999, 81999918, MakeU128(1000000), MakeU128(82000000), 75.0},
         " 99%  999,999 entries  82.0 MB  0:00 left"},
        // 7.1e9 bytes left at 1e9 a second; 12.3 % done.
        {{1234567, 999950000, MakeU128(10000000), MakeU128(8100000000ull), 1.0},
         " 12%  1,234,567 entries  1.0 GB  0:07 left"},
        // 1e9 bytes a second: hours up to 100, then days up to 1000, then years.
        {{1000000, 1000000000, MakeU128(0), MakeU128(4000000000000ull), 1.0},
         "  0%  1,000,000 entries  1.0 GB  1:06:39 left"}, // 3999 s
        {{1000000, 1000000000, MakeU128(0), MakeU128(360000000000000ull), 1.0},
         "  0%  1,000,000 entries  1.0 GB  99:59:59 left"}, // 359999 s
        {{1000000, 1000000000, MakeU128(0), MakeU128(361000000000000ull), 1.0},
         "  0%  1,000,000 entries  1.0 GB  4 days left"}, // 360999 s
        {{1000000, 1000000000, MakeU128(0), MakeU128(32000000000000000ull), 1.0},
         "  0%  1,000,000 entries  1.0 GB  370 days left"},
        {{1000000, 1000000000, MakeU128(0), MakeU128(320000000000000000ull), 1.0},
         "  0%  1,000,000 entries  1.0 GB  10 years left"}, // 3703 days
        // 2^96 bytes at (2^64 - 1) / 3 a second: 3 * 2^32 s, 408.3 years;
        // 2^128 bytes: 1.8e12 years.
        {{18446744073709551615ull, 18446744073709551615ull, kHuge, kHuge, 3.0},
         "  0%  18,446,744,073,709,551,615 entries  18.4 EB  408 years left"},
        {{18446744073709551615ull, 18446744073709551615ull, kHuge, U128{~0ull, ~0ull}, 3.0},
         "  0%  18,446,744,073,709,551,615 entries  18.4 EB  1.8e+12 years left"},
    };
    for (const Case& c : cases) {
        std::string line = ProgressLine(c.figures);
        EXPECT_EQ(line, c.line);
        EXPECT_LT(line.size(), 80u) << line;
    }
}

TEST(CountLine, NounsAndBigNumbers) {
    struct Case {
        JobCount count;
        const char* line;
    } cases[] = {
        {{MakeU128(1), MakeU128(7), false}, "1 entry, 7 bytes"},
        {{MakeU128(2), MakeU128(1), false}, "2 entries, 1 byte"},
        {{MakeU128(0), MakeU128(0), false}, "0 entries, 0 bytes"},
        {{U128{1ull << 32, 0}, U128{31ull << 32, 0}, false},
         "79228162514264337593543950336 entries, 2456073037942194465399862460416 bytes"},
        {{U128{1ull << 32, 0}, MakeU128(5), true},
         "79228162514264337593543950336 entries, more than 2^128 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountLine(c.count), c.line);
}

// A list too large for its volume names both sizes exactly, past 2^64 too.
TEST(DescribeOutcome, NoSpaceGivesBothSizesWhole) {
    Job job = {};
    job.url = "u";
    job.outputPath = "big.txt";
    RunResult result = {};
    result.outcome = RUN_NO_SPACE;
    result.bytesNeeded = U128{224, 12345}; // 224 * 2^64 + 12345
    result.bytesFree = 65730240512;
    std::string message;
    EXPECT_EQ(DescribeOutcome(result, job, &message), CLI_FAILED);
    EXPECT_EQ(message, "-o big.txt: not enough free space (the list needs "
                       "4132070672510939574329 bytes, 65730240512 are free)");
}

} // namespace
