#include "runtime/files/BlockCompressor.h"

#include "runtime/files/FileBuf.h"
#include "runtime/files/MemoryFile.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace zmtest;

void AttachBytes(CFileBuf& file, const Bytes& bytes)
{
    void* block = std::malloc(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_TRUE(file.Attach(new CMemoryFile(block, int32_t(bytes.size())), FILE_READ | FILE_WRITE));
}

// A block of `size` zero bytes, deflated by Python's zlib so that the engine's own
// writer (which refuses sizes above the limit) is not needed to make it.
Bytes ZeroBlock(const CTempFolder& folder, uint32_t size)
{
    const std::string path = folder.Path("zeros.z");
    const std::string script = "import sys, zlib\n"
                               "open(sys.argv[1], 'wb').write(zlib.compress(bytes(int(sys.argv[2])), 9))\n";
    if (RunTool({"python3", "-c", script, path, std::to_string(size)}) != 0)
        return Bytes();
    const Bytes stream = ReadFile(path);
    Bytes block(1, '\x01');
    PutU32(block, uint32_t(stream.size()));
    PutU32(block, size);
    return block + stream;
}

TEST(BlockCompressorLimits, InflatedSizesAreCappedWhateverTheRatio)
{
    CTempFolder folder;
    constexpr uint32_t limit = CBlockCompressor::kMaxInflatedSize;
    struct Case { uint32_t size; bool reads; };
    // Zeros deflate far beyond any ratio a size check could rely on: only the
    // absolute limit refuses the larger block.
    for (const Case c : {Case{limit, true}, Case{limit + 1, false}}) {
        const Bytes block = ZeroBlock(folder, c.size);
        ASSERT_FALSE(block.empty());
        ASSERT_LT(block.size(), size_t(limit / 500)) << "the test block must be small";
        CFileBuf file;
        AttachBytes(file, block);
        uint32_t size = 0;
        void* data = CBlockCompressor::Read(file, &size);
        EXPECT_EQ(data != nullptr, c.reads) << c.size;
        if (data) {
            EXPECT_EQ(size, c.size);
            std::free(data);
        }
    }
}

TEST(BlockCompressorLimits, SizesFromTheHeaderNeverWrapOrAllocate)
{
    // A header that claims 2 GiB or more, with enough bytes behind it for zlib's
    // ratio: refused before anything is allocated or narrowed to 32 bits.
    for (const uint32_t claimed : {0x80000000u, 0xFFFFFFFFu, CBlockCompressor::kMaxInflatedSize + 1}) {
        const uint32_t compressed = claimed / 1000 + 1;
        Bytes block(1, '\x01');
        PutU32(block, compressed);
        PutU32(block, claimed);
        block += Bytes(compressed, '\x78');
        CFileBuf file;
        AttachBytes(file, block);
        uint32_t size = 123;
        EXPECT_EQ(CBlockCompressor::Read(file, &size), nullptr) << claimed;
        EXPECT_EQ(size, 123u);
    }
}

TEST(BlockCompressorLimits, BlocksAboveTheLimitAreNeverWritten)
{
    const uint32_t size = CBlockCompressor::kMaxInflatedSize + 1;
    void* data = std::calloc(size, 1);
    ASSERT_NE(data, nullptr);
    CFileBuf file;
    AttachBytes(file, Bytes());
    EXPECT_FALSE(CBlockCompressor::Write(file, data, size, CBlockCompressor::kLevelMemoryFile));
    EXPECT_EQ(file.GetSize(), 0);
    std::free(data);
}

} // namespace
