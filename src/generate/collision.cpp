// Two entries can expand a template to the same text in two ways only:
//
// - a variable with several values is missing from the template: entries that
//   differ in it alone are equal;
// - the values' widths differ. Every variable renders each of its values
//   differently, and with every variable's width fixed every slot sits at a
//   fixed place, so two entries whose values have the same widths differ where
//   their values differ. Two entries can be equal only when their tuples of
//   widths differ and give the same length.
//
// So each pair of width tuples of equal length is decided by a search over the
// common text, position by position: each position is owned by a literal or a
// digit of a value on either side, each value must stay in its range, on its
// step and at its width. A value's digits are chosen from the most significant
// on, and what the rest of a value still allows depends only on its prefix
// modulo the step and on whether the prefix still touches the bucket's bounds:
// failed states are remembered by that key, which keeps the search small.
#include "generate/collision.h"

#include <algorithm>
#include <stdio.h>
#include <unordered_set>

namespace {

const int kNumbers = 2 * JOB_VARIABLES; // each variable's value on either side

uint64_t Pow10(unsigned k) {
    uint64_t p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

// The values of one variable that render at one width.
struct Bucket {
    unsigned width;
    uint64_t lo, hi; // the first and last value of the range at that width
};

std::vector<Bucket> BucketsOf(const JobVariable& v) {
    std::vector<Bucket> buckets;
    uint64_t n = VariableCount(v);
    uint64_t last = v.start + (n - 1) * (uint64_t)v.step;
    if (v.kind == VARIABLE_LETTERS) {
        buckets.push_back(Bucket{1, v.start, last});
        return buckets;
    }
    for (unsigned w = 1; w <= JOB_MAX_WIDTH; w++) {
        if (w < v.width)
            continue;
        uint64_t low = w == v.width || w == 1 ? 0 : Pow10(w - 1), high = Pow10(w) - 1;
        if (high < v.start || low > last)
            continue;
        uint64_t first =
            low <= v.start ? v.start : v.start + (low - v.start + v.step - 1) / v.step * v.step;
        uint64_t top = high < last ? high : last;
        if (first > top)
            continue;
        uint64_t lastIn = v.start + (top - v.start) / v.step * v.step;
        buckets.push_back(Bucket{w, first, lastIn});
    }
    return buckets;
}

struct Owner {
    int number; // -1: a literal character; else side * JOB_VARIABLES + variable
    unsigned digit;
    char c;
};

struct NumberInfo {
    bool letters;
    bool repeated; // the variable stands more than once in the template
    unsigned width;
    uint64_t lo, hi, start, step;
};

struct Search {
    std::vector<Owner> owners[2];
    NumberInfo info[kNumbers];
    char digits[kNumbers][16];
    unsigned assigned[kNumbers];
    uint64_t prefix[kNumbers];
    std::unordered_set<std::string> failed;
};

bool InLetters(const NumberInfo& n, unsigned char c) {
    return c >= n.lo && c <= n.hi && (c - n.start) % n.step == 0;
}

// Whether a value of the number can start with prefix (t digits).
bool Feasible(const NumberInfo& n, uint64_t prefix, unsigned t) {
    uint64_t scale = Pow10(n.width - t);
    uint64_t low = prefix * scale, high = low + scale - 1;
    if (low < n.lo)
        low = n.lo;
    if (high > n.hi)
        high = n.hi;
    if (low > high)
        return false;
    uint64_t m =
        low <= n.start ? n.start : n.start + (low - n.start + n.step - 1) / n.step * n.step;
    return m <= high;
}

std::string StateKey(const Search& s, size_t position) {
    std::string key((const char*)&position, sizeof position);
    for (int k = 0; k < kNumbers; k++) {
        const NumberInfo& n = s.info[k];
        unsigned t = s.assigned[k];
        if (t == 0 || n.width == 0) {
            key += '-';
        } else if (n.repeated) {
            key += 'r';
            key.append(s.digits[k], t);
        } else if (t == n.width) {
            key += '+';
        } else {
            uint64_t scale = Pow10(n.width - t);
            uint64_t state[3] = {s.prefix[k] % n.step, s.prefix[k] == n.lo / scale,
                                 s.prefix[k] == n.hi / scale};
            key += 'o';
            key.append((const char*)state, sizeof state);
        }
    }
    return key;
}

// Gives the owner (a number's next digit) the character c: false when its
// value could then no longer be in range.
bool Assign(Search& s, const Owner& o, char c) {
    int k = o.number;
    const NumberInfo& n = s.info[k];
    if (n.letters) {
        if (!InLetters(n, (unsigned char)c))
            return false;
    } else {
        if (c < '0' || c > '9' || !Feasible(n, s.prefix[k] * 10 + (uint64_t)(c - '0'), o.digit + 1))
            return false;
        s.prefix[k] = s.prefix[k] * 10 + (uint64_t)(c - '0');
    }
    s.digits[k][o.digit] = c;
    s.assigned[k]++;
    return true;
}

void Unassign(Search& s, const Owner& o) {
    int k = o.number;
    s.assigned[k]--;
    if (!s.info[k].letters)
        s.prefix[k] /= 10;
}

bool Solve(Search& s, size_t position) {
    if (position == s.owners[0].size())
        return true;
    std::string key = StateKey(s, position);
    if (s.failed.count(key))
        return false;
    const Owner* owners[2] = {&s.owners[0][position], &s.owners[1][position]};
    int forced = -1;
    for (const Owner* o : owners) {
        int c = -1;
        if (o->number < 0)
            c = (unsigned char)o->c;
        else if (o->digit < s.assigned[o->number])
            c = (unsigned char)s.digits[o->number][o->digit];
        if (c < 0)
            continue;
        if (forced >= 0 && forced != c) {
            s.failed.insert(key);
            return false;
        }
        forced = c;
    }
    // The characters to try: the forced one, or those of a free digit.
    int first = forced, last = forced, step = 1;
    if (forced < 0) {
        const NumberInfo& n = s.info[owners[0]->number];
        if (n.letters) {
            first = (int)n.lo;
            last = (int)n.hi;
            step = (int)n.step;
        } else {
            first = '0';
            last = '9';
        }
    }
    for (int c = first; c <= last; c += step) {
        const Owner* done[2];
        int count = 0;
        bool ok = true;
        for (const Owner* o : owners) {
            if (o->number < 0 || o->digit < s.assigned[o->number])
                continue;
            if (!Assign(s, *o, (char)c)) {
                ok = false;
                break;
            }
            done[count++] = o;
        }
        if (ok && Solve(s, position + 1))
            return true;
        while (count > 0)
            Unassign(s, *done[--count]);
    }
    s.failed.insert(key);
    return false;
}

struct Layout {
    const std::vector<TemplatePiece>* pieces;
    const JobVariable* variables;
    int uses[JOB_VARIABLES];
};

void BuildOwners(const Layout& layout, int side, const unsigned widths[], std::vector<Owner>* out) {
    out->clear();
    for (const TemplatePiece& p : *layout.pieces) {
        if (p.variable < 0) {
            for (char c : p.literal)
                out->push_back(Owner{-1, 0, c});
        } else if (layout.variables[p.variable].enabled) {
            for (unsigned d = 0; d < widths[p.variable]; d++)
                out->push_back(Owner{side * JOB_VARIABLES + p.variable, d, 0});
        }
    }
}

// A quick look before the search: literals facing literals or digits.
bool Compatible(const Search& s) {
    for (size_t i = 0; i < s.owners[0].size(); i++) {
        const Owner& x = s.owners[0][i];
        const Owner& y = s.owners[1][i];
        if (x.number < 0 && y.number < 0) {
            if (x.c != y.c)
                return false;
            continue;
        }
        if (x.number >= 0 && y.number >= 0)
            continue;
        const Owner& lit = x.number < 0 ? x : y;
        const NumberInfo& n = s.info[x.number < 0 ? y.number : x.number];
        if (n.letters ? !InLetters(n, (unsigned char)lit.c) : (lit.c < '0' || lit.c > '9'))
            return false;
    }
    return true;
}

struct Tuple {
    size_t length;
    int bucket[JOB_VARIABLES]; // -1: the variable has no slot
};

} // namespace

bool FindCollision(const std::vector<TemplatePiece>& pieces, const JobVariable variables[],
                   Collision* collision) {
    Layout layout = {&pieces, variables, {0, 0, 0}};
    size_t fixed = 0;
    for (const TemplatePiece& p : pieces) {
        if (p.variable < 0)
            fixed += p.literal.size();
        else if (variables[p.variable].enabled)
            layout.uses[p.variable]++;
    }
    for (int v = 0; v < JOB_VARIABLES; v++)
        for (int side = 0; side < 2; side++)
            collision->index[side][v] = 0;
    collision->missing = -1;
    collision->text.clear();

    for (int v = 0; v < JOB_VARIABLES; v++) {
        if (variables[v].enabled && VariableCount(variables[v]) > 1 && layout.uses[v] == 0) {
            collision->missing = v;
            collision->index[1][v] = 1;
            for (const TemplatePiece& p : pieces) {
                if (p.variable < 0) {
                    collision->text += p.literal;
                } else {
                    char text[16];
                    const JobVariable& var = variables[p.variable];
                    uint32_t value = var.start;
                    if (!var.enabled)
                        continue;
                    if (var.kind == VARIABLE_LETTERS) {
                        collision->text += (char)value;
                        continue;
                    }
                    int length = snprintf(text, sizeof text, "%0*u", (int)var.width, value);
                    collision->text.append(text, (size_t)length);
                }
            }
            return true;
        }
    }

    std::vector<Bucket> buckets[JOB_VARIABLES];
    for (int v = 0; v < JOB_VARIABLES; v++)
        if (layout.uses[v] > 0)
            buckets[v] = BucketsOf(variables[v]);
    std::vector<Tuple> tuples(1, Tuple{fixed, {-1, -1, -1}});
    for (int v = 0; v < JOB_VARIABLES; v++) {
        if (layout.uses[v] == 0)
            continue;
        std::vector<Tuple> next;
        for (const Tuple& t : tuples)
            for (size_t b = 0; b < buckets[v].size(); b++) {
                Tuple u = t;
                u.bucket[v] = (int)b;
                u.length += (size_t)layout.uses[v] * buckets[v][b].width;
                next.push_back(u);
            }
        tuples.swap(next);
    }
    std::stable_sort(tuples.begin(), tuples.end(),
                     [](const Tuple& a, const Tuple& b) { return a.length < b.length; });

    Search s;
    for (size_t i = 0; i < tuples.size(); i++) {
        for (size_t j = i + 1; j < tuples.size() && tuples[j].length == tuples[i].length; j++) {
            const Tuple* sides[2] = {&tuples[i], &tuples[j]};
            for (int side = 0; side < 2; side++) {
                unsigned widths[JOB_VARIABLES] = {0, 0, 0};
                for (int v = 0; v < JOB_VARIABLES; v++) {
                    NumberInfo& n = s.info[side * JOB_VARIABLES + v];
                    n = NumberInfo{false, false, 0, 0, 0, 0, 1};
                    if (sides[side]->bucket[v] < 0)
                        continue;
                    const Bucket& b = buckets[v][(size_t)sides[side]->bucket[v]];
                    widths[v] = b.width;
                    n = NumberInfo{variables[v].kind == VARIABLE_LETTERS,
                                   layout.uses[v] > 1,
                                   b.width,
                                   b.lo,
                                   b.hi,
                                   variables[v].start,
                                   variables[v].step};
                }
                BuildOwners(layout, side, widths, &s.owners[side]);
            }
            if (!Compatible(s))
                continue;
            for (int k = 0; k < kNumbers; k++) {
                s.assigned[k] = 0;
                s.prefix[k] = 0;
            }
            s.failed.clear();
            if (!Solve(s, 0))
                continue;
            for (int side = 0; side < 2; side++) {
                for (int v = 0; v < JOB_VARIABLES; v++) {
                    const NumberInfo& n = s.info[side * JOB_VARIABLES + v];
                    if (n.width == 0)
                        continue;
                    uint64_t value = n.letters
                                         ? (unsigned char)s.digits[side * JOB_VARIABLES + v][0]
                                         : s.prefix[side * JOB_VARIABLES + v];
                    collision->index[side][v] = (value - n.start) / n.step;
                }
            }
            for (const Owner& o : s.owners[0])
                collision->text += o.number < 0 ? o.c : s.digits[o.number][o.digit];
            return true;
        }
    }
    return false;
}
