#pragma once

#include "objects/lists/NamedStringList.h"

#include <cstdint>

class CBlitType;

// The named blit types, in the order they are registered at load: "Normal",
// "Transparent Mask", "Blend Black Bias", "Blend Test Light", "Blend Amplify Light".
// An item's value is its blit type's address. "Blit Type" choice properties select
// from it by name; names are found ignoring case, as in every named list.
class CBlitTypeRegistry : public CNamedStringList
{
public:
    // Built on first use, which also constructs every blit type and registers the
    // named ones (BlitTypeStartup.h); no order of static initialisers can see it
    // half-built.
    static CBlitTypeRegistry& GetInstance();

    ~CBlitTypeRegistry() override;
    CBlitTypeRegistry(const CBlitTypeRegistry&) = delete;
    CBlitTypeRegistry& operator=(const CBlitTypeRegistry&) = delete;

    // Appends the pair; the new index.
    int32_t Register(const char* name, CBlitType* blitType);
    // Null for an index outside the list.
    CBlitType* GetBlitType(int32_t index) { return reinterpret_cast<CBlitType*>(GetValue(index)); }

private:
    CBlitTypeRegistry() = default;
};
