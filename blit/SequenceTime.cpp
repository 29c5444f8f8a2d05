#include "blit/SequenceTime.h"

#include "runtime/os/Timers.h"

#include <cmath>

uint32_t SequenceFrameAtTime(float framesPerSecond, uint32_t frameCount, uint32_t phase)
{
    if (frameCount == 0)
        return 0;
    const long double ticks = GetTickCount24();
    const long double exact = ticks * framesPerSecond * (long double)0.001f + (long double)(phase & 0x7fff);
    const float time = float(exact);
    // Within +-2^62 the rounded value converts exactly; its low 32 bits are the
    // unsigned frame number.
    if (!(std::fabs(time) < 4.6e18f))
        return 0;
    const auto frame = uint32_t(uint64_t(int64_t(std::nearbyint(time))));
    return frame % frameCount;
}
