/*
 * Manages a frame's size, pixel format, origin, pixel memory and row-offset table, along with a
 * palette held as a dynamic property. Create releases the old contents, sets size and format,
 * allocates zeroed pixels and then builds the row table from them. A failure on that path leaves
 * an empty frame without a format, which is also the state FreePixels produces. Drawing into the
 * frame is handed to a routine that the blit type finds for the source and this frame.
 */
#include "graphics/frames/Frame.h"

#include "blit/BlitType.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/PaletteHolder.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "objects/properties/PropertyDeclarer.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kFormatAndEncoding = kFrameFormatMask | kFrameEncodingMask;
// Create narrows sizes to 16 bits, where 65536 would wrap to 0.
constexpr int32_t kMaxDimension = 65535;

// The "Palette" property of CFrame and its subclasses, registered on first use.
TObjectPointerProperty<CPaletteHolder>* PaletteDecl()
{
    // The initialiser runs once and its result is kept, even a null one, so callers test for null.
    static TObjectPointerProperty<CPaletteHolder>* s_pDecl = [] {
        TObjectPointerProperty<CPaletteHolder>* decl = ObjectElement<CPaletteHolder>("Palette");
        if (decl)
            CDynamicPropertyRegistrar registrar(decl, CFrame::GetStaticDescriptor());
        return decl;
    }();
    return s_pDecl;
}

// Row offsets are 32-bit: the table of a frame whose last row would lie beyond them
// cannot be made.
bool RowOffsetsFit(int32_t pitch, int32_t rows)
{
    // BuildRowTable makes at least two entries, so the last index is 1 even for fewer rows. A
    // pitch of 65535 with 65535 rows ends at 4294770690 and is refused; the 64-bit product keeps
    // the test itself from overflowing.
    const int64_t last = int64_t(rows > 2 ? rows - 1 : 1) * pitch;
    return last >= INT32_MIN && last <= INT32_MAX;
}

// Rounds down: 64 and 100 both give 6. Sizes 0 and 1 give 0, since the formula would turn 0 into
// 255.
uint8_t Log2Of(uint32_t size) { return size < 2 ? 0 : uint8_t(std::bit_width(size) - 1); }

// The total length a run-length stream carries in its first four bytes.
uint32_t StreamLength(const uint8_t* stream)
{
    uint32_t length = 0;
    if (stream)
        std::memcpy(&length, stream, sizeof length);
    return length;
}

} // namespace

CFrame::CFrame()
{
    InitDeclaredProperties();
    UpdateGeometry(0, true);
}

CFrame::~CFrame()
{
    DetachPalette();
    FreePixels();
    ReleaseDeclaredProperties();
}

void CFrame::DeclareProperties(CPropertyDeclarer<CFrame>&) {}

int32_t CFrame::GetBitDepth() const
{
    switch (m_Flags & kFrameFormatMask) {
    case kFrameFormat8:
        return 8;
    case kFrameFormat16:
        return 16;
    case kFrameFormat24:
        return 24;
    case kFrameFormat32:
        return 32;
    // A frame without a format, such as one just freed, has depth 0.
    default:
        return 0;
    }
}

void CFrame::GetBounds(CIntRect& bounds) const
{
    bounds.left = m_OriginX;
    bounds.top = m_OriginY;
    bounds.right = m_OriginX + int32_t(m_Width);
    bounds.bottom = m_OriginY + int32_t(m_Height);
}

CColorTable* CFrame::GetPalette()
{
    auto* holder = static_cast<CPaletteHolder*>(PaletteDecl() ? PaletteDecl()->GetDynamicValue(this) : nullptr);
    // Points into the holder, so it must not be used once the holder is gone.
    return holder ? &holder->m_Table : nullptr;
}

void CFrame::BlitClipped(CFrameInterface* source, const CIntRect& sourceRect, const CIntRect& destinationRect,
                         CBlitType* blitType)
{
    if (!source || !blitType)
        return;
    // The rectangles are passed on as given, with no clipping here. Without a matching routine
    // nothing is drawn.
    if (DrawRoutine routine = blitType->FindDrawRoutine(source, this))
        routine(source, sourceRect, this, destinationRect, blitType);
}

void CFrame::SetPixelFormat(int32_t depth)
{
    m_Flags &= ~kFrameFormatMask;
    switch (depth) {
    case 8:
        m_Flags |= kFrameFormat8;
        break;
    case 16:
        m_Flags |= kFrameFormat16;
        break;
    case 24:
        m_Flags |= kFrameFormat24;
        break;
    case 32:
        m_Flags |= kFrameFormat32;
        break;
    // An unlisted depth leaves the frame without a format.
    default:
        break;
    }
}

// The origin goes back to 0, 0 on every call, even when the row table is kept.
void CFrame::UpdateGeometry(int32_t pitch, bool rebuild)
{
    m_OriginX = 0;
    m_OriginY = 0;
    m_WidthLog2 = Log2Of(m_Width);
    m_HeightLog2 = Log2Of(m_Height);
    if (m_Height != 0 && rebuild) {
        FreeRowTable(m_pRowOffsets);
        m_pRowOffsets = BuildRowTable(pitch, m_Height);
    }
}

void CFrame::SetOrigin(int32_t x, int32_t y)
{
    // The origin is cut to 16 bits, so it must lie in -32768 to 32767: 40000 would become -25536.
    m_OriginX = int16_t(x);
    m_OriginY = int16_t(y);
}

