/*
 * Keeps each blit type's table of draw routines and picks the one for a pair of frames.
 * Constructors fill the table through RegisterRoutines, and FindDrawRoutine searches it when the
 * pair's flag bits differ from the last ones. SetOpacity derives the level and plane shift from
 * the opacity; CDrawOpacity lends the level's alpha map to the global pointer for one drawing.
 * Living types are also chained in a shared list.
 */
#include "blit/BlitType.h"

#include "blit/OpacityTables.h"
#include "graphics/frames/FrameInterface.h"
#include "runtime/files/Stream.h"
#include "runtime/os/CpuInfo.h"

#include <bit>
#include <cmath>

namespace {

// The flag bits of a lookup key: pixel format and all three encoding bits.
constexpr uint32_t kKeyFlags = kFrameFormatMask | kFrameBlitEncodingMask;

int32_t LevelOf(float opacity)
{
    const float product = opacity * 255.0f;
    // NaN fails every ordered comparison, so it is caught here, before the conversion to an
    // integer, which is undefined for it.
    if (std::isnan(product) || product >= 255.0f)
        return 255;
    if (product <= 0.0f)
        return 0;
    // Ties go to even in the default rounding mode: 0.5 gives 127.5 and so 128, while 0.6 gives
    // 153.
    return int32_t(std::nearbyint(product));
}

} // namespace

CBlitType::CBlitType() : m_pPreviousType(s_pLast)
{
    if (s_pLast)
        s_pLast->m_pNextType = this;
    else
        s_pFirst = this;
    s_pLast = this;
}

// Pure virtual in the class, yet the body is required, since derived destructors call it.
// Unlinking mends both neighbours, or the list ends where there is none, so types may die in any
// order.
CBlitType::~CBlitType()
{
    if (m_pPreviousType)
        m_pPreviousType->m_pNextType = m_pNextType;
    else
        s_pFirst = m_pNextType;
    if (m_pNextType)
        m_pNextType->m_pPreviousType = m_pPreviousType;
    else
        s_pLast = m_pPreviousType;
}

DrawRoutine CBlitType::FindDrawRoutine(const CFrameInterface* source, const CFrameInterface* destination)
{
    const uint32_t sourceFlags = source->GetFlags();
    const uint32_t destinationFlags = destination->GetFlags();
    // Source bits go in the upper half and destination bits in the lower, so swapping the two
    // frames gives another key.
    const uint32_t key = ((sourceFlags & kKeyFlags) << 16) | (destinationFlags & kKeyFlags);
    if (key == m_CachedKey)
        return m_CachedRoutine;
    m_CachedRoutine = FindRoutine(source->GetBitDepth(), int32_t(sourceFlags & kFrameBlitEncodingMask),
                                  destination->GetBitDepth(), int32_t(destinationFlags & kFrameBlitEncodingMask));
    m_CachedKey = key;
    return m_CachedRoutine;
}

DrawRoutine CBlitType::FindRoutine(int32_t sourceDepth, int32_t sourceEncoding, int32_t destinationDepth,
                                   int32_t destinationEncoding) const
{
    for (const CBlitterEntry& entry : m_Routines) {
        if (entry.m_SourceDepth == sourceDepth && entry.m_SourceEncoding == sourceEncoding &&
            entry.m_DestinationDepth == destinationDepth && entry.m_DestinationEncoding == destinationEncoding)
            return entry.m_pRoutine;
    }
    return nullptr;
}

void CBlitType::RegisterRoutine(int32_t sourceDepth, int32_t sourceEncoding, int32_t destinationDepth,
                                int32_t destinationEncoding, DrawRoutine routine)
{
    // Replacing in place keeps one entry per format pair, so FindRoutine's first match is also the
    // latest registration.
    for (CBlitterEntry& entry : m_Routines) {
        if (entry.m_SourceDepth == sourceDepth && entry.m_SourceEncoding == sourceEncoding &&
            entry.m_DestinationDepth == destinationDepth && entry.m_DestinationEncoding == destinationEncoding) {
            entry.m_pRoutine = routine;
            return;
        }
    }
    m_Routines.Add(CBlitterEntry{sourceDepth, sourceEncoding, destinationDepth, destinationEncoding, routine});
}

void CBlitType::RegisterRoutines(std::span<const CBlitterRegistration> table)
{
    // Each line with a group form asks the processor.
    for (const CBlitterRegistration& line : table)
        RegisterRoutines(std::span(&line, 1), line.m_Need == ECpuNeed::Mmx && CCpuInfo::GetInstance().HasMmx());
}

void CBlitType::RegisterRoutines(std::span<const CBlitterRegistration> table, bool hasMmx)
{
    for (const CBlitterRegistration& line : table) {
        if (line.m_Need == ECpuNeed::Mmx && !hasMmx)
            continue;
        RegisterRoutine(line.m_SourceDepth, line.m_SourceEncoding, line.m_DestinationDepth,
                        line.m_DestinationEncoding, line.m_pRoutine);
    }
}

void CBlitType::SetOpacity(float opacity)
{
    m_Opacity = opacity;
    m_OpacityLevel = LevelOf(opacity);
    // LevelOf holds the level to 0..255, which keeps this index and the one in GetAlphaMap in
    // range.
    m_PlaneShift = g_PlaneShiftByLevel[uint32_t(m_OpacityLevel)];
}

const uint32_t* CBlitType::GetAlphaMap() const { return g_OpacityAlphaMaps[uint32_t(m_OpacityLevel)].data(); }

void CBlitType::WriteOpacity(CStream& stream)
{
    const uint32_t bits = std::bit_cast<uint32_t>(m_Opacity);
    // Shifts fix the byte order whatever the host's: 1.0 is 0x3f800000 and is written as 00 00 80
    // 3f.
    const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    stream.Write(bytes, 4);
}

void CBlitType::ReadOpacity(CStream& stream)
{
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4)
        return;
    const uint32_t bits = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                          (uint32_t(bytes[3]) << 24);
    float opacity = std::bit_cast<float>(bits);
    // NaN would slip through both range tests below, so it is tested first.
    if (std::isnan(opacity))
        opacity = 1.0f;
    else if (opacity < 0.0f)
        opacity = 0.0f;
    else if (opacity > 1.0f)
        opacity = 1.0f;
    SetOpacity(opacity);
}

CDrawOpacity::CDrawOpacity(const CBlitType& blitType)
{
    // The saved pointer stays null here, which IsOpaque and the destructor take as nothing
    // switched. An opacity of 0.999 has level 255 but still switches the map.
    if (blitType.IsOpaque())
        return;
    m_pPrevious = g_CurrentAlphaMap;
    g_CurrentAlphaMap = blitType.GetAlphaMap();
}

CDrawOpacity::~CDrawOpacity()
{
    if (m_pPrevious)
        g_CurrentAlphaMap = m_pPrevious;
}
