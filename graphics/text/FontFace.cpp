/*
 * Opens TrueType faces from engine files, has FreeType render single glyphs and copies their
 * coverage into 32-bit frames. Open ties a file to a FreeType stream, opens the face on it and
 * sets its size; RenderGlyph then selects the Unicode map, loads and measures the glyph, renders
 * it and passes the bitmap to CopyGlyphBitmap. All faces share one library handle and a count of
 * open faces, and the Close that brings the count to zero shuts the library down. Every method
 * that needs the face first tests for null, so a closed face yields 0 or false.
 */
#include "graphics/text/FontFace.h"

#include "graphics/frames/Color.h"
#include "graphics/frames/Frame.h"
#include "objects/propertyfiles/ContentCheck.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/os/FatalError.h"
#include "runtime/strings/Str.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// The process's FreeType, running while at least one face is open.
FT_Library g_FreeTypeLibrary = nullptr;
int32_t g_OpenFaceCount = 0;

constexpr uint32_t kFontOpenFlags = FILE_ARCHIVE_FILE | FILE_OWN_ARCHIVE_HANDLE | FILE_READ;

// Callers carry on without a return statement after this call, so it must not come back to them.
[[noreturn]] void ReportFontError(const char* message, int error)
{
    CStr text;
    text.Format("%s\n  error = 0x%04x\n", message, unsigned(error));
    ReportFatalErrorWithCode("FATAL ERROR", text.GetText(), 1);
}

CFileBuf* FileOf(FT_Stream stream) { return static_cast<CFileBuf*>(stream->descriptor.pointer); }

// FreeType's read callback. Each call brings its own offset and seeks to it, so a call with a
// count of 0, which FreeType uses as a bare seek, has nothing to do; 0 means success there, while
// for a real read it means that nothing was read.
unsigned long FontStreamRead(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    if (count == 0)
        return 0;
    if (offset > static_cast<unsigned long>(INT32_MAX) || !FileOf(stream)->Seek(int32_t(offset)))
        return 0;
    const int32_t read = FileOf(stream)->Read(buffer, int32_t(std::min<unsigned long>(count, INT32_MAX)));
    return read > 0 ? static_cast<unsigned long>(read) : 0;
}

void FontStreamClose(FT_Stream stream) { FileOf(stream)->Close(); }

} // namespace

// What the face keeps of FreeType, and the file its stream reads.
struct CFontFace::CFreeTypeState : public CEngineAllocated
{
    // Null until FreeType has opened the face and again after Close.
    FT_Face m_Face = nullptr;
    CFileBuf m_File;
    // FreeType keeps a pointer to this record while the face is open, so it must stay at the same
    // address until FT_Done_Face.
    FT_StreamRec m_Stream{};
    FT_Open_Args m_OpenArgs{};
};

CFontFace* CFontFace::Open(const char* fileName, float pointSize)
{
    // Held so that a fatal report that returns by exception frees it.
    std::unique_ptr<CFontFace> face(new CFontFace());
    if (face)
        face->m_pState = new CFreeTypeState();
    if (!face || !face->m_pState)
        return nullptr;
    CFreeTypeState& state = *face->m_pState;
    if (!g_FreeTypeLibrary) {
        if (const FT_Error error = FT_Init_FreeType(&g_FreeTypeLibrary)) {
            // Cleared before the report, so that a later Open tries to start FreeType again if the
            // report leaves by exception.
            g_FreeTypeLibrary = nullptr;
            ReportFontError("Could not initialize FreeType library", error);
        }
    }
    bool opened = false;
    if (state.m_File.Open(fileName, kFontOpenFlags)) {
        const int32_t size = state.m_File.GetSize();
        state.m_Stream.size = size > 0 ? static_cast<unsigned long>(size) : 0;
        state.m_Stream.descriptor.pointer = &state.m_File;
        state.m_Stream.read = &FontStreamRead;
        state.m_Stream.close = &FontStreamClose;
        state.m_OpenArgs.flags = FT_OPEN_STREAM;
        state.m_OpenArgs.stream = &state.m_Stream;
        opened = FT_Open_Face(g_FreeTypeLibrary, &state.m_OpenArgs, 0, &state.m_Face) == 0;
    }
    if (!opened) {
        // A content check is told and reads on: the font draws nothing.
        if (CContentCheck::GetActive()) {
            ReportUnreadableFile(fileName ? fileName : "", "font");
            return nullptr;
        }
        CStr message(fileName ? fileName : "");
        message += " is not a font file or could not be opened";
        ReportFontError(message.GetText(), 0);
    }
    face->m_PointSize = pointSize;
    // 26.6 points at 72 dots per inch both ways: one point is one pixel.
    const FT_F26Dot6 size = FT_F26Dot6(pointSize * 64.0f);
    // 10.5 points, for example, become 672 units of 1/64 and an em of 10.5 pixels.
    FT_Set_Char_Size(state.m_Face, size, size, 72, 72);
    face->m_Ascender = 0;
    // Counted only once nothing can fail any more: a face given up earlier has a null m_Face, and
    // its Close leaves the count alone.
    ++g_OpenFaceCount;
    return face.release();
}

