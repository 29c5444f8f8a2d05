#pragma once

// blit/: CBlitType and its registration table (here), opacity tables (OpacityTables.h),
// the registry and its start-up (BlitTypeRegistry.h, BlitTypeStartup.h); the named types
// (NormalBlitType.h, TransparentMaskBlitType.h, BlendLightBlitType.h,
// BlendAmplifyLightBlitType.h) and the unnamed ones (Rgb555OutputBlitType.h,
// TiledFillBlitType.h, ScaledBlitType.h with FrameResampler.h), each with its routines
// in *Blit*.cpp files; anti-aliased lines (AntialiasedLine.h); the row walks and copies
// (RleDecoder.h, RawRows.h, ConvertRows.h); pixels (PixelAccess.h, PixelPacking.h,
// PixelBlends.h), span tables (SpanTables.h, SpanGroup565.h), palette tables
// (PaletteTables.h) and the animation frame of the tick (SequenceTime.h).

#include "graphics/frames/ColorTable.h"
#include "runtime/strings/ValueArray.h"

#include <cstdint>
#include <span>

class CBlitType;
class CFrameInterface;
class CStream;
struct CIntRect;

// A draw routine: draws the source rectangle onto the destination rectangle in the
// blit type's manner. Both rectangles are in pixel coordinates, clipped to their
// frames and of equal size (but for the scaled type); source row top + i goes to
// destination row top + i and source column left + j to destination column left + j.
// The routine reads the frames only through their interface and writes only inside
// the destination rectangle.
using DrawRoutine = void (*)(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                             const CIntRect& destinationRect, CBlitType* blitType);

// One entry of a routine table: the formats it draws and its routine. Encodings are
// the frame flags & 0xe.
struct CBlitterEntry
{
    int32_t m_SourceDepth;
    int32_t m_SourceEncoding;
    int32_t m_DestinationDepth;
    int32_t m_DestinationEncoding;
    DrawRoutine m_pRoutine;
};

// The routine table, in registration order.
class CBlitRoutineArray : public CValueArray<CBlitterEntry>
{
};

// What a routine needs of the processor. The group ("MMX") drawers round differently
// from their scalar twins, so the choice between them is made once, at construction,
// and holds for the process.
enum class ECpuNeed : uint8_t
{
    None,
    Mmx,
};

// One line of a blit type's registration table. A line whose need the processor meets
// replaces the routine of an earlier line with the same formats, so a scalar line
// followed by its group line registers the group form where MMX is usable.
struct CBlitterRegistration
{
    int32_t m_SourceDepth;
    int32_t m_SourceEncoding;
    int32_t m_DestinationDepth;
    int32_t m_DestinationEncoding;
    ECpuNeed m_Need;
    DrawRoutine m_pRoutine;
};

// A named drawing mode: a table of draw routines, one per pair of source and
// destination format, with a one-entry lookup cache, an opacity and a colour table of
// its own. Concrete types register their routines in their constructors and live as
// static objects for the whole process; drawing with a pair that has no routine draws
// nothing.
class CBlitType
{
public:
    CBlitType(const CBlitType&) = delete;
    CBlitType& operator=(const CBlitType&) = delete;
    virtual ~CBlitType() = 0;

    virtual int32_t Reserved(int32_t, int32_t) { return 0; }
    // The routine for drawing the source onto the destination, or null. The key of the
    // last lookup and its answer (null included) are kept, so a repeated pair of
    // formats costs one comparison.
    virtual DrawRoutine FindDrawRoutine(const CFrameInterface* source, const CFrameInterface* destination);
    virtual CColorTable* GetColorTable() { return &m_ColorTable; }
    // The opacity as 4 bytes, IEEE single precision, little-endian.
    virtual void WriteOpacity(CStream& stream);
    // Reads what WriteOpacity wrote; a value from outside is held to 0..1, NaN taken
    // as 1, and a short read changes nothing.
    virtual void ReadOpacity(CStream& stream);
    virtual bool IsUnscaled() const { return true; }

    // The routine of the first entry with exactly these formats, or null.
    DrawRoutine FindRoutine(int32_t sourceDepth, int32_t sourceEncoding, int32_t destinationDepth,
                            int32_t destinationEncoding) const;

    // Sets the opacity and its level: opacity x 255 in single precision, rounded to
    // the nearest integer (ties to even) and held to 0..255 (NaN gives 255), and the
    // plane shift of that level. Drawers take their opaque paths only at exactly 1.0.
    void SetOpacity(float opacity);
    float GetOpacity() const { return m_Opacity; }
    bool IsOpaque() const { return m_Opacity == 1.0f; }
    int32_t GetOpacityLevel() const { return m_OpacityLevel; }
    int32_t GetPlaneShift() const { return m_PlaneShift; }
    // The alpha map of the opacity level.
    const uint32_t* GetAlphaMap() const;

    const CBlitRoutineArray& GetRoutines() const { return m_Routines; }

    // Calls visit(type) for every blit type alive, oldest first.
    template <typename Visit>
    static void ForEachBlitType(Visit visit)
    {
        for (const CBlitType* type = s_pFirst; type; type = type->m_pNextType)
            visit(*type);
    }

protected:
    CBlitType();

    // Replaces the routine of an entry with the same formats, else appends one. Only
    // constructors register; the lookup cache is not touched.
    void RegisterRoutine(int32_t sourceDepth, int32_t sourceEncoding, int32_t destinationDepth,
                         int32_t destinationEncoding, DrawRoutine routine);
    // The lines whose need is met, in order; MMX as CCpuInfo reports it.
    void RegisterRoutines(std::span<const CBlitterRegistration> table);
    void RegisterRoutines(std::span<const CBlitterRegistration> table, bool hasMmx);

    CColorTable m_ColorTable;
    CBlitRoutineArray m_Routines;
    float m_Opacity = 1.0f;
    int32_t m_PlaneShift = 0;
    int32_t m_OpacityLevel = 255;
    uint32_t m_CachedKey = 0;
    DrawRoutine m_CachedRoutine = nullptr;

private:
    // Every blit type alive, in order of construction: what draws with one drawing's
    // state may depend on any of their opacities.
    static inline CBlitType* s_pFirst = nullptr;
    static inline CBlitType* s_pLast = nullptr;
    CBlitType* m_pPreviousType = nullptr;
    CBlitType* m_pNextType = nullptr;
};

// The opacity test every drawer makes before it draws: with an opacity other than
// exactly 1.0, g_CurrentAlphaMap points at the map of the type's level while the
// drawer runs, and back at the map it held when the drawer returns.
class CDrawOpacity
{
public:
    explicit CDrawOpacity(const CBlitType& blitType);
    ~CDrawOpacity();
    CDrawOpacity(const CDrawOpacity&) = delete;
    CDrawOpacity& operator=(const CDrawOpacity&) = delete;

    bool IsOpaque() const { return m_pPrevious == nullptr; }

private:
    const uint32_t* m_pPrevious = nullptr;
};
