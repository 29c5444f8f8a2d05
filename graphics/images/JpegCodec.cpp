/*
 * Turns JPEG streams into 24-bit frames and back through libjpeg. Reading copies the file's bytes
 * into memory, feeds them to the library in blocks, swaps each decoded row to blue first and hands
 * the finished block to the frame. Writing makes a 24-bit copy of the frame, swaps it to red first
 * and lets the library push its output to the file in blocks. The library's state lives on the
 * heap, zeroed, so that it is still intact when an error jumps back into RunDecode or RunEncode to
 * clean up.
 */
#include "graphics/images/JpegCodec.h"

#include "blit/NormalBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/images/RawPixels.h"
#include "platform/MessageBox.h"
#include "runtime/files/FileBuf.h"

// libjpeg wants FILE and size_t declared before its header.
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

// The library reports a fatal error through its error_exit routine, which must not
// return. Ours shows the message and jumps back to the operation that started the
// work. Only the functions that call setjmp (RunDecode, RunEncode) and the library's
// own C frames lie between the jump and its target, and none of them holds an object
// with a destructor, so the jump skips nothing that would need one.

namespace {

constexpr size_t kJpegBufferSize = 4096;
constexpr const char* kJpegErrorCaption = "JPEG Error";
// The largest side a JPEG header's 16-bit size fields can give, and also the largest that fits the
// 16-bit width and height ReadJpegFrame stores.
constexpr uint32_t kMaxJpegSide = 65535;

// The library knows only the address of m_Public, and ExitJpegError casts it back to the whole
// struct, so m_Public must stay the first member.
struct CJpegErrorManager
{
    jpeg_error_mgr m_Public;
    jmp_buf m_Jump;
};

void OutputJpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    PlatformShowMessageBox(kJpegErrorCaption, text);
}

// The message is built from the library object, so it is shown before the jump, whose target
// destroys that object. The value 1 sends setjmp's caller into its failure branch.
[[noreturn]] void ExitJpegError(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<CJpegErrorManager*>(info->err)->m_Jump, 1);
}

// The library's standard manager (its message table, trace level 0) with our output
// and exit routines.
jpeg_error_mgr* InitJpegErrorManager(CJpegErrorManager& manager)
{
    jpeg_std_error(&manager.m_Public);
    manager.m_Public.output_message = OutputJpegMessage;
    manager.m_Public.error_exit = ExitJpegError;
    return &manager.m_Public;
}

// The source manager over a block of memory.
struct CJpegMemorySource
{
    // Must stay first, because the callbacks cast info->src back to this struct.
    jpeg_source_mgr m_Public;
    const JOCTET* m_pData;
    size_t m_Length;
    size_t m_Position;
    JOCTET* m_pBuffer;
    boolean m_StartOfFile;
};

void InitMemorySource(j_decompress_ptr info)
{
    reinterpret_cast<CJpegMemorySource*>(info->src)->m_StartOfFile = TRUE;
}