CFontFace::~CFontFace()
{
    Close();
    delete m_pState;
}

void CFontFace::Close()
{
    // Makes a second Close harmless, so the destructor after an explicit Close does not lower the
    // count twice.
    if (!m_pState || !m_pState->m_Face)
        return;
    // Runs FontStreamClose on the stream, so the state and its file must still exist, and the
    // library must still be running.
    FT_Done_Face(m_pState->m_Face);
    m_pState->m_Face = nullptr;
    if (--g_OpenFaceCount == 0) {
        FT_Done_FreeType(g_FreeTypeLibrary);
        g_FreeTypeLibrary = nullptr;
    }
    m_pState->m_File.Close();
}

int32_t CFontFace::GetSizeAscender() const
{
    if (!m_pState || !m_pState->m_Face || !m_pState->m_Face->size)
        return 0;
    return int32_t(m_pState->m_Face->size->metrics.ascender >> 6);
}

int32_t CFontFace::GetSizeDescent() const
{
    if (!m_pState || !m_pState->m_Face || !m_pState->m_Face->size)
        return 0;
    // Negated before the shift, which rounds down: a descender of -200 units gives 200 >> 6 = 3,
    // where shifting first would give 4.
    return int32_t((-m_pState->m_Face->size->metrics.descender) >> 6);
}

bool CFontFace::HasCharacter(uint32_t code) const
{
    if (!m_pState || !m_pState->m_Face)
        return false;
    FT_Face face = m_pState->m_Face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE))
        return false;
    // Index 0 is the face's glyph for missing characters. The code is cut to 16 bits as in
    // RenderGlyph, so both look up the same character.
    return FT_Get_Char_Index(face, code & 0xFFFFu) != 0;
}

namespace {

// A glyph's bitmap and cell are at most this many ems a side. A damaged or hostile
// font can give an outline, an advance or line metrics thousands of ems wide, whose
// bitmap would take gigabytes; no glyph of a real face comes near it.
constexpr int64_t kMaxGlyphEms = 8;
constexpr int64_t kGlyphSlackPixels = 64;

// Reads the advance from the face's glyph slot, so it must run before another glyph is loaded into
// that face.
bool IsOfGlyphSize(FT_Face face, FT_Glyph glyph)
{
    if (!face->size)
        return false;
    const FT_Size_Metrics& metrics = face->size->metrics;
    // At 12 pixels per em the limit is 8 * 12 + 64 = 160 pixels.
    const int64_t limit = kMaxGlyphEms * std::max<int64_t>(metrics.x_ppem, metrics.y_ppem) + kGlyphSlackPixels;
    FT_BBox box;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    const int64_t width = int64_t(box.xMax) - int64_t(box.xMin);
    const int64_t height = int64_t(box.yMax) - int64_t(box.yMin);
    const int64_t advance = int64_t(face->glyph->advance.x) >> 6;
    const int64_t cell = (int64_t(metrics.ascender) - int64_t(metrics.descender)) >> 6;
    return width <= limit && height <= limit && advance <= limit && advance >= -limit && cell <= limit;
}

} // namespace

