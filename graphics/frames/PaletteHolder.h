#pragma once

#include "graphics/frames/ColorTable.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"

// The palette a frame carries, as the value of the frame's "Palette" property.
class CPaletteHolder : public CObject
{
    ZM_DECLARE_CLASS(CPaletteHolder);

public:
    CPaletteHolder();
    ~CPaletteHolder() override;

    // A copy of a holder carries the table too (the holder declares no properties).
    void CopyPropertiesFrom(const CObject& source) override;

    CColorTable m_Table;
};
