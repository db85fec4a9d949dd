// The job core: checks, counts, previews and writes the list of a job in its
// format. Every format is an entry shape (fixed text and variable slots) built
// once from the parsed templates; the run patches the slots of the variables
// that changed and copies the whole entry out.
#include "generate/job.h"

#include <string.h>

#include <vector>

#include "generate/output_file.h"
#include "generate/template.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// ---- values ----------------------------------------------------------------

uint32_t ValueAt(const JobVariable& v, uint64_t index) {
    return (uint32_t)(v.start + index * v.step);
}

unsigned DecimalDigits(uint32_t value) {
    unsigned d = 1;
    while (value >= 10) {
        value /= 10;
        d++;
    }
    return d;
}

// Renders value into out (at least 16 bytes); returns its length.
size_t RenderValue(const JobVariable& v, uint32_t value, char* out) {
    if (!v.enabled)
        return 0;
    if (v.kind == VARIABLE_LETTERS) {
        out[0] = (char)value;
        return 1;
    }
    unsigned digits = DecimalDigits(value);
    size_t length = digits > v.width ? digits : v.width;
    for (size_t i = length; i > 0; i--) {
        out[i - 1] = (char)('0' + value % 10);
        value /= 10;
    }
    return length;
}

size_t WidestValue(const JobVariable& v) {
    if (!v.enabled)
        return 0;
    if (v.kind == VARIABLE_LETTERS)
        return 1;
    uint64_t n = VariableCount(v);
    unsigned digits = DecimalDigits(ValueAt(v, n - 1));
    return digits > v.width ? digits : v.width;
}

// Sum of the rendered lengths of all the variable's values.
uint64_t ValueLengthSum(const JobVariable& v) {
    uint64_t n = VariableCount(v);
    if (!v.enabled)
        return 0;
    if (v.kind == VARIABLE_LETTERS)
        return n;
    uint64_t sum = 0, last = ValueAt(v, n - 1), lo = 0, hi = 9;
    for (unsigned d = 1; d <= 10; d++, lo = hi + 1, hi = hi * 10 + 9) {
        if (hi < v.start || lo > last)
            continue;
        // Indices k with lo <= start + k * step <= min(hi, last).
        uint64_t kmin = lo <= v.start ? 0 : (lo - v.start + v.step - 1) / v.step;
        uint64_t top = hi < last ? hi : last;
        uint64_t kmax = (top - v.start) / v.step;
        if (kmax >= kmin)
            sum += (kmax - kmin + 1) * (d > v.width ? d : v.width);
    }
    return sum;
}

// ---- entry shapes ----------------------------------------------------------

struct Segment {
    int variable;     // -1: fixed text
    std::string text; // fixed text, already escaped for the format
};

struct EntryShape {
    std::string header; // once, before the first entry
    std::vector<Segment> segments;
};

typedef void (*EscapeFn)(std::string& out, const std::string& text);

void NoEscape(std::string& out, const std::string& text) {
    out += text;
}

// Inside curl's double quotes a backslash and a quote need a backslash.
void CurlEscape(std::string& out, const std::string& text) {
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
}

void AddText(EntryShape& shape, const std::string& text) {
    if (text.empty())
        return;
    if (shape.segments.empty() || shape.segments.back().variable >= 0)
        shape.segments.push_back(Segment{-1, std::string()});
    shape.segments.back().text += text;
}

void AddPieces(EntryShape& shape, const std::vector<TemplatePiece>& pieces, const Job& job,
               EscapeFn escape) {
    for (const TemplatePiece& p : pieces) {
        if (p.variable < 0) {
            std::string escaped;
            escape(escaped, p.literal);
            AddText(shape, escaped);
        } else if (job.variables[p.variable].enabled) {
            shape.segments.push_back(Segment{p.variable, std::string()});
        }
    }
}

// True when the pieces expand to nothing for every entry.
bool ExpandsEmpty(const std::vector<TemplatePiece>& pieces, const Job& job) {
    for (const TemplatePiece& p : pieces)
        if (p.variable < 0 ? !p.literal.empty() : job.variables[p.variable].enabled)
            return false;
    return true;
}