bool CFontFace::RenderGlyph(CFrame& frame, uint32_t code, const CColor& color)
{
    if (!m_pState || !m_pState->m_Face)
        return false;
    FT_Face face = m_pState->m_Face;
    if (const FT_Error error = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
        if (CContentCheck::GetActive()) {
            ReportUnreadableFile(m_pState->m_File.GetName().GetText(), "font (it has no Unicode character map)");
            return false;
        }
        ReportFontError("Invalid charmap.\n", error);
    }
    const FT_UInt index = FT_Get_Char_Index(face, code & 0xFFFFu);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP))
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) || !glyph)
        return false;
    // Checked before the conversion below, which is where the bitmap's memory is allocated.
    if (!IsOfGlyphSize(face, glyph)) {
        FT_Done_Glyph(glyph);
        return false;
    }
    // The last argument frees the outline glyph once the bitmap glyph has replaced it; on failure
    // the outline glyph remains and has to be freed here.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1)) {
        FT_Done_Glyph(glyph);
        return false;
    }
    const auto* bitmapGlyph = reinterpret_cast<const FT_BitmapGlyphRec*>(glyph);
    const FT_Bitmap& source = bitmapGlyph->bitmap;
    CGlyphBitmap bitmap;
    // Borrowed from the glyph, so the copy must be finished before FT_Done_Glyph.
    bitmap.m_pBuffer = source.buffer;
    bitmap.m_Width = int32_t(source.width);
    bitmap.m_Rows = int32_t(source.rows);
    bitmap.m_Pitch = source.pitch;
    bitmap.m_GreyLevels = source.pixel_mode == FT_PIXEL_MODE_GRAY;
    CopyGlyphBitmap(frame, color, bitmap, int32_t(face->glyph->advance.x >> 6), bitmapGlyph->left,
                    bitmapGlyph->top);
    FT_Done_Glyph(glyph);
    return true;
}

// With ascender 12, descent 3, advance 9 and a 7 by 10 bitmap at left 1, top 10, the frame is 9 by
// 15, the coverage fills rows 2 to 11 from column 1, and the origin is (0, -2).
bool CFontFace::CopyGlyphBitmap(CFrame& frame, const CColor& color, const CGlyphBitmap& bitmap, int32_t advance,
                                int32_t left, int32_t top)
{
    const int32_t ascender = GetSizeAscender();
    const int32_t descent = GetSizeDescent();
    if (m_Ascender == 0)
        m_Ascender = ascender;
    if (!bitmap.m_GreyLevels)
        return false;
    // Summed and compared in 64 bits, so extreme metrics cannot overflow before the size check.
    const int64_t wide = std::max<int64_t>(bitmap.m_Width, std::max(advance, 1));
    const int64_t tall = std::max<int64_t>(int64_t(ascender) + descent, std::max(bitmap.m_Rows, 1));
    // Only a broken or hostile font asks for more a side (one's metrics asked for a
    // frame of 1.4 GB); that glyph is not made.
    if (wide > kMaxGlyphSide || tall > kMaxGlyphSide)
        return false;
    const int32_t width = int32_t(wide);
    const int32_t height = int32_t(tall);
    frame.Create(width, height, 32);
    if (bitmap.m_Width > 0 && bitmap.m_Rows > 0 && bitmap.m_pBuffer && frame.GetPixels()) {
        // The coverage drawn as 32-bit pixels of the colour with the coverage as alpha,
        // its top-left pixel at (left, ascender - top), clipped to the frame.
        const int32_t x0 = left;
        const int32_t y0 = ascender - top;
        const int32_t firstColumn = std::max(0, -x0);
        // A 7 pixel wide bitmap at left 4 in a frame 9 wide stops at column 5, losing its last two
        // columns.
        const int32_t lastColumn = std::min(bitmap.m_Width, width - x0);
        const int32_t firstRow = std::max(0, -y0);
        const int32_t lastRow = std::min(bitmap.m_Rows, height - y0);
        uint8_t* pixels = frame.GetPixels();
        for (int32_t row = firstRow; row < lastRow; ++row) {
            const uint8_t* coverage = bitmap.m_pBuffer + ptrdiff_t(row) * bitmap.m_Pitch;
            // With a negative x0 this points before the row's start; firstColumn makes up for it,
            // so the first pixel written is the row's first.
            uint8_t* out = pixels + (ptrdiff_t(y0 + row) * width + x0) * 4;
            for (int32_t column = firstColumn; column < lastColumn; ++column) {
                uint8_t* pixel = out + ptrdiff_t(column) * 4;
                pixel[0] = color.m_Blue;
                pixel[1] = color.m_Green;
                pixel[2] = color.m_Red;
                pixel[3] = coverage[column];
            }
        }
    }
    frame.SetOrigin(0, 1 - descent);
    return true;
}

int32_t GetOpenFontFaceCount() { return g_OpenFaceCount; }

bool IsFreeTypeRunning() { return g_FreeTypeLibrary != nullptr; }
