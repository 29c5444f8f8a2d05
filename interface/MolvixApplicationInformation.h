#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// One game of the catalogue, one per "gameinfo.txt" file. Picture names are names in
// the "Frames" library.
class CMolvixApplicationInformation : public CObject
{
    ZM_DECLARE_CLASS(CMolvixApplicationInformation);

public:
    CMolvixApplicationInformation();
    ~CMolvixApplicationInformation() override;

    CStr m_GameDisplayName;
    uint32_t m_ApplicationID;
    CStr m_BitmapName;
    CStr m_DeveloperLogoBitmapName;
    CStr m_EsrbBitmapName;
    CStr m_DeveloperInformation;
    CStr m_MachineRequirements;
    CStr m_ApplicationDescriptionShort;
    CStr m_ApplicationDescriptionMedium;
    CStr m_ApplicationDescriptionLong;
    CStr m_DownloadSize;
    CStr m_Price;
};