// The text the pieces expand to when no enabled variable is among them.
bool FixedText(const std::vector<TemplatePiece>& pieces, const Job& job, std::string* text) {
    text->clear();
    for (const TemplatePiece& p : pieces) {
        if (p.variable >= 0 && job.variables[p.variable].enabled)
            return false;
        *text += p.literal;
    }
    return true;
}

// Splits a destination at its last separator into folder and file name, as
// aria2's dir= and out= want them. A folder that would be a root ("/",
// "C:\") keeps its separator. False when there is no separator.
bool SplitDestination(const ParsedTemplate& dest, const Job& job, std::vector<TemplatePiece>* dir,
                      std::vector<TemplatePiece>* out) {
    const std::vector<TemplatePiece>& pieces = dest.pieces;
    for (size_t i = pieces.size(); i-- > 0;) {
        if (pieces[i].variable >= 0)
            continue;
        size_t k = pieces[i].literal.find_last_of("/\\");
        if (k == std::string::npos)
            continue;
        dir->assign(pieces.begin(), pieces.begin() + (long)i);
        dir->push_back(TemplatePiece{-1, pieces[i].literal.substr(0, k)});
        out->clear();
        out->push_back(TemplatePiece{-1, pieces[i].literal.substr(k + 1)});
        out->insert(out->end(), pieces.begin() + (long)i + 1, pieces.end());
        std::string fixed;
        bool root =
            ExpandsEmpty(*dir, job) ||
            (FixedText(*dir, job, &fixed) && fixed.size() == 2 && fixed[1] == ':' &&
             ((fixed[0] >= 'A' && fixed[0] <= 'Z') || (fixed[0] >= 'a' && fixed[0] <= 'z')));
        if (root)
            dir->back().literal += pieces[i].literal[k];
        return true;
    }
    return false;
}

bool HasDestination(const Job& job) {
    return job.destination && job.destination[0] != '\0';
}

EntryShape BuildShape(const Job& job, const ParsedTemplate& url, const ParsedTemplate& dest) {
    EntryShape shape;
    switch (job.format) {
    case FORMAT_GRX:
        AddText(shape, "URL: ");
        AddPieces(shape, url.pieces, job, NoEscape);
        AddText(shape, "\r\nFile: ");
        AddPieces(shape, dest.pieces, job, NoEscape);
        AddText(shape, "\r\n");
        break;
    case FORMAT_ARIA2:
        AddPieces(shape, url.pieces, job, NoEscape);
        AddText(shape, "\n");
        if (HasDestination(job)) {
            std::vector<TemplatePiece> dir, out;
            if (SplitDestination(dest, job, &dir, &out)) {
                AddText(shape, " dir=");
                AddPieces(shape, dir, job, NoEscape);
                AddText(shape, "\n");
            } else {
                out = dest.pieces;
            }
            AddText(shape, " out=");
            AddPieces(shape, out, job, NoEscape);
            AddText(shape, "\n");
        }
        break;
    case FORMAT_CURL:
        shape.header =
            HasDestination(job) ? "globoff\ncreate-dirs\n" : "globoff\nremote-name-all\n";
        AddText(shape, "url = \"");
        AddPieces(shape, url.pieces, job, CurlEscape);
        AddText(shape, "\"\n");
        if (HasDestination(job)) {
            AddText(shape, "output = \"");
            AddPieces(shape, dest.pieces, job, CurlEscape);
            AddText(shape, "\"\n");
        }
        break;
    case FORMAT_URLS:
    case FORMAT_COUNT:
        AddPieces(shape, url.pieces, job, NoEscape);
        AddText(shape, "\n");
        break;
    }
    return shape;
}

// ---- checks ----------------------------------------------------------------

bool LiteralHas(const ParsedTemplate& t, const char* chars) {
    for (const TemplatePiece& p : t.pieces)
        if (p.variable < 0 && p.literal.find_first_of(chars) != std::string::npos)
            return true;
    return false;
}

