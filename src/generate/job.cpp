// The job core: prepares a job once (templates parsed, format row looked up,
// refusal found, entry shape built), then counts, previews and writes it. Every
// format is a row of one table; its entry shape (fixed text and variable slots)
// is built once, and the run patches the slots of the variables that changed
// and copies the whole entry out.
#include "generate/job.h"

#include <string.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "generate/codepage.h"
#include "generate/output_file.h"
#include "generate/prepared_job.h"
#include "generate/template.h"
#include "text/utf.h"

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

// Sum of the rendered lengths of the values with indices from k0 to k1 - 1.
uint64_t ValueLengthSum(const JobVariable& v, uint64_t k0, uint64_t k1) {
    if (!v.enabled || k1 <= k0)
        return 0;
    if (v.kind == VARIABLE_LETTERS)
        return k1 - k0;
    uint64_t sum = 0, first = ValueAt(v, k0), last = ValueAt(v, k1 - 1), lo = 0, hi = 9;
    for (unsigned d = 1; d <= 10; d++, lo = hi + 1, hi = hi * 10 + 9) {
        if (hi < first || lo > last)
            continue;
        // Indices k with lo <= start + k * step <= min(hi, last), from k0.
        uint64_t kmin = lo <= first ? k0 : (lo - v.start + v.step - 1) / v.step;
        uint64_t top = hi < last ? hi : last;
        uint64_t kmax = (top - v.start) / v.step;
        if (kmax >= kmin)
            sum += (kmax - kmin + 1) * (d > v.width ? d : v.width);
    }
    return sum;
}

// ---- the format table ------------------------------------------------------

typedef void (*EscapeFn)(std::string& out, const std::string& text);
typedef void (*DestinationFn)(EntryShape& shape, const PreparedJob& job);
typedef RunOutcome (*RefuseFn)(const PreparedJob& job, RunResult* result);

enum DestinationUse {
    DESTINATION_NEEDED,   // every entry names its file
    DESTINATION_OPTIONAL, // without one the client picks the name
    DESTINATION_NONE,     // the list has no place for one
};

} // namespace

struct ListFormatRow {
    ListFormat format;
    const char* name;
    DestinationUse destination;
    const char* header;              // before the first entry, with a destination...
    const char* headerNoDestination; // ...and without
    const char* entry;               // \1: the URL, \2: the destination
    const char* entryNoDestination;
    EscapeFn escapeUrl;
    EscapeFn escapeDestination;
    DestinationFn shapeDestination; // null: the destination as it expands
    RefuseFn refuse;                // the format's own refusals; null: none
};

