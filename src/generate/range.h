// Reading the number texts of a range as the dialog types them.
#ifndef QUORVEL_RANGE_H
#define QUORVEL_RANGE_H

#include <stdint.h>

// Reads one unsigned decimal number: white space, one optional sign, digits,
// then white space only. False when no digit follows, when anything else
// follows the digits, when the value does not fit in 32 bits, or when it is
// negative ("-0" reads as 0).
bool ReadNumber(const char* text, uint32_t* value);

#endif