// Refills the buffer with the next block. A stream of 10000 bytes arrives as 4096, 4096 and 1808
// bytes, and further calls deliver a two-byte end marker. It never returns FALSE, so the library
// never suspends for lack of input.
boolean FillMemoryInput(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<CJpegMemorySource*>(info->src);
    size_t count;
    if (source->m_Position < source->m_Length) {
        count = source->m_Length - source->m_Position;
        if (count > kJpegBufferSize)
            count = kJpegBufferSize;
        std::memcpy(source->m_pBuffer, source->m_pData + source->m_Position, count);
        source->m_Position += count;
    } else {
        // No byte was ever delivered, so there is no image to end early: this is fatal and ERREXIT
        // does not return. WARNMS below does return, and decoding goes on with what has arrived.
        if (source->m_StartOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // A stream cut short ends as if its end-of-image marker followed.
        WARNMS(info, JWRN_JPEG_EOF);
        source->m_pBuffer[0] = JOCTET(0xFF);
        source->m_pBuffer[1] = JOCTET(JPEG_EOI);
        count = 2;
    }
    source->m_Public.next_input_byte = source->m_pBuffer;
    source->m_Public.bytes_in_buffer = count;
    source->m_StartOfFile = FALSE;
    return TRUE;
}

void SkipMemoryInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    // Skipping 5000 bytes with 1000 left in the buffer leaves 4000 to go, refills with 4096 and
    // ends with 96 unread. Past the end of the data each refill still brings two bytes, so the
    // loop ends.
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        FillMemoryInput(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

// Nothing to release: the buffer belongs to the library's pool and the data to the caller.
void TermMemorySource(j_decompress_ptr) {}

void SetJpegMemorySource(j_decompress_ptr info, const uint8_t* data, size_t length)
{
    // Both blocks come from the permanent pool, so they last until the decompress object is
    // destroyed and must not be freed here.
    if (!info->src) {
        auto* source = static_cast<CJpegMemorySource*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(CJpegMemorySource)));
        source->m_pBuffer = static_cast<JOCTET*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kJpegBufferSize));
        info->src = &source->m_Public;
    }
    auto* source = reinterpret_cast<CJpegMemorySource*>(info->src);
    source->m_Public.init_source = InitMemorySource;
    source->m_Public.fill_input_buffer = FillMemoryInput;
    source->m_Public.skip_input_data = SkipMemoryInput;
    source->m_Public.resync_to_restart = jpeg_resync_to_restart;
    source->m_Public.term_source = TermMemorySource;
    // An empty buffer makes the library call FillMemoryInput before it reads its first byte.
    source->m_Public.bytes_in_buffer = 0;
    source->m_Public.next_input_byte = nullptr;
    source->m_pData = data;
    source->m_Length = length;
    source->m_Position = 0;
    source->m_StartOfFile = TRUE;
}

// The destination manager over an engine file handle.
struct CJpegFileDestination
{
    // Must stay first, for the same cast from info->dest.
    jpeg_destination_mgr m_Public;
    CFileBuf* m_pFile;
    JOCTET* m_pBuffer;
};

// Runs inside jpeg_start_compress. The buffer comes from the image pool, which the library
// releases when the image is finished or the object destroyed.
void InitFileDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<CJpegFileDestination*>(info->dest);
    destination->m_pBuffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegBufferSize));
    destination->m_Public.next_output_byte = destination->m_pBuffer;
    destination->m_Public.free_in_buffer = kJpegBufferSize;
}

boolean EmptyFileOutput(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<CJpegFileDestination*>(info->dest);
    // The library calls this when the buffer is full, so the whole of it is written whatever
    // free_in_buffer says. A short write ends the encoding through the error jump.
    if (destination->m_pFile->Write(destination->m_pBuffer, int32_t(kJpegBufferSize)) != int32_t(kJpegBufferSize))
        ERREXIT(info, JERR_FILE_WRITE);
    destination->m_Public.next_output_byte = destination->m_pBuffer;
    destination->m_Public.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

void TermFileDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<CJpegFileDestination*>(info->dest);
    // What is left after the last full block: for 10000 bytes of output, 2288 bytes are still
    // free, so 1808 are written. When nothing is pending the file is not touched.
    const int32_t count = int32_t(kJpegBufferSize - destination->m_Public.free_in_buffer);
    if (count > 0 && destination->m_pFile->Write(destination->m_pBuffer, count) != count)
        ERREXIT(info, JERR_FILE_WRITE);
}

void SetJpegFileDestination(j_compress_ptr info, CFileBuf* file)
{
    if (!info->dest)
        info->dest = static_cast<jpeg_destination_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(CJpegFileDestination)));
    auto* destination = reinterpret_cast<CJpegFileDestination*>(info->dest);
    destination->m_Public.init_destination = InitFileDestination;
    destination->m_Public.empty_output_buffer = EmptyFileOutput;
    destination->m_Public.term_destination = TermFileDestination;
    destination->m_pFile = file;
}

struct CJpegDecodeState
{
    jpeg_decompress_struct m_Info;
    CJpegErrorManager m_Error;
    // Set after setjmp and read after a jump back, hence volatile: the failure branch must see the
    // current pointer to free it.
    uint8_t* volatile m_pPixels;
};