namespace {

void NoEscape(std::string& out, const std::string& text) {
    out += text;
}

// GRX: the ANSI code page (a character it lacks is refused before this).
void AnsiText(std::string& out, const std::string& text) {
    std::string converted;
    uint32_t codePoint = 0;
    if (ToListCodePage(text, &converted, &codePoint) == CODEPAGE_OK)
        out += converted;
    else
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

// A URL's blanks and control characters, percent-encoded: raw, aria2 -i and
// wget -i trim them at the ends of a line (aria2 also splits at a TAB), and
// curl refuses them anywhere. Inside a URL each client sends %20, %09... for
// them itself, so the server receives the same request either way. Bytes from
// 0x80 stay UTF-8: every client encodes those itself.
void UrlEscape(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        unsigned char b = (unsigned char)c;
        if (b <= 0x20 || b == 0x7F) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
}

void CurlUrlEscape(std::string& out, const std::string& text) {
    std::string encoded;
    UrlEscape(encoded, text);
    CurlEscape(out, encoded);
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

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The destination's text before its first variable.
std::string LeadingText(const std::vector<TemplatePiece>& pieces, const Job& job) {
    std::string text;
    for (const TemplatePiece& p : pieces) {
        if (p.variable >= 0) {
            if (job.variables[p.variable].enabled)
                break;
            continue;
        }
        text += p.literal;
    }
    return text;
}

// The length of the root a destination starts with ("/", and on Windows "\",
// "C:\", "\\"); 0 for a relative destination.
size_t RootLength(const std::string& lead) {
    size_t n = 0;
    while (n < lead.size() && IsPathSeparator(lead[n]))
        n++;
#ifdef _WIN32
    if (n == 0 && lead.size() >= 3 && IsDriveLetter(lead[0]) && lead[1] == ':' &&
        IsPathSeparator(lead[2]))
        n = 3;
#endif
    return n;
}

// Splits a destination at its last separator into folder and file name, as
// aria2's dir= and out= want them. A folder that is a root keeps its separator.
// False when there is no separator.
bool SplitDestination(const ParsedTemplate& dest, const Job& job, std::vector<TemplatePiece>* dir,
                      std::vector<TemplatePiece>* out) {
    const std::vector<TemplatePiece>& pieces = dest.pieces;
    for (size_t i = pieces.size(); i-- > 0;) {
        if (pieces[i].variable >= 0)
            continue;
        const std::string& text = pieces[i].literal;
        size_t k = text.size();
        while (k > 0 && !IsPathSeparator(text[k - 1]))
            k--;
        if (k == 0)
            continue;
        k--; // the separator
        dir->assign(pieces.begin(), pieces.begin() + (long)i);
        dir->push_back(TemplatePiece{-1, text.substr(0, k)});
        out->clear();
        out->push_back(TemplatePiece{-1, text.substr(k + 1)});
        out->insert(out->end(), pieces.begin() + (long)i + 1, pieces.end());
        std::string lead = LeadingText(*dir, job);
        if (ExpandsEmpty(*dir, job) || (RootLength(lead + text[k]) == lead.size() + 1))
            dir->back().literal += text[k];
        return true;
    }
    return false;
}

bool HasEnabledVariable(const std::vector<TemplatePiece>& pieces, const Job& job) {
    for (const TemplatePiece& piece : pieces)
        if (piece.variable >= 0 && job.variables[piece.variable].enabled)
            return true;
    return false;
}

// aria2 reads out= below its -d folder, so a relative destination goes whole
// in out=; only an absolute one needs dir=.
void Aria2Destination(EntryShape& shape, const PreparedJob& p) {
    std::vector<TemplatePiece> dir, out;
    if (RootLength(LeadingText(p.destination.pieces, p.job)) > 0 &&
        SplitDestination(p.destination, p.job, &dir, &out)) {
#ifdef _WIN32
        // aria2 on Windows joins dir= and out= with '/', then turns every
        // backslash into '/': the root "\" would become "//", a network path.
        // The root "/" it joins without a second slash.
        if (!HasEnabledVariable(dir, p.job) && LeadingText(dir, p.job) == "\\")
            dir.assign(1, TemplatePiece{-1, "/"});
#endif
        AddText(shape, " dir=");
        AddPieces(shape, dir, p.job, NoEscape);
        AddText(shape, "\n");
    } else {
        out = p.destination.pieces;
    }
    AddText(shape, " out=");
    AddPieces(shape, out, p.job, NoEscape);
    AddText(shape, "\n");
}

// curl writes the output "-" to standard output: a file of that name is "./-".
void CurlDestination(EntryShape& shape, const PreparedJob& p) {
    if (!HasEnabledVariable(p.destination.pieces, p.job) &&
        LeadingText(p.destination.pieces, p.job) == "-")
        AddText(shape, "./-");
    else
        AddPieces(shape, p.destination.pieces, p.job, CurlEscape);
}

RunOutcome Refuse(RunResult* result, JobRefusal refusal, bool inDestination) {
    result->outcome = RUN_REFUSED;
    result->refusal = refusal;
    result->inDestination = inDestination;
    return RUN_REFUSED;
}

bool LiteralHas(const ParsedTemplate& t, const char* chars) {
    for (const TemplatePiece& p : t.pieces)
        if (p.variable < 0 && p.literal.find_first_of(chars) != std::string::npos)
            return true;
    return false;
}

// True when the expanded URL would start with '#', a blank or a control
// character: aria2 -i reads such a line as a comment or an option, wget -i
// trims the blank, and encoded (%20http://...) it would be no URL at all.
bool BadUrlStart(const ParsedTemplate& url, const Job& job) {
    for (const TemplatePiece& p : url.pieces) {
        if (p.variable >= 0) {
            if (job.variables[p.variable].enabled)
                return false; // a digit or letter
            continue;
        }
        if (!p.literal.empty()) {
            unsigned char c = (unsigned char)p.literal[0];
            return c == '#' || c <= 0x20 || c == 0x7F;
        }
    }
    return true;
}

// One folder or file name of a destination, as pieces.
struct PathName {
    std::vector<TemplatePiece> pieces;
};

std::vector<PathName> PathNames(const std::vector<TemplatePiece>& pieces) {
    std::vector<PathName> names(1);
    for (const TemplatePiece& p : pieces) {
        if (p.variable >= 0) {
            names.back().pieces.push_back(p);
            continue;
        }
        std::string part;
        for (char c : p.literal) {
            if (!IsPathSeparator(c)) {
                part += c;
                continue;
            }
            if (!part.empty())
                names.back().pieces.push_back(TemplatePiece{-1, part});
            part.clear();
            names.push_back(PathName());
        }
        if (!part.empty())
            names.back().pieces.push_back(TemplatePiece{-1, part});
    }
    return names;
}

// Where a name has a blank at an end, or is empty: the index of the first
// such name (past the root), or -1.
long BadName(const std::vector<PathName>& names, const Job& job, size_t rootSeparators) {
    for (size_t i = 0; i + 1 < names.size(); i++) { // the file name is checked apart
        if (i < rootSeparators && names[i].pieces.empty())
            continue; // the empty names before a root's separators
        const std::vector<TemplatePiece>& pieces = names[i].pieces;
        if (ExpandsEmpty(pieces, job))
            return (long)i;
    }
    for (size_t i = 0; i < names.size(); i++) {
        const std::vector<TemplatePiece>& pieces = names[i].pieces;
        if (ExpandsEmpty(pieces, job))
            continue;
        // The first and the last text that shows: a variable's value is never blank.
        const TemplatePiece* first = nullptr;
        const TemplatePiece* last = nullptr;
        for (const TemplatePiece& p : pieces) {
            bool shows = p.variable < 0 ? !p.literal.empty() : job.variables[p.variable].enabled;
            if (!shows)
                continue;
            if (!first)
                first = &p;
            last = &p;
        }
        if ((first->variable < 0 && IsBlank(first->literal[0])) ||
            (last->variable < 0 && IsBlank(last->literal.back())))
            return (long)i;
    }
    return -1;
}

size_t RootSeparators(const PreparedJob& p) {
    std::string lead = LeadingText(p.destination.pieces, p.job);
    size_t n = 0;
    while (n < lead.size() && IsPathSeparator(lead[n]))
        n++;
    return n;
}

RunOutcome FileNameRefusal(const PreparedJob& p, RunResult* result) {
    if (!p.hasDestination)
        return RUN_CREATED;
    std::vector<TemplatePiece> dir, out;
    if (!SplitDestination(p.destination, p.job, &dir, &out))
        out = p.destination.pieces;
    if (ExpandsEmpty(out, p.job))
        return Refuse(result, REFUSE_EMPTY_FILE_NAME, true);
    return RUN_CREATED;
}

// "C:x.jpg" names a file in drive C's current folder, which aria2 (run later,
// elsewhere) does not know: below its -d folder the ':' would even make the
// name a stream of a file "C".
bool DriveRelative(const std::string& lead) {
    return lead.size() >= 2 && IsDriveLetter(lead[0]) && lead[1] == ':' &&
           (lead.size() == 2 || !IsPathSeparator(lead[2]));
}

RunOutcome Aria2Refusal(const PreparedJob& p, RunResult* result) {
    if (BadUrlStart(p.url, p.job))
        return Refuse(result, REFUSE_URL_START, false);
    if (p.hasDestination && LiteralHas(p.destination, "\t"))
        return Refuse(result, REFUSE_TAB, true);
#ifdef _WIN32
    if (p.hasDestination && DriveRelative(LeadingText(p.destination.pieces, p.job)))
        return Refuse(result, REFUSE_DRIVE_RELATIVE, true);
#else
    (void)DriveRelative; // on Linux "C:x.jpg" is an ordinary name
#endif
    if (FileNameRefusal(p, result) != RUN_CREATED)
        return RUN_REFUSED;
    if (p.hasDestination && BadName(PathNames(p.destination.pieces), p.job, RootSeparators(p)) >= 0)
        return Refuse(result, REFUSE_BLANK_NAME, true);
    return RUN_CREATED;
}

RunOutcome CurlRefusal(const PreparedJob& p, RunResult* result) {
    if (BadUrlStart(p.url, p.job))
        return Refuse(result, REFUSE_URL_START, false);
    return FileNameRefusal(p, result);
}

RunOutcome UrlsRefusal(const PreparedJob& p, RunResult* result) {
    if (BadUrlStart(p.url, p.job))
        return Refuse(result, REFUSE_URL_START, false);
    return RUN_CREATED;
}

RunOutcome GrxRefusal(const PreparedJob& p, RunResult* result) {
    const ParsedTemplate* tmpls[2] = {&p.url, &p.destination};
    for (int t = 0; t < 2; t++) {
        for (const TemplatePiece& piece : tmpls[t]->pieces) {
            if (piece.variable >= 0)
                continue;
            std::string converted;
            uint32_t codePoint = 0;
            CodePageResult r = ToListCodePage(piece.literal, &converted, &codePoint);
            if (r != CODEPAGE_OK) {
                result->codePoint = codePoint;
                return Refuse(result, r == CODEPAGE_NOT_UTF8 ? REFUSE_NOT_UTF8 : REFUSE_CODE_PAGE,
                              t == 1);
            }
        }
    }
    return RUN_CREATED;
}

const ListFormatRow kFormats[FORMAT_COUNT] = {
    {FORMAT_GRX, "grx", DESTINATION_NEEDED, "", "", "URL: \1\r\nFile: \2\r\n", "", AnsiText,
     AnsiText, nullptr, GrxRefusal},
    {FORMAT_ARIA2, "aria2", DESTINATION_OPTIONAL, "", "", "\1\n\2", "\1\n", UrlEscape, NoEscape,
     Aria2Destination, Aria2Refusal},
    // fail: an error page (a 404 in a series) is not saved as the file.
    {FORMAT_CURL, "curl", DESTINATION_OPTIONAL, "globoff\nfail\ncreate-dirs\n",
     "globoff\nfail\nremote-name-all\n", "url = \"\1\"\noutput = \"\2\"\n", "url = \"\1\"\n",
     CurlUrlEscape, CurlEscape, CurlDestination, CurlRefusal},
    {FORMAT_URLS, "urls", DESTINATION_NONE, "", "", "", "\1\n", UrlEscape, NoEscape, nullptr,
     UrlsRefusal},
};

const ListFormatRow& FormatRow(ListFormat format) {
    return format >= 0 && format < FORMAT_COUNT ? kFormats[format] : kFormats[FORMAT_URLS];
}

EntryShape BuildShape(const PreparedJob& p) {
    const ListFormatRow& row = *p.format;
    EntryShape shape;
    bool withDestination = p.hasDestination || row.destination == DESTINATION_NEEDED;
    shape.header = withDestination ? row.header : row.headerNoDestination;
    const char* entry = withDestination ? row.entry : row.entryNoDestination;
    for (const char* c = entry; *c; c++) {
        if (*c == '\1') {
            AddPieces(shape, p.url.pieces, p.job, row.escapeUrl);
        } else if (*c == '\2') {
            if (row.shapeDestination)
                row.shapeDestination(shape, p);
            else
                AddPieces(shape, p.destination.pieces, p.job, row.escapeDestination);
        } else {
            AddText(shape, std::string(1, *c));
        }
    }
    return shape;
}

// ---- checks ----------------------------------------------------------------

// In characters as the dialog's fields count them (UTF-16 units), so that the
// limit means the same whatever script the templates are typed in. The values
// are ASCII: their bytes are their characters.
size_t LongestExpansion(const ParsedTemplate& t, const Job& job) {
    size_t length = 0;
    for (const TemplatePiece& p : t.pieces)
        length += p.variable < 0 ? Utf16Length(p.literal.data(), p.literal.size())
                                 : WidestValue(job.variables[p.variable]);
    return length;
}

RunOutcome CheckPrepared(const PreparedJob& p, RunResult* result) {
    const Job& job = p.job;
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
    // A URL's line break ends its entry in every format; the destination's
    // matters only in a format that writes one, so it is looked at after the
    // format's use of a destination (a urls list refuses any destination).
    if (LiteralHas(p.url, "\r\n"))
        return Refuse(result, REFUSE_LINE_BREAK, false);
    switch (p.format->destination) {
    case DESTINATION_NEEDED:
        if (!job.destination)
            return Refuse(result, REFUSE_NEEDS_DESTINATION, true);
        break;
    case DESTINATION_NONE:
        if (p.hasDestination)
            return Refuse(result, REFUSE_NO_DESTINATION, true);
        break;
    case DESTINATION_OPTIONAL:
        break;
    }
    if (LiteralHas(p.destination, "\r\n"))
        return Refuse(result, REFUSE_LINE_BREAK, true);
    if (ExpandsEmpty(p.url.pieces, job))
        return Refuse(result, REFUSE_EMPTY_URL, false);
    if (p.format->refuse && p.format->refuse(p, result) != RUN_CREATED)
        return RUN_REFUSED;
    if (job.maxLine > 0) {
        if (LongestExpansion(p.url, job) > job.maxLine) {
            result->outcome = RUN_LINE_TOO_LONG;
            result->inDestination = false;
            return RUN_LINE_TOO_LONG;
        }
        if (LongestExpansion(p.destination, job) > job.maxLine) {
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

// ---- counting --------------------------------------------------------------

struct ShapeSizes {
    uint64_t fixed;                // bytes of fixed text an entry
    uint64_t slots[JOB_VARIABLES]; // slots of each variable an entry
};

ShapeSizes SizesOf(const EntryShape& shape) {
    ShapeSizes s = {0, {0, 0, 0}};
    for (const Segment& seg : shape.segments) {
        if (seg.variable < 0)
            s.fixed += seg.text.size();
        else
            s.slots[seg.variable]++;
    }
    return s;
}

// The bytes of entries 0 to m - 1 (no header), as sums over blocks of the
// odometer: at level l the variables before l stand at m's digits, variable l
// runs below its digit and those after it run through all their values.
U128 PrefixBytes(const PreparedJob& p, const ShapeSizes& sizes, U128 m, bool* overflow) {
    const uint64_t* n = p.values;
    uint64_t digit[JOB_VARIABLES];
    for (int v = JOB_VARIABLES - 1; v > 0; v--)
        m = DivMod(m, n[v], &digit[v]);
    if (!FitsU64(m)) { // m beyond the list: cannot be
        *overflow = true;
        return MakeU128(0);
    }
    digit[0] = m.lo;
    U128 bytes = MakeU128(0);
    for (int l = 0; l < JOB_VARIABLES; l++) {
        if (digit[l] == 0)
            continue;
        U128 inner = MakeU128(1); // combinations of the variables after l
        for (int u = l + 1; u < JOB_VARIABLES; u++)
            inner = Mul(inner, n[u], overflow);
        U128 count = Mul(inner, digit[l], overflow);
        bytes = Add(bytes, Mul(count, sizes.fixed, overflow), overflow);
        for (int v = 0; v < JOB_VARIABLES; v++) {
            if (sizes.slots[v] == 0)
                continue;
            const JobVariable& var = p.job.variables[v];
            U128 lengths;
            if (v < l) { // fixed at its digit
                lengths = Mul(count, ValueLengthSum(var, digit[v], digit[v] + 1), overflow);
            } else if (v == l) {
                lengths = Mul(inner, ValueLengthSum(var, 0, digit[l]), overflow);
            } else {
                U128 others = MakeU128(digit[l]);
                for (int u = l + 1; u < JOB_VARIABLES; u++)
                    if (u != v)
                        others = Mul(others, n[u], overflow);
                lengths = Mul(others, ValueLengthSum(var, 0, n[v]), overflow);
            }
            bytes = Add(bytes, Mul(lengths, sizes.slots[v], overflow), overflow);
        }
    }
    return bytes;
}

// ---- writing ---------------------------------------------------------------

// The list goes out in blocks of 1 MiB: few calls, and few wake-ups of a
// pipe's reader. Once a list passes one block, a second thread writes the full
// blocks while this one fills the next, so that making the bytes never waits
// for write(). The blocks go round a ring, so memory stays the same whatever
// the length of the list. A short list is written by the run's own thread.
enum {
    BLOCK_SIZE = 1 << 20,
    BLOCK_COUNT = 3,
    COPY_STEP = 32,    // see CopyEntry
    SHORT_ENTRY = 512, // entries up to this size go by CopyEntry
};

struct Block {
    char* data;
    size_t used;
    uint64_t entries; // entries complete at its end, for the progress counter
};

struct Writer {
    const ListSink* sink;
    const RunControl* control;
    std::unique_ptr<char[]> memory; // the blocks; not cleared, so a short list touches little
    Block blocks[BLOCK_COUNT];
    Block* current;   // the block being filled
    uint64_t entries; // entries complete so far
    bool threaded;    // the writing thread runs
    bool tried;       // starting it was tried (it may fail: then one thread writes)
    std::thread thread;
    // From here on shared with the writing thread, under the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t handed;  // blocks handed over (ring position: handed % BLOCK_COUNT)
    uint64_t written; // blocks written
    bool finished;    // no block follows those handed over
    bool abandoned;   // cancelled: the blocks not yet written are dropped
    bool failed;
    uint32_t error;
    uint64_t bytes; // bytes written
};

void Publish(const RunControl* control, uint64_t entries, uint64_t bytes) {
    if (control && control->progress) {
        control->progress->entries.store(entries, std::memory_order_relaxed);
        control->progress->bytes.store(bytes, std::memory_order_relaxed);
    }
}

void OpenWriter(Writer& w, const ListSink& sink, const RunControl* control) {
    w.sink = &sink;
    w.control = control;
    const size_t stride = BLOCK_SIZE + COPY_STEP; // room for CopyEntry past the end
    w.memory.reset(new char[stride * BLOCK_COUNT]);
    for (int i = 0; i < BLOCK_COUNT; i++)
        w.blocks[i] = Block{w.memory.get() + (size_t)i * stride, 0, 0};
    w.current = &w.blocks[0];
    w.entries = 0;
    w.threaded = false;
    w.tried = false;
    w.handed = 0;
    w.written = 0;
    w.finished = false;
    w.abandoned = false;
    w.failed = false;
    w.error = 0;
    w.bytes = 0;
}

// The writing thread: the blocks in the order handed over, until the last one
// or until the run is cancelled or a write fails.
void WriteBlocks(Writer* w) {
    std::unique_lock<std::mutex> lock(w->mutex);
    for (;;) {
        w->changed.wait(lock,
                        [w] { return w->written < w->handed || w->finished || w->abandoned; });
        if (w->abandoned || w->written == w->handed)
            return;
        const Block& b = w->blocks[w->written % BLOCK_COUNT];
        uint64_t bytes = w->bytes + b.used;
        lock.unlock();
        uint32_t error = 0;
        bool ok = b.used == 0 || w->sink->write(w->sink->context, b.data, b.used, &error);
        if (ok)
            Publish(w->control, b.entries, bytes);
        lock.lock();
        if (!ok) {
            w->failed = true;
            w->error = error;
            w->changed.notify_all();
            return;
        }
        w->bytes = bytes;
        w->written++;
        w->changed.notify_all();
    }
}

bool StartWritingThread(Writer& w) {
    try {
        w.thread = std::thread(WriteBlocks, &w);
        return true;
    } catch (...) { // no thread to be had: the run writes its blocks itself
        return false;
    }
}

// Hands the current block over to be written (last: it ends the list) and
// takes a free one. False once a write has failed.
bool HandOver(Writer& w, bool last) {
    Block& b = *w.current;
    b.entries = w.entries;
    if (!w.tried && !last) { // the list passes one block: worth a thread
        w.tried = true;
        w.threaded = StartWritingThread(w);
    }
    if (!w.threaded) {
        if (w.failed)
            return false;
        if (b.used > 0 && !w.sink->write(w.sink->context, b.data, b.used, &w.error)) {
            w.failed = true;
            return false;
        }
        w.bytes += b.used;
        Publish(w.control, b.entries, w.bytes);
        b.used = 0;
        return true;
    }
    std::unique_lock<std::mutex> lock(w.mutex);
    w.handed++;
    w.finished = last;
    w.changed.notify_all();
    if (last)
        return true;
    w.changed.wait(lock, [&w] { return w.handed - w.written < BLOCK_COUNT || w.failed; });
    if (w.failed)
        return false;
    w.current = &w.blocks[w.handed % BLOCK_COUNT];
    w.current->used = 0;
    return true;
}

// Copies bytes into the blocks, handing over each one that fills.
bool EmitSplit(Writer& w, const char* data, size_t size) {
    for (;;) {
        Block& b = *w.current;
        size_t n = size < BLOCK_SIZE - b.used ? size : BLOCK_SIZE - b.used;
        memcpy(b.data + b.used, data, n);
        b.used += n;
        data += n;
        size -= n;
        if (size == 0)
            return true;
        if (!HandOver(w, false))
            return false;
    }
}

inline bool Emit(Writer& w, const char* data, size_t size) {
    Block& b = *w.current;
    if (size > BLOCK_SIZE - b.used)
        return EmitSplit(w, data, size);
    memcpy(b.data + b.used, data, size);
    b.used += size;
    return true;
}

// Copies a short entry in steps of COPY_STEP bytes, each a few vector moves
// once compiled: much faster than a call to memcpy for the entries of a list,
// a hundred bytes or so each. Reads and writes up to COPY_STEP - 1 bytes past
// size, for which the entry's image and every block have room.
inline void CopyEntry(char* to, const char* from, size_t size) {
    for (size_t i = 0; i < size; i += COPY_STEP)
        memcpy(to + i, from + i, COPY_STEP);
}

// Emit for an entry's image (which has CopyEntry's room after its bytes).
inline bool EmitEntry(Writer& w, const char* data, size_t size) {
    Block& b = *w.current;
    if (size > SHORT_ENTRY || size > BLOCK_SIZE - b.used)
        return Emit(w, data, size);
    CopyEntry(b.data + b.used, data, size);
    b.used += size;
    return true;
}

// Ends the writing, with the last block when complete (the list is whole);
// otherwise the blocks not yet written are dropped, and the thread ends after
// the write under way. Then nothing else touches w.
void CloseWriter(Writer& w, bool complete) {
    if (complete)
        HandOver(w, true);
    if (!w.threaded)
        return;
    if (!complete) {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.abandoned = true;
        w.changed.notify_all();
    }
    w.thread.join();
}

// One entry with its variables' values in place.
struct EntryImage {
    std::string bytes; // the entry, then COPY_STEP bytes of room for CopyEntry
    size_t size;       // the entry's bytes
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
    image.size = image.bytes.size();
    image.bytes.append(COPY_STEP, '\0');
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

struct FileSinkContext {
    OutputFile* file;
};

bool WriteToFile(void* context, const void* data, size_t size, uint32_t* error) {
    return WriteOutput(((FileSinkContext*)context)->file, data, size, error);
}

JobSlice WholeList(const PreparedJob& p) {
    return JobSlice{MakeU128(0), p.entries};
}

} // namespace

// ---- the prepared job --------------------------------------------------------

bool IsPathSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

size_t RenderValueAt(const JobVariable& variable, uint64_t index, char* text) {
    return RenderValue(variable, ValueAt(variable, index), text);
}

void PrepareJob(const Job& job, PreparedJob* p) {
    p->job = job;
    p->url = ParseTemplate(job.url);
    p->destination = ParseTemplate(job.destination ? job.destination : "");
    p->hasDestination = job.destination && job.destination[0] != '\0';
    p->format = &FormatRow(job.format);
    bool overflow = false;
    p->entries = MakeU128(1);
    for (int v = 0; v < JOB_VARIABLES; v++) {
        p->values[v] = VariableCount(job.variables[v]);
        p->entries = Mul(p->entries, p->values[v], &overflow);
    }
    ClearResult(&p->check);
    CheckPrepared(*p, &p->check);
    p->shape = BuildShape(*p);
}

JobCount CountPrepared(const PreparedJob& p, const JobSlice* slice) {
    JobCount count = {{0, 0}, {0, 0}, false};
    JobSlice whole = WholeList(p);
    const JobSlice& s = slice ? *slice : whole;
    count.entries = s.count;
    if (IsZero(s.count)) { // a list of its header alone
        count.bytes = MakeU128(p.shape.header.size());
        return count;
    }
    ShapeSizes sizes = SizesOf(p.shape);
    bool overflow = false;
    U128 end = Add(s.first, s.count, &overflow);
    U128 before = PrefixBytes(p, sizes, s.first, &overflow);
    U128 upTo = PrefixBytes(p, sizes, end, &overflow);
    count.bytes = Add(Sub(upTo, before), MakeU128(p.shape.header.size()), &overflow);
    count.overflow = overflow;
    return count;
}

void ExpandPrepared(const PreparedJob& p, U128 index, std::string* url, std::string* destination) {
    char text[JOB_VARIABLES][16];
    size_t length[JOB_VARIABLES];
    for (int v = JOB_VARIABLES - 1; v >= 0; v--) {
        uint64_t k = 0;
        if (p.values[v] > 0)
            index = DivMod(index, p.values[v], &k);
        length[v] = RenderValueAt(p.job.variables[v], k, text[v]);
    }
    const ParsedTemplate* tmpls[2] = {&p.url, &p.destination};
    std::string* outs[2] = {url, destination};
    for (int t = 0; t < 2; t++) {
        if (!outs[t])
            continue;
        outs[t]->clear();
        for (const TemplatePiece& piece : tmpls[t]->pieces) {
            if (piece.variable < 0)
                *outs[t] += piece.literal;
            else
                outs[t]->append(text[piece.variable], length[piece.variable]);
        }
    }
}

RunOutcome WritePrepared(const PreparedJob& p, const JobSlice* slice, const ListSink& sink,
                         const RunControl* control, RunResult* result) {
    result->entries = 0;
    result->bytes = 0;
    const EntryShape& shape = p.shape;
    JobSlice whole = WholeList(p);
    const JobSlice& s = slice ? *slice : whole;

    Writer w;
    OpenWriter(w, sink, control);
    bool ok = Emit(w, shape.header.data(), shape.header.size());

    // The odometer starts at the slice's first entry, its digits computed.
    const JobVariable* vars = p.job.variables;
    const uint64_t* n = p.values;
    uint64_t digit[JOB_VARIABLES] = {0, 0, 0};
    U128 rest = s.first;
    for (int v = JOB_VARIABLES - 1; v >= 0; v--)
        if (n[v] > 0)
            rest = DivMod(rest, n[v], &digit[v]);
    EntryImage image;
    for (int v = 0; v < JOB_VARIABLES; v++)
        image.length[v] = RenderValueAt(vars[v], digit[v], image.text[v]);
    BuildImage(image, shape);

    const std::atomic<bool>* cancel = control ? control->cancel : nullptr;
    bool cancelled = false;
    U128 left = s.count;
    while (ok && !IsZero(left) && !cancelled) {
        // At most 2^64 - 1 entries a round: more take longer than anyone waits.
        uint64_t round = FitsU64(left) ? left.lo : UINT64_MAX;
        left = Sub(left, MakeU128(round));
        for (uint64_t i = 0; i < round; i++) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                cancelled = true;
                break;
            }
            if (i > 0 || w.entries > 0) { // the next entry: the odometer turns
                for (int v = JOB_VARIABLES - 1; v >= 0; v--) {
                    if (++digit[v] < n[v]) {
                        NextValue(image, shape, vars[v], v, ValueAt(vars[v], digit[v]));
                        break;
                    }
                    digit[v] = 0;
                    if (n[v] > 1)
                        SetValue(image, shape, vars[v], v, vars[v].start);
                }
            }
            if (!EmitEntry(w, image.bytes.data(), image.size)) {
                ok = false;
                break;
            }
            w.entries++;
        }
    }
    CloseWriter(w, ok && !cancelled);
    result->entries = w.entries;
    result->bytes = w.bytes;
    Publish(control, w.entries, w.bytes);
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

RunOutcome RunPrepared(const PreparedJob& p, const JobSlice* slice, const RunControl* control,
                       RunResult* result) {
    *result = p.check;
    if (result->outcome != RUN_CREATED)
        return result->outcome;
    const Job& job = p.job;
    if (job.outputPath && job.outputPath[0] == '\0') {
        result->outcome = RUN_FILE_ERROR;
        result->error = PathNotFoundError();
        return RUN_FILE_ERROR;
    }
    uint64_t freeBytes = 0;
    JobCount count = CountPrepared(p, slice); // exact, in constant time
    if (job.outputPath && OutputFreeSpace(job.outputPath, &freeBytes)) {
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
    if (!count.overflow && FitsU64(count.bytes))
        ReserveOutput(&file, count.bytes.lo);
    FileSinkContext context = {&file};
    ListSink sink = {&context, WriteToFile};
    RunOutcome outcome = WritePrepared(p, slice, sink, control, result);
    bool commit = outcome == RUN_CREATED;
    if (!CloseOutput(&file, commit, &error) && commit) {
        result->outcome = RUN_FILE_ERROR;
        result->error = error;
        return RUN_FILE_ERROR;
    }
    return outcome;
}

// ---- the job's interface -------------------------------------------------------

uint64_t VariableCount(const JobVariable& v) {
    if (!v.enabled)
        return 1;
    if (v.step == 0 || v.start > v.end)
        return 0;
    return (uint64_t)(v.end - v.start) / v.step + 1;
}

JobSlice JobPart(U128 entries, uint64_t part, uint64_t parts) {
    // floor(k * E / n) = k * q + floor(k * r / n) with E = q * n + r: no
    // product passes 128 bits.
    uint64_t r = 0;
    U128 q = DivMod(entries, parts, &r);
    U128 bounds[2];
    for (int i = 0; i < 2; i++) {
        uint64_t k = part - 1 + (uint64_t)i, rem = 0;
        U128 kr = Mul(MakeU128(k), r, nullptr);
        bounds[i] = Add(Mul(q, k, nullptr), DivMod(kr, parts, &rem));
    }
    return JobSlice{bounds[0], Sub(bounds[1], bounds[0])};
}

RunOutcome CheckJob(const Job& job, RunResult* result) {
    PreparedJob p;
    PrepareJob(job, &p);
    *result = p.check;
    return result->outcome;
}

JobCount CountJob(const Job& job, const JobSlice* slice) {
    PreparedJob p;
    PrepareJob(job, &p);
    return CountPrepared(p, slice);
}

void ExpandEntry(const Job& job, U128 index, std::string* url, std::string* destination) {
    PreparedJob p;
    PrepareJob(job, &p);
    ExpandPrepared(p, index, url, destination);
}

RunOutcome WriteList(const Job& job, const ListSink& sink, const RunControl* control,
                     RunResult* result) {
    PreparedJob p;
    PrepareJob(job, &p);
    return WritePrepared(p, nullptr, sink, control, result);
}

RunOutcome RunJob(const Job& job, const RunControl* control, RunResult* result) {
    return RunJobSlice(job, nullptr, control, result);
}

RunOutcome RunJobSlice(const Job& job, const JobSlice* slice, const RunControl* control,
                       RunResult* result) {
    PreparedJob p;
    PrepareJob(job, &p);
    return RunPrepared(p, slice, control, result);
}

const char* FormatName(ListFormat format) {
    return format >= 0 && format < FORMAT_COUNT ? kFormats[format].name : "";
}

bool FormatByName(const char* name, ListFormat* format) {
    for (const ListFormatRow& row : kFormats) {
        if (strcmp(name, row.name) == 0) {
            *format = row.format;
            return true;
        }
    }
    return false;
}
