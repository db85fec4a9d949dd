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
    RunResult result;
    if (CheckJob(job, &result) == RUN_CREATED) {
        JobCount count = CountJob(job);
        Check(count.entries.lo == 1 && count.bytes.lo == 5 + 2 + 6 + 2 + 2 * expected.size());
    } else {
        Check(result.refusal == REFUSE_LINE_BREAK &&
              expected.find_first_of("\r\n") != std::string::npos);
    }
    return 0;
}