void CFrame::MoveOrigin(int32_t dx, int32_t dy) { SetOrigin(m_OriginX + dx, m_OriginY + dy); }

void CFrame::EnsurePaletteHolder()
{
    TObjectPointerProperty<CPaletteHolder>* decl = PaletteDecl();
    if (!decl)
        return;
    CObject* value = decl->GetDynamicValue(this);
    // A holder already in place is kept along with its table; a missing value or one of another
    // class is replaced.
    if (!value || !value->IsKindOf(CPaletteHolder::GetStaticDescriptor()))
        decl->SetDynamicValue(this, new CPaletteHolder());
}

void CFrame::SetPalette(const CColorTable& table)
{
    EnsurePaletteHolder();
    if (CColorTable* palette = GetPalette())
        palette->CopyFrom(table);
}

void CFrame::DetachPalette()
{
    if (TObjectPointerProperty<CPaletteHolder>* decl = PaletteDecl())
        RemoveDynamicValue(decl);
}

int32_t* CFrame::BuildRowTable(int32_t pitch, int32_t rows)
{
    if (!RowOffsetsFit(pitch, rows))
        return nullptr;
    // Entry 1 exists even for a single row and holds the pitch. Three rows at pitch 100 give 0,
    // 100, 200.
    const int32_t count = rows > 2 ? rows : 2;
    auto* table = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(count)));
    if (table) {
        for (int32_t i = 0; i < count; ++i)
            table[i] = int32_t(int64_t(i) * pitch);
    }
    return table;
}

void CFrame::FreeRowTable(int32_t*& table)
{
    std::free(table);
    table = nullptr;
}

// Drops the pointers without freeing them, for memory the frame does not own. On owned memory this
// would leak.
void CFrame::ForgetPlanes()
{
    m_pPixels = nullptr;
    m_pRowOffsets = nullptr;
    m_pPlane4 = m_pPlane3 = m_pPlane2 = m_pPlane1 = nullptr;
    m_pPlane4Rows = m_pPlane3Rows = m_pPlane2Rows = m_pPlane1Rows = nullptr;
}

void CFrame::Create(int32_t width, int32_t height, int32_t depth)
{
    const bool sameRaw = (m_Flags & kFrameEncodingMask) == 0 && m_pPixels && width == m_Width &&
                         height == m_Height && depth == GetBitDepth();
    // The pixels keep their values and the content serial stays, unlike a fresh allocation, which
    // starts zeroed under a new serial.
    if (sameRaw) {
        UpdateGeometry(GetPitch(), true);
        return;
    }
    FreePixels();
    // The old contents are already gone here, so a refused size leaves the frame empty.
    if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension || !RowOffsetsFit(width, height))
        return;
    m_Width = uint16_t(width);
    m_Height = uint16_t(height);
    SetPixelFormat(depth);
    const size_t bytes = size_t(width) * size_t(height) * size_t(GetBytesPerPixel());
    if (bytes != 0) {
        m_pPixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!m_pPixels) {
            FreePixels();
            return;
        }
    }
    // Without a format there are no pixels to address: the rows all start at 0.
    UpdateGeometry(GetBytesPerPixel() ? width : 0, true);
    // A frame of height 0 gets no table, which is not a failure.
    if (m_Height != 0 && !m_pRowOffsets)
        FreePixels();
}

// One counter serves all frames. It starts at 1, so 0 is not handed out as a serial.
uint64_t CFrame::NewContentSerial()
{
    static uint64_t s_Last = 0;
    return ++s_Last;
}

void CFrame::FreePixels()
{
    m_ContentSerial = NewContentSerial();
    // Must come before the loops below, which would otherwise free the borrowed blocks; afterwards
    // they find only null pointers.
    if (m_Flags & kFrameBorrowedMemory) {
        ForgetPlanes();
        m_Flags &= ~kFrameBorrowedMemory;
    }
    m_Width = 0;
    m_Height = 0;
    for (uint8_t** block : {&m_pPixels, &m_pPlane4, &m_pPlane3, &m_pPlane2, &m_pPlane1}) {
        std::free(*block);
        *block = nullptr;
    }
    for (int32_t** table : {&m_pRowOffsets, &m_pPlane4Rows, &m_pPlane3Rows, &m_pPlane2Rows, &m_pPlane1Rows})
        FreeRowTable(*table);
    // Other flags survive.
    m_Flags &= ~kFormatAndEncoding;
}

int32_t CFrame::GetMemorySize() const
{
    int64_t size = GetClassDescriptor()->GetObjectSize();
    if ((m_Flags & kFrameEncodingMask) == 0) {
        size += int64_t(m_Width) * m_Height * GetBytesPerPixel();
    } else {
        // An encoded frame's size comes from the lengths its streams carry, with a missing plane
        // counting as 0. Four bytes per row are added for offsets, which the raw case does not
        // count.
        for (const uint8_t* stream : {m_pPixels, m_pPlane1, m_pPlane2, m_pPlane3, m_pPlane4})
            size += StreamLength(stream);
        size += 4 * int64_t(m_Height);
    }
    // Sizes beyond 32 bits are capped rather than wrapped to a negative number.
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

CClassDescriptor* CFrame::GetStaticDescriptor() { return DescribeClass<CFrame, CFrameInterface>("CFrame", 2.0f); }

static CClassRegistrar s_Registrar(CFrame::GetStaticDescriptor());
// Declares the property at start-up, after the class registrar above, instead of waiting for the
// first palette access.
static TObjectPointerProperty<CPaletteHolder>* const s_pPaletteDecl = PaletteDecl();
