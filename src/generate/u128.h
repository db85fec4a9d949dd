// Unsigned 128-bit arithmetic for counting entries and bytes of a job (up to
// 2^96 entries). A plain struct, since 32-bit compilers have no __int128.
#ifndef QUORVEL_U128_H
#define QUORVEL_U128_H

#include <stddef.h>
#include <stdint.h>

struct U128 {
    uint64_t hi;
    uint64_t lo;
};

inline U128 MakeU128(uint64_t value) {
    return U128{0, value};
}
inline bool IsZero(U128 a) {
    return a.hi == 0 && a.lo == 0;
}
inline bool FitsU64(U128 a) {
    return a.hi == 0;
}
int Compare(U128 a, U128 b); // -1, 0 or 1
U128 Add(U128 a, U128 b);    // modulo 2^128; *overflow set when it wrapped (if given)
U128 Add(U128 a, U128 b, bool* overflow);
U128 Sub(U128 a, U128 b);                       // a >= b
U128 Mul(U128 a, uint64_t b, bool* overflow);   // *overflow set when the product needs > 128 bits
U128 DivMod(U128 a, uint64_t b, uint64_t* rem); // b > 0
// Decimal digits, no grouping; out needs 40 bytes.
const char* ToDecimal(U128 a, char* out, size_t size);
double ToDouble(U128 a);

#endif