// The expanded text's first character class: true when it would start with
// '#' or white space, or be empty.
bool BadAria2UrlStart(const ParsedTemplate& url, const Job& job) {
    for (const TemplatePiece& p : url.pieces) {
        if (p.variable >= 0) {
            if (job.variables[p.variable].enabled)
                return false; // a digit or letter
            continue;
        }
        if (!p.literal.empty())
            return p.literal[0] == '#' || IsBlank(p.literal[0]);
    }
    return true;
}

size_t LongestExpansion(const ParsedTemplate& t, const Job& job) {
    size_t length = 0;
    for (const TemplatePiece& p : t.pieces)
        length += p.variable < 0 ? p.literal.size() : WidestValue(job.variables[p.variable]);
    return length;
}

RunOutcome Refuse(RunResult* result, JobRefusal refusal, bool inDestination) {
    result->outcome = RUN_REFUSED;
    result->refusal = refusal;
    result->inDestination = inDestination;
    return RUN_REFUSED;
}

RunOutcome CheckParsed(const Job& job, const ParsedTemplate& url, const ParsedTemplate& dest,
                       RunResult* result) {
    for (int v = 0; v < JOB_VARIABLES; v++) {
        const JobVariable& var = job.variables[v];
        bool bad = var.enabled && (var.step == 0 || var.start > var.end ||
                                   (var.kind == VARIABLE_NUMBERS && var.width > JOB_MAX_WIDTH));
        if (bad) {
            result->outcome = RUN_BAD_RANGE;
            result->variable = v;
            return RUN_BAD_RANGE;
        }
    }
    if (LiteralHas(url, "\r\n"))
        return Refuse(result, REFUSE_LINE_BREAK, false);
    if (LiteralHas(dest, "\r\n"))
        return Refuse(result, REFUSE_LINE_BREAK, true);
    bool hasDestination = HasDestination(job);
    switch (job.format) {
    case FORMAT_GRX:
        if (!job.destination)
            return Refuse(result, REFUSE_NEEDS_DESTINATION, true);
        break;
    case FORMAT_URLS:
    case FORMAT_COUNT:
        if (hasDestination)
            return Refuse(result, REFUSE_NO_DESTINATION, true);
        break;
    case FORMAT_ARIA2:
        if (LiteralHas(url, "\t"))
            return Refuse(result, REFUSE_TAB, false);
        if (LiteralHas(dest, "\t") && hasDestination)
            return Refuse(result, REFUSE_TAB, true);
        if (BadAria2UrlStart(url, job))
            return Refuse(result, REFUSE_URL_START, false);
        [[fallthrough]]; // a destination must name a file
    case FORMAT_CURL:
        if (hasDestination) {
            std::vector<TemplatePiece> dir, out;
            if (!SplitDestination(dest, job, &dir, &out))
                out = dest.pieces;
            if (ExpandsEmpty(out, job))
                return Refuse(result, REFUSE_EMPTY_FILE_NAME, true);
        }
        break;
    }
    if (job.maxLine > 0) {
        if (LongestExpansion(url, job) > job.maxLine) {
            result->outcome = RUN_LINE_TOO_LONG;
            result->inDestination = false;
            return RUN_LINE_TOO_LONG;
        }
        if (LongestExpansion(dest, job) > job.maxLine) {
            result->outcome = RUN_LINE_TOO_LONG;
            result->inDestination = true;
            return RUN_LINE_TOO_LONG;
        }
    }
    result->outcome = RUN_CREATED;
    return RUN_CREATED;
}

void ClearResult(RunResult* result) {
    memset(result, 0, sizeof *result);
    result->outcome = RUN_CREATED;
    result->refusal = REFUSE_NONE;
    result->variable = -1;
}

// ---- writing ---------------------------------------------------------------

enum { WRITE_BUFFER_SIZE = 256 * 1024 };

