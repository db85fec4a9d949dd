// libFuzzer target: whole runs to a real file. For any job, either the list
// equals the expansion of every combination (grx and urls are rebuilt from
// the reference expander; every format's size equals its count), or the run
// is refused and the old list keeps its bytes. Either way the folder holds the
// list and nothing else.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "reference_expand.h"
#include "generate/job.h"

namespace {

const char kOld[] = "URL: old\r\nFile: old\r\n";

// A work folder in the current folder (the build's), reused from run to run:
// libFuzzer ends without running exit handlers, so nothing could remove a
// fresh one.
std::string Folder() {
    static bool made;
    const char* folder = "fuzz_run-work";
    if (!made) { // empty it of what an earlier, crashed run left
        mkdir(folder, 0777);
        if (DIR* d = opendir(folder)) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    unlink((std::string(folder) + "/" + e->d_name).c_str());
            closedir(d);
        }
        made = true;
    }
    return folder;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int FilesIn(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    int n = 0;
    while (dirent* e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// What a client must read for a URL line: blanks and control characters as
// %XX (raw, the clients trim or split them), everything else as it stands.
std::string UrlLine(const std::string& url) {
    std::string out;
    char hex[4];
    for (unsigned char b : url) {
        if (b <= 0x20 || b == 0x7F) {
            snprintf(hex, sizeof hex, "%%%02X", b);
            out += hex;
        } else {
            out += (char)b;
        }
    }
    return out;
}

bool Ascii(const std::string& text) {
    for (unsigned char b : text)
        if (b >= 0x80)
            return false;
    return true;
}

std::string Render(const JobVariable& v, uint32_t value) {
    if (!v.enabled)
        return "";
    if (v.kind == VARIABLE_LETTERS)
        return std::string(1, (char)value);
    return Padded(value, v.width);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16)
        return 0;
    Job job = {};
    job.format = (ListFormat)(data[0] % FORMAT_COUNT);
    for (int v = 0; v < 3; v++) {
        const uint8_t* d = data + 1 + 5 * v;
        JobVariable& var = job.variables[v];
        var.enabled = d[0] & 1;
        var.kind = (d[0] & 2) ? VARIABLE_LETTERS : VARIABLE_NUMBERS;
        var.step = d[0] >> 6; // 0 is refused, 1 to 3 step
        var.width = (d[0] >> 2) % 5;
        var.start = var.kind == VARIABLE_LETTERS ? 'a' + d[1] % 26 : (uint32_t)(d[1] | d[2] << 8);
        var.end = var.start + d[3] % 6;
        if ((d[4] & 1) && var.start > 0)
            var.end = var.start - 1; // now and then below the start
    }
    std::string rest((const char*)data + 16, size - 16);
    rest = rest.substr(0, rest.find('\0'));
    size_t split = rest.find('|');
    std::string url = rest.substr(0, split);
    std::string dest = split == std::string::npos ? "" : rest.substr(split + 1);
    job.url = url.c_str();
    job.destination = (data[0] & 0x80) ? nullptr : dest.c_str();
    job.maxLine = (data[0] & 0x40) ? 40 : 0;

    std::string folder = Folder();
    std::string path = folder + "/list.grx";
    { std::ofstream(path, std::ios::binary) << kOld; }
    job.outputPath = path.c_str();
    RunResult result;
    RunOutcome outcome = RunJob(job, nullptr, &result);
    std::string list = Read(path);
    Check(FilesIn(folder) == 1);
    if (outcome != RUN_CREATED) {
        Check(outcome != RUN_FILE_ERROR && outcome != RUN_CANCELLED);
        Check(list == kOld);
        return 0;
    }
    JobCount count = CountJob(job);
    Check(count.bytes.hi == 0 && count.bytes.lo == list.size() && result.bytes == list.size());

    if (job.format != FORMAT_GRX && job.format != FORMAT_URLS)
        return 0;
    // A GRX list is in the ANSI code page: compared where UTF-8 and it agree
    // (the round trip through the clients checks the rest).
    if (job.format == FORMAT_GRX && !(Ascii(url) && Ascii(dest)))
        return 0;
    std::string expected;
    const JobVariable* vars = job.variables;
    uint64_t n[3];
    for (int v = 0; v < 3; v++)
        n[v] = VariableCount(vars[v]);
    for (uint64_t a = 0; a < n[0]; a++)
        for (uint64_t b = 0; b < n[1]; b++)
            for (uint64_t c = 0; c < n[2]; c++) {
                std::string values[3] = {Render(vars[0], vars[0].start + a * vars[0].step),
                                         Render(vars[1], vars[1].start + b * vars[1].step),
                                         Render(vars[2], vars[2].start + c * vars[2].step)};
                if (job.format == FORMAT_GRX)
                    expected += "URL: " + ReferenceExpand(url, values) +
                                "\r\nFile: " + ReferenceExpand(dest, values) + "\r\n";
                else
                    expected += UrlLine(ReferenceExpand(url, values)) + "\n";
            }
    Check(list == expected);
    return 0;
}
