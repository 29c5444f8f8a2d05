#pragma once

// Text that zm-preview draws itself, over the menu's place in its window, when it has
// no menu to show: a bitmap font of its own (printable ASCII in cells of 5 x 9 pixels,
// each pixel drawn as a square of `scale` pixels, a blank column and row between
// cells) drawn into a 32-bit buffer. Other bytes are drawn as '?'.

#include <cstdint>
#include <string>
#include <vector>

class CHostBuffer;

// The room one character takes at scale 1, its spacing included.
constexpr int32_t kTextCellWidth = 6;
constexpr int32_t kTextCellHeight = 11;

// Draws the text with its first cell's top-left corner at x, y in colour 0xRRGGBB,
// clipped to the buffer, which must be in the 32-bit mode.
void DrawBitmapText(CHostBuffer& buffer, int32_t x, int32_t y, const std::string& text, int32_t scale, uint32_t rgb);
// Fills the rectangle, clipped to the buffer, with the colour.
void FillBufferRect(CHostBuffer& buffer, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb);

// The text as lines of at most `columns` characters, broken after blanks where a line
// has one, else inside the word; its own line breaks are kept and tabs become blanks.
std::vector<std::string> WrapText(const std::string& text, size_t columns);