struct Writer {
    const ListSink* sink;
    std::vector<char> buffer;
    size_t used;
    bool failed;
    uint32_t error;
    uint64_t bytes;
};

void Flush(Writer& w) {
    if (!w.failed && w.used > 0 &&
        !w.sink->write(w.sink->context, w.buffer.data(), w.used, &w.error))
        w.failed = true;
    if (!w.failed)
        w.bytes += w.used;
    w.used = 0;
}

void Emit(Writer& w, const char* data, size_t size) {
    if (w.used + size > w.buffer.size()) {
        Flush(w);
        if (size > w.buffer.size()) { // an entry larger than the buffer goes out whole
            if (!w.failed && !w.sink->write(w.sink->context, data, size, &w.error))
                w.failed = true;
            if (!w.failed)
                w.bytes += size;
            return;
        }
    }
    memcpy(w.buffer.data() + w.used, data, size);
    w.used += size;
}

// One entry with its variables' values in place.
struct EntryImage {
    std::string bytes;
    std::vector<size_t> slots[JOB_VARIABLES];
    char text[JOB_VARIABLES][16];
    size_t length[JOB_VARIABLES];
};

void BuildImage(EntryImage& image, const EntryShape& shape) {
    image.bytes.clear();
    for (auto& s : image.slots)
        s.clear();
    for (const Segment& seg : shape.segments) {
        if (seg.variable < 0) {
            image.bytes += seg.text;
        } else {
            image.slots[seg.variable].push_back(image.bytes.size());
            image.bytes.append(image.text[seg.variable], image.length[seg.variable]);
        }
    }
}

// Puts the variable's new value in place; rebuilds the image when its width
// changed (plain values grow at powers of ten).
void SetValue(EntryImage& image, const EntryShape& shape, const JobVariable& var, int v,
              uint32_t value) {
    char text[16];
    size_t length = RenderValue(var, value, text);
    memcpy(image.text[v], text, length);
    if (length != image.length[v]) {
        image.length[v] = length;
        BuildImage(image, shape);
        return;
    }
    char* bytes = &image.bytes[0];
    for (size_t offset : image.slots[v])
        memcpy(bytes + offset, text, length);
}

// Moves the variable to its next value. A step of 1 counts up in the text
// itself and patches only the digits that changed: most entries change one.
void NextValue(EntryImage& image, const EntryShape& shape, const JobVariable& var, int v,
               uint32_t value) {
    if (var.kind != VARIABLE_NUMBERS || var.step != 1) {
        SetValue(image, shape, var, v, value);
        return;
    }
    char* text = image.text[v];
    size_t length = image.length[v], i = length;
    while (i > 0 && text[i - 1] == '9')
        text[--i] = '0';
    if (i == 0) { // a carry out of the text: the value grows a digit
        SetValue(image, shape, var, v, value);
        return;
    }
    text[i - 1]++;
    char* bytes = &image.bytes[0];
    const size_t* offsets = image.slots[v].data();
    for (size_t s = 0, count = image.slots[v].size(); s < count; s++)
        for (size_t k = i - 1; k < length; k++)
            bytes[offsets[s] + k] = text[k];
}

void Publish(const RunControl* control, uint64_t entries, uint64_t bytes) {
    if (control && control->progress) {
        control->progress->entries.store(entries, std::memory_order_relaxed);
        control->progress->bytes.store(bytes, std::memory_order_relaxed);
    }
}

struct FileSinkContext {
    OutputFile* file;
};

bool WriteToFile(void* context, const void* data, size_t size, uint32_t* error) {
    return WriteOutput(((FileSinkContext*)context)->file, data, size, error);
}

} // namespace

uint64_t VariableCount(const JobVariable& v) {
    if (!v.enabled)
        return 1;
    if (v.step == 0 || v.start > v.end)
        return 0;
    return (uint64_t)(v.end - v.start) / v.step + 1;
}

RunOutcome CheckJob(const Job& job, RunResult* result) {
    ClearResult(result);
    ParsedTemplate url = ParseTemplate(job.url);
    ParsedTemplate dest = ParseTemplate(job.destination ? job.destination : "");
    return CheckParsed(job, url, dest, result);
}

