#include "runtime/files/Stream.h"

#include "runtime/strings/Str.h"

namespace {

bool IsLineEnd(uint8_t ch) { return ch == '\r' || ch == '\n'; }

// Bytes of the line end that starts with t and is followed by the given bytes.
int32_t LineEndLength(uint8_t t, const uint8_t* next, int32_t have)
{
    if (t == '\r' && have >= 2 && IsLineEnd(next[0]) && next[1] == '\n')
        return 3;
    if (have >= 1 && IsLineEnd(next[0]) && next[0] != t)
        return 2;
    return 1;
}

} // namespace

// Reads attempts of growing size and seeks back to just past the line end, so it needs
// only Read, Seek and Tell.
bool CStream::ReadLine(CStr& line)
{
    if (line.IsWide())
        line.Empty();
    else
        line.Clear();
    int32_t n = int32_t(line.GetFreeCapacity());
    if (n < 80)
        n = 80;
    const int32_t start = Tell();
    if (start < 0)
        return false;
    for (;;) {
        auto* buffer = reinterpret_cast<uint8_t*>(line.GetEmptyBuffer(unsigned(n)));
        const int32_t want = n - 1;
        const int32_t got = Read(buffer, want);
        int32_t k = 0;
        while (k < got && !IsLineEnd(buffer[k]))
            ++k;
        if (k < got) {
            const uint8_t t = buffer[k];
            uint8_t next[2] = {0, 0};
            int32_t have = 0;
            while (have < 2 && k + 1 + have < got) {
                next[have] = buffer[k + 1 + have];
                ++have;
            }
            // The stream stands at start + got, just past the bytes in the buffer.
            if (have < 2 && k + 1 + have == got)
                have += Read(next + have, 2 - have);
            line.ReleaseBuffer(k);
            Seek(start + k + LineEndLength(t, next, have));
            return true;
        }
        if (got < want) {
            line.ReleaseBuffer(got);
            if (got <= 0) {
                Seek(start);
                return false;
            }
            return true;
        }
        Seek(start);
        if (n > (1 << 29))
            return false;
        n *= 2;
    }
}
