// libFuzzer target: template expansion against the reference expander, for
// any template and values, through the job core's entry by index and its count.
#include <stdint.h>
#include <string.h>

#include <string>

#include "reference_expand.h"
#include "generate/job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16)
        return 0;
    uint32_t values[3];
    memcpy(values, data, sizeof values);
    unsigned widths[3] = {data[12] % 16u, data[13] % 16u, data[14] % 16u};
    unsigned enabled = data[15];
    std::string tmpl((const char*)data + 16, size - 16);
    tmpl = tmpl.substr(0, tmpl.find('\0'));

    // The job core: switched-off variables vanish, values are never cut.
    Job job = {};
    job.url = tmpl.c_str();
    job.destination = tmpl.c_str();
    job.format = FORMAT_GRX;
    std::string whole[3];
    for (int v = 0; v < 3; v++) {
        bool on = (enabled >> v) & 1;
        job.variables[v] = JobVariable{on, VARIABLE_NUMBERS, values[v], values[v], 1, widths[v]};
        whole[v] = on ? Padded(values[v], widths[v]) : "";
    }
    std::string url, destination;
    ExpandEntry(job, MakeU128(0), &url, &destination);
    std::string expected = ReferenceExpand(tmpl, whole);
    Check(url == expected && destination == expected);
    // A GRX list holds one byte a character (the ANSI code page of this
    // build's system, Windows-1252); a character is a byte that continues none.
    size_t characters = 0, nonAscii = 0;
    for (unsigned char b : expected) {
        characters += (b & 0xC0) != 0x80;
        nonAscii += b >= 0x80;
    }
    RunResult result;
    if (CheckJob(job, &result) == RUN_CREATED) {
        JobCount count = CountJob(job);
        Check(count.entries.lo == 1 && count.bytes.lo == 5 + 2 + 6 + 2 + 2 * characters);
    } else {
        switch (result.refusal) {
        case REFUSE_LINE_BREAK:
            Check(expected.find_first_of("\r\n") != std::string::npos);
            break;
        case REFUSE_EMPTY_URL:
            Check(expected.empty());
            break;
        case REFUSE_NOT_UTF8:
        case REFUSE_CODE_PAGE:
            Check(nonAscii > 0);
            break;
        default:
            Check(false);
        }
    }
    return 0;
}