JobCount CountJob(const Job& job) {
    JobCount count = {{0, 0}, {0, 0}, false};
    ParsedTemplate url = ParseTemplate(job.url);
    ParsedTemplate dest = ParseTemplate(job.destination ? job.destination : "");
    EntryShape shape = BuildShape(job, url, dest);

    uint64_t n[JOB_VARIABLES];
    for (int v = 0; v < JOB_VARIABLES; v++)
        n[v] = VariableCount(job.variables[v]);
    bool overflow = false;
    U128 entries = Mul(Mul(MakeU128(n[0]), n[1], &overflow), n[2], &overflow);
    count.entries = entries;
    if (IsZero(entries))
        return count;

    uint64_t fixed = 0, slots[JOB_VARIABLES] = {0, 0, 0};
    for (const Segment& s : shape.segments) {
        if (s.variable < 0)
            fixed += s.text.size();
        else
            slots[s.variable]++;
    }
    U128 bytes = Mul(entries, fixed, &overflow);
    bytes = Add(bytes, MakeU128(shape.header.size()), &overflow);
    for (int v = 0; v < JOB_VARIABLES; v++) {
        if (slots[v] == 0)
            continue;
        // Each value of v stands in every combination of the other variables.
        U128 others = MakeU128(1);
        for (int o = 0; o < JOB_VARIABLES; o++)
            if (o != v)
                others = Mul(others, n[o], &overflow);
        U128 part =
            Mul(Mul(others, ValueLengthSum(job.variables[v]), &overflow), slots[v], &overflow);
        bytes = Add(bytes, part, &overflow);
    }
    count.bytes = bytes;
    count.overflow = overflow;
    return count;
}

void ExpandEntry(const Job& job, U128 index, std::string* url, std::string* destination) {
    char text[JOB_VARIABLES][16];
    size_t length[JOB_VARIABLES];
    for (int v = JOB_VARIABLES - 1; v >= 0; v--) {
        const JobVariable& var = job.variables[v];
        uint64_t n = VariableCount(var), k = 0;
        if (n > 0)
            index = DivMod(index, n, &k);
        length[v] = RenderValue(var, ValueAt(var, k), text[v]);
    }
    const char* tmpls[2] = {job.url, job.destination ? job.destination : ""};
    std::string* outs[2] = {url, destination};
    for (int t = 0; t < 2; t++) {
        if (!outs[t])
            continue;
        outs[t]->clear();
        for (const TemplatePiece& p : ParseTemplate(tmpls[t]).pieces) {
            if (p.variable < 0)
                *outs[t] += p.literal;
            else
                outs[t]->append(text[p.variable], length[p.variable]);
        }
    }
}