// Decodes into state.m_pPixels; false (nothing left allocated) when the stream is
// refused or the library fails.
bool RunDecode(CJpegDecodeState& state, const uint8_t* data, size_t length, int32_t& width, int32_t& height)
{
    // Cleared before setjmp, so an error that comes before the allocation frees only a null
    // pointer.
    state.m_pPixels = nullptr;
    state.m_Info.err = InitJpegErrorManager(state.m_Error);
    // The error manager and the jump target must both be ready before jpeg_create_decompress,
    // which can itself fail. The object may then be only partly built, and jpeg_destroy_decompress
    // copes with that.
    if (setjmp(state.m_Error.m_Jump)) {
        jpeg_destroy_decompress(&state.m_Info);
        std::free(state.m_pPixels);
        state.m_pPixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&state.m_Info);
    jpeg_decompress_struct& info = state.m_Info;
    SetJpegMemorySource(&info, data, length);
    jpeg_read_header(&info, TRUE);
    const bool knownColors = info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_RGB ||
                             info.jpeg_color_space == JCS_YCbCr;
    // Checked between the header and jpeg_start_decompress, so a refused image costs none of the
    // decoder's working memory. 4096 x 4096 pixels just pass; 4096 x 4097 do not. These refusals
    // show no message.
    const uint64_t pixels = uint64_t(info.image_width) * uint64_t(info.image_height);
    if (!knownColors || info.image_width > kMaxJpegSide || info.image_height > kMaxJpegSide ||
        pixels > kMaxJpegPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Grey streams are turned into RGB rows by the library.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0 ||
        uint64_t(info.output_width) * info.output_height > kMaxJpegPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const size_t rowBytes = size_t(info.output_width) * 3;
    state.m_pPixels = static_cast<uint8_t*>(std::malloc(rowBytes * info.output_height));
    if (!state.m_pPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = int32_t(info.output_width);
    height = int32_t(info.output_height);
    // A single row in the image pool, released with the decompress object. Rows pass through it
    // because the library delivers red first.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, JDIMENSION(rowBytes), 1);
    while (info.output_scanline < info.output_height) {
        if (jpeg_read_scanlines(&info, row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            std::free(state.m_pPixels);
            state.m_pPixels = nullptr;
            return false;
        }
        // jpeg_read_scanlines has already advanced output_scanline, so the row just read is one
        // less: after the first read it is 1 and the row goes to offset 0.
        uint8_t* to = state.m_pPixels + rowBytes * (info.output_scanline - 1);
        const JSAMPLE* from = row[0];
        for (size_t x = 0; x < rowBytes; x += 3) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
        }
    }
    // An error here still jumps to the failure branch and frees the pixels. After success they
    // belong to the caller.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

struct CJpegEncodeState
{
    jpeg_compress_struct m_Info;
    CJpegErrorManager m_Error;
};

// Expects rows without padding, three bytes a pixel for colour and one for grey. The rows stay the
// caller's. On failure, whatever was already written stays in the file.
bool RunEncode(CJpegEncodeState& state, CFileBuf* file, const uint8_t* rows, int32_t width, int32_t height,
               bool color, int32_t quality)
{
    state.m_Info.err = InitJpegErrorManager(state.m_Error);
    if (setjmp(state.m_Error.m_Jump)) {
        jpeg_destroy_compress(&state.m_Info);
        return false;
    }
    jpeg_create_compress(&state.m_Info);
    jpeg_compress_struct& info = state.m_Info;
    SetJpegFileDestination(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    // The input format must be set before jpeg_set_defaults, which chooses the stream's colour
    // space from it.
    info.input_components = color ? 3 : 1;
    info.in_color_space = color ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation values within 8 bits, as baseline streams need, even at very low
    // quality.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(width) * size_t(info.input_components);
    while (info.next_scanline < info.image_height) {
        // The library's row type is not const, but it only reads the samples. next_scanline
        // advances with each row written and so drives the loop.
        JSAMPROW row = const_cast<JSAMPROW>(rows + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Flushes the last part of the buffer through TermFileDestination, so a write error can still
    // make the call fail here.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

uint8_t* DecodeJpegFromMemory(CFileBuf& file, int32_t* width, int32_t* height, int32_t length)
{
    int32_t w = 0, h = 0;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    const int32_t position = file.Tell();
    // A position that cannot be told counts as no data left, while one beyond the end gives a
    // negative value and fails at once.
    const int32_t left = position < 0 ? 0 : file.GetSize() - position;
    if (left < 0)
        return nullptr;
    // With 60 bytes left, a length of 100 or -1 gives 60 and a length of 20 gives 20. All these
    // bytes are read, so the file ends up behind them and not at the end of the image.
    const int32_t count = length >= 0 && length < left ? length : left;
    // One spare byte, so an empty remainder is still a block.
    auto* data = static_cast<uint8_t*>(std::malloc(size_t(count) + 1));
    if (!data)
        return nullptr;
    if (file.Read(data, count) != count) {
        std::free(data);
        return nullptr;
    }
    CJpegDecodeState* state = static_cast<CJpegDecodeState*>(std::calloc(1, sizeof(CJpegDecodeState)));
    uint8_t* pixels = nullptr;
    // The sizes go through w and h, so the caller's values stay 0 when decoding fails partway.
    if (state && RunDecode(*state, data, size_t(count), w, h)) {
        pixels = state->m_pPixels;
        if (width)
            *width = w;
        if (height)
            *height = h;
    }
    std::free(state);
    std::free(data);
    return pixels;
}

bool ReadJpegFrame(CFrame& frame, CFileBuf& file, int32_t length)
{
    int32_t width = 0, height = 0;
    uint8_t* pixels = DecodeJpegFromMemory(file, &width, &height, length);
    if (!pixels)
        return false;
    // Everything that can fail is done before FreePixels, which keeps the old frame whole on
    // failure. From then on the frame owns both the pixels and the row table.
    int32_t* rows = CFrame::BuildRowTable(width, height);
    if (!rows) {
        std::free(pixels);
        return false;
    }
    frame.FreePixels();
    frame.m_pPixels = pixels;
    frame.m_Width = uint16_t(width);
    frame.m_Height = uint16_t(height);
    frame.UpdateGeometry(width, false);
    frame.m_pRowOffsets = rows;
    frame.SetPixelFormat(24);
    return true;
}

bool EncodeJpegToFile(CFileBuf& file, const uint8_t* rows, int32_t width, int32_t height, bool color,
                      int32_t quality)
{
    if (!rows || width <= 0 || height <= 0)
        return false;
    uint8_t* grey = nullptr;
    if (!color) {
        const size_t count = size_t(width) * size_t(height);
        grey = static_cast<uint8_t*>(std::malloc(count));
        if (!grey)
            return false;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* rgb = rows + 3 * i;
            // The weights add up to 1 and the fraction is cut off: pure red gives 0.299 x 255 =
            // 76.245, stored as 76.
            grey[i] = uint8_t(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]);
        }
    }
    auto* state = static_cast<CJpegEncodeState*>(std::calloc(1, sizeof(CJpegEncodeState)));
    // Colour rows are passed on as they are, and grey is then null, which free accepts.
    const bool ok = state && RunEncode(*state, &file, color ? rows : grey, width, height, color, quality);
    std::free(state);
    std::free(grey);
    return ok;
}

bool WriteJpegFrame(const CFrame& frame, CFileBuf& file, int32_t quality)
{
    // All work is done on this copy, so the channel swap below leaves the caller's frame
    // unchanged.
    CFrame rgb;
    if (IsRawFrame(frame)) {
        if (!CopyToRgb24(rgb, frame))
            return false;
    } else {
        // Run-length frames are drawn onto the copy as the "Normal" type draws them.
        rgb.Create(frame.GetWidth(), frame.GetHeight(), 24);
        if (!rgb.m_pPixels)
            return false;
        const CIntRect area{0, 0, frame.GetWidth(), frame.GetHeight()};
        rgb.BlitClipped(const_cast<CFrame*>(&frame), area, area, &GetNormalBlitType());
    }
    // Rows of red, green, blue.
    const size_t count = size_t(rgb.GetWidth()) * size_t(rgb.GetHeight());
    // Treats the copy as one unbroken run of 3-byte pixels, the same layout EncodeJpegToFile
    // expects. Green is in the middle and stays put.
    for (size_t i = 0; i < count; ++i) {
        uint8_t* pixel = rgb.m_pPixels + 3 * i;
        const uint8_t blue = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = blue;
    }
    return EncodeJpegToFile(file, rgb.m_pPixels, rgb.GetWidth(), rgb.GetHeight(), true, quality);
}
