// Update manifests and their signature files from outside: a text that reads is the
// one text its manifest writes, and no input is ever a valid signed manifest, since
// nothing here holds the secret key.

#include "interface/UpdateManifest.h"
#include "interface/UpdateStaging.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Some public key; its secret key is unknown.
const uint8_t kKey[kUpdatePublicKeyBytes] = {0x3d, 0x40, 0x17, 0xc3, 0xe8, 0x43, 0x89, 0x5a, 0x92, 0xb7, 0x0a,
                                             0xa7, 0x4d, 0x1b, 0x7e, 0xbc, 0x9c, 0x98, 0x2c, 0xcf, 0x2e, 0xc4,
                                             0x96, 0x8c, 0xc0, 0xcd, 0x55, 0xf1, 0x2a, 0xf4, 0x66, 0x0c};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto manifest = std::make_unique<CUpdateManifest>();
    if (ParseUpdateManifest(data, size, *manifest)) {
        auto text = std::make_unique<char[]>(kMaxUpdateManifestBytes + 1);
        const size_t length = FormatUpdateManifest(*manifest, text.get(), kMaxUpdateManifestBytes + 1);
        if (length != size || std::memcmp(text.get(), data, size) != 0)
            std::abort();
    }
    // The first 129 bytes (or fewer) as the signature file, the rest as the manifest.
    const size_t signatureSize = size < kMaxUpdateHexFileBytes ? size : kMaxUpdateHexFileBytes;
    auto checked = std::make_unique<CSignedManifest>();
    if (CheckSignedManifest(data + signatureSize, size - signatureSize, data, signatureSize, "Molvix", kKey, *checked,
                            nullptr) != EManifestState::Invalid)
        std::abort();
    return 0;
}
