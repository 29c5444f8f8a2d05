// Property text of the library's own files, as archives hold it: every input reads,
// fails the read, or ends in one of the format's fatal reports. A fatal report shows
// its message box before it ends the process; here the box ends the input instead,
// by an exception that unwinds to this target, so the objects of the input are freed
// and the next input starts clean. What reads is written, read back and written
// again to the same text.

#include "objects/propertyfiles/PropertyText.h"
#include "platform/MessageBox.h"
#include "tests/objects/ObjectFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct CFatalReport
{
};

void EndTheInput(const char*, const char*, void*) { throw CFatalReport(); }

// The object read from the text, null when the read fails; throws CFatalReport where
// the library would end the process.
CObject* ReadOwn(const std::string& text, bool intoWidget)
{
    CPropertyFile file;
    AttachText(file, text, EPropertySource::Own);
    if (!intoWidget) {
        CObject* slot = nullptr;
        try {
            return ReadObjectFromPropertyFile(file, &slot);
        } catch (const CFatalReport&) {
            delete slot;
            throw;
        }
    }
    auto widget = std::make_unique<CTestWidget>();
    return widget->ReadFromPropertyFile(file) ? widget.release() : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMessageBoxSink(&EndTheInput, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses between a whole file (class line first) and a block read
    // into an object of the class with every property type.
    const bool intoWidget = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<CObject> object;
    try {
        object.reset(ReadOwn(text, intoWidget));
    } catch (const CFatalReport&) {
        return 0;
    }
    if (!object)
        return 0;
    const std::string written = WriteText(*object);
    object.reset();
    // What the writer makes must read again, without a fatal report.
    std::unique_ptr<CObject> again;
    try {
        again.reset(ReadOwn(written, false));
    } catch (const CFatalReport&) {
        std::abort();
    }
    if (!again || WriteText(*again) != written)
        std::abort();
    return 0;
}
