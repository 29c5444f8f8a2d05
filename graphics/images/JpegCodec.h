#pragma once

#include <cstdint>

class CFileBuf;
class CFrame;

// Baseline JPEG streams of a frame's colour, written to and read from engine file
// handles through libjpeg. Every message of the library (a warning such as a stream
// that ends early, or the error that ends a read or write) is shown in a "JPEG Error"
// message box; an error makes the operation fail and the process goes on.

// Images larger than this are refused before their pixels are allocated (a few bytes
// of header may ask for gigabytes).
constexpr uint32_t kMaxJpegPixels = 0x1000000;

// Decodes the stream at the file's position (up to `length` bytes, or to the end of the
// file when it is negative) into the frame as a raw 24-bit frame, pitch = width. False,
// with the frame untouched, when the stream cannot be read.
bool ReadJpegFrame(CFrame& frame, CFileBuf& file, int32_t length = -1);
// Encodes the frame's colour (any depth and encoding) at the file's position.
bool WriteJpegFrame(const CFrame& frame, CFileBuf& file, int32_t quality);

// The decoded pixels (width x height x 3 bytes blue, green, red, rows top first; free()
// them), or null. Grey and RGB streams are read; other colour spaces are refused.
uint8_t* DecodeJpegFromMemory(CFileBuf& file, int32_t* width, int32_t* height, int32_t length = -1);
// Rows of width x 3 bytes red, green, blue (colour) or the same rows turned grey first
// (not colour). False for no rows or a size of 0, and when the library fails.
bool EncodeJpegToFile(CFileBuf& file, const uint8_t* rows, int32_t width, int32_t height, bool color,
                      int32_t quality);
