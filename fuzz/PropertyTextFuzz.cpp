// Property text from outside: every input either reads or fails the read, and what
// reads is written, read back and written again to the same text.

#include "objects/propertyfiles/PropertyText.h"
#include "tests/objects/ObjectFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

CObject* ReadUntrusted(const std::string& text, bool intoWidget)
{
    CPropertyFile file;
    AttachText(file, text, EPropertySource::Untrusted);
    if (!intoWidget)
        return ReadObjectFromPropertyFile(file);
    auto* widget = new CTestWidget();
    if (widget->ReadFromPropertyFile(file))
        return widget;
    delete widget;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses between a whole file (class line first) and a block read
    // into an object of the class with every property type.
    const bool intoWidget = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CObject* object = ReadUntrusted(text, intoWidget);
    if (!object)
        return 0;
    const std::string written = WriteText(*object);
    delete object;
    CObject* again = ReadUntrusted(written, false);
    if (!again)
        std::abort();
    if (WriteText(*again) != written)
        std::abort();
    delete again;
    return 0;
}
