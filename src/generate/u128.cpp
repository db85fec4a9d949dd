/*
 * Implements U128 arithmetic on two 64-bit halves: addition and subtraction carry or borrow
 * between halves, multiplication by a 64-bit factor builds on a 64x64 product, and bitwise long
 * division by a 64-bit divisor also drives the decimal conversion.
 */
#include "generate/u128.h"

#include <string.h>

int Compare(U128 a, U128 b) {
    if (a.hi != b.hi)
        return a.hi < b.hi ? -1 : 1;
    if (a.lo != b.lo)
        return a.lo < b.lo ? -1 : 1;
    return 0;
}

U128 Add(U128 a, U128 b, bool* overflow) {
    U128 r;
    r.lo = a.lo + b.lo;
    // The low sum wrapped exactly when it is less than an addend: lo 2^64-1 plus 1 gives 0 and
    // carry 1.
    uint64_t carry = r.lo < a.lo ? 1 : 0;
    uint64_t sum = a.hi + b.hi;
    r.hi = sum + carry;
    if (overflow && (sum < a.hi || r.hi < sum))
        *overflow = true;
    return r;
}

U128 Add(U128 a, U128 b) {
    return Add(a, b, nullptr);
}

U128 Sub(U128 a, U128 b) {
    U128 r;
    r.lo = a.lo - b.lo;
    r.hi = a.hi - b.hi - (a.lo < b.lo ? 1 : 0);
    return r;
}

// 64 x 64 -> 128 bits through 32-bit halves, for compilers without __int128.
static U128 Mul64(uint64_t a, uint64_t b) {
    uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Each term is below 2^32, so middle stays below 3 * 2^32 and cannot wrap; its upper bits
    // carry into hi.
    uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    U128 r;
    r.lo = (middle << 32) | (p00 & 0xffffffffu);
    r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    return r;
}

U128 Mul(U128 a, uint64_t b, bool* overflow) {
    U128 low = Mul64(a.lo, b);
    U128 high = Mul64(a.hi, b);
    // a.hi * b lands 64 bits up, so any bits in high.hi would lie past bit 127.
    if (overflow && high.hi != 0)
        *overflow = true;
    U128 r = low;
    r.hi += high.lo;
    if (overflow && r.hi < high.lo)
        *overflow = true;
    return r;
}

U128 DivMod(U128 a, uint64_t b, uint64_t* rem) {
    // Long division, one bit at a time: counting calls this a few times per
    // preview, never per entry.
    U128 q = {0, 0};
    uint64_t r = 0;
    for (int bit = 127; bit >= 0; bit--) {
        uint64_t top = r >> 63;
        r = (r << 1) | ((bit >= 64 ? a.hi >> (bit - 64) : a.lo >> bit) & 1);
        // top holds the bit shifted out of r; when set, the true remainder is at least 2^64, above
        // b, and the wrapping subtraction still gives the right result.
        if (top || r >= b) {
            r -= b;
            if (bit >= 64)
                q.hi |= (uint64_t)1 << (bit - 64);
            else
                q.lo |= (uint64_t)1 << bit;
        }
    }
    if (rem)
        *rem = r;
    return q;
}

const char* ToDecimal(U128 a, char* out, size_t size) {
    char digits[48];
    size_t n = 0;
    do {
        uint64_t r;
        a = DivMod(a, 10, &r);
        digits[n++] = (char)('0' + r);
    } while (!IsZero(a));
    if (size == 0)
        return out;
    size_t i = 0;
    for (; i < n && i + 1 < size; i++)
        out[i] = digits[n - 1 - i];
    out[i] = '\0';
    return out;
}

double ToDouble(U128 a) {
    return (double)a.hi * 18446744073709551616.0 + (double)a.lo;
}
