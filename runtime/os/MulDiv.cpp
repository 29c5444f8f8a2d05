/*
 * Multiplies and divides in 64 bits, on magnitudes, so that both signs round alike; the sign is
 * put back last.
 */
#include "runtime/os/MulDiv.h"

int32_t MulDivPow2(int32_t number, int32_t denominator, int32_t shift)
{
    if (denominator == 0)
        return -1;
    // |number| x 2^31 stays below 2^62, so the product is exact in 64 bits.
    const int64_t product = int64_t(number) * (int64_t(1) << (shift & 31));
    const int64_t magnitude = product < 0 ? -product : product;
    const int64_t divisor = denominator < 0 ? -int64_t(denominator) : int64_t(denominator);
    // Half the divisor is added before the division cuts: -7 over 2 with shift 0 gives (7 + 1) / 2
    // = 4, then -4.
    const int64_t rounded = (magnitude + divisor / 2) / divisor;
    const int64_t result = (product < 0) != (denominator < 0) ? -rounded : rounded;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return int32_t(result);
}