RunOutcome WriteList(const Job& job, const ListSink& sink, const RunControl* control,
                     RunResult* result) {
    result->entries = 0;
    result->bytes = 0;
    ParsedTemplate url = ParseTemplate(job.url);
    ParsedTemplate dest = ParseTemplate(job.destination ? job.destination : "");
    EntryShape shape = BuildShape(job, url, dest);

    Writer w;
    w.sink = &sink;
    w.buffer.resize(WRITE_BUFFER_SIZE);
    w.used = 0;
    w.failed = false;
    w.error = 0;
    w.bytes = 0;
    Emit(w, shape.header.data(), shape.header.size());

    const JobVariable* vars = job.variables;
    uint64_t n[JOB_VARIABLES];
    for (int v = 0; v < JOB_VARIABLES; v++)
        n[v] = VariableCount(vars[v]);
    EntryImage image;
    for (int v = 0; v < JOB_VARIABLES; v++)
        image.length[v] = RenderValue(vars[v], vars[v].start, image.text[v]);
    BuildImage(image, shape);

    const std::atomic<bool>* cancel = control ? control->cancel : nullptr;
    uint64_t entries = 0;
    bool cancelled = false;
    uint64_t published = 0;
    // The image starts with every variable at its start; each loop then moves
    // its variable on after its first pass, and back to the start when done.
    for (uint64_t ia = 0; ia < n[0] && !cancelled && !w.failed; ia++) {
        if (ia > 0)
            NextValue(image, shape, vars[0], 0, ValueAt(vars[0], ia));
        for (uint64_t ib = 0; ib < n[1] && !cancelled && !w.failed; ib++) {
            if (ib > 0)
                NextValue(image, shape, vars[1], 1, ValueAt(vars[1], ib));
            else if (ia > 0 && n[1] > 1)
                SetValue(image, shape, vars[1], 1, vars[1].start);
            for (uint64_t ic = 0; ic < n[2]; ic++) {
                if (cancel && cancel->load(std::memory_order_relaxed)) {
                    cancelled = true;
                    break;
                }
                if (ic > 0)
                    NextValue(image, shape, vars[2], 2, ValueAt(vars[2], ic));
                else if ((ia > 0 || ib > 0) && n[2] > 1)
                    SetValue(image, shape, vars[2], 2, vars[2].start);
                Emit(w, image.bytes.data(), image.bytes.size());
                entries++;
                if (w.failed)
                    break;
                if (w.bytes != published) { // a buffer went out: tell the watcher
                    Publish(control, entries, w.bytes);
                    published = w.bytes;
                }
            }
        }
    }
    if (!cancelled)
        Flush(w);
    result->entries = entries;
    result->bytes = w.bytes;
    Publish(control, entries, w.bytes);
    if (cancelled) {
        result->outcome = RUN_CANCELLED;
        return RUN_CANCELLED;
    }
    if (w.failed) {
        result->outcome = RUN_FILE_ERROR;
        result->error = w.error;
        return RUN_FILE_ERROR;
    }
    result->outcome = RUN_CREATED;
    return RUN_CREATED;
}

RunOutcome RunJob(const Job& job, const RunControl* control, RunResult* result) {
    if (CheckJob(job, result) != RUN_CREATED)
        return result->outcome;
    if (job.outputPath && job.outputPath[0] == '\0') {
        result->outcome = RUN_FILE_ERROR;
        result->error = PathNotFoundError();
        return RUN_FILE_ERROR;
    }
    uint64_t freeBytes = 0;
    if (job.outputPath && OutputFreeSpace(job.outputPath, &freeBytes)) {
        JobCount count = CountJob(job);
        if (count.overflow || !FitsU64(count.bytes) || count.bytes.lo > freeBytes) {
            result->outcome = RUN_NO_SPACE;
            result->bytesNeeded = count.overflow ? U128{UINT64_MAX, UINT64_MAX} : count.bytes;
            result->bytesFree = freeBytes;
            return RUN_NO_SPACE;
        }
    }
    OutputFile file;
    uint32_t error = 0;
    if (!OpenOutput(job.outputPath, &file, &error)) {
        result->outcome = RUN_FILE_ERROR;
        result->error = error;
        return RUN_FILE_ERROR;
    }
    FileSinkContext context = {&file};
    ListSink sink = {&context, WriteToFile};
    RunOutcome outcome = WriteList(job, sink, control, result);
    bool commit = outcome == RUN_CREATED;
    if (!CloseOutput(&file, commit, &error) && commit) {
        result->outcome = RUN_FILE_ERROR;
        result->error = error;
        return RUN_FILE_ERROR;
    }
    return outcome;
}

static const char* const kFormatNames[FORMAT_COUNT] = {"grx", "aria2", "curl", "urls"};

const char* FormatName(ListFormat format) {
    return format >= 0 && format < FORMAT_COUNT ? kFormatNames[format] : "";
}

bool FormatByName(const char* name, ListFormat* format) {
    for (int f = 0; f < FORMAT_COUNT; f++) {
        if (strcmp(name, kFormatNames[f]) == 0) {
            *format = (ListFormat)f;
            return true;
        }
    }
    return false;
}
