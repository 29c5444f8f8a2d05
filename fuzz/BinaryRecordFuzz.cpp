// Binary records from a damaged cache: every input either reads or fails the read,
// and what reads is written, read back and written again to the same bytes.

#include "objects/propertyfiles/BinaryRecord.h"
#include "tests/objects/ObjectFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CTestWidget widget;
    if (!ReadRecord(widget, bytes))
        return 0;
    const std::string written = Record(widget);
    CTestWidget again;
    if (!ReadRecord(again, written) || Record(again) != written)
        std::abort();
    return 0;
}
