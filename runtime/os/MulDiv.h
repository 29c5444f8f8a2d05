#pragma once

#include <cstdint>

// number x 2^(shift & 31) / denominator, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit in 32 bits.
int32_t MulDivPow2(int32_t number, int32_t denominator, int32_t shift);
