#pragma once

#include <string>

class CFrameInterface;

// Pictures of what a test drew, for people to look at: a raw frame of any depth
// written as an 8-bit RGB PNG (8-bit frames through the display palette, 16-bit
// frames through the channel expansion, the alpha of 32-bit frames dropped), each
// pixel enlarged to a square of `scale` pixels. Pictures go below the build folder in
// "test-pictures", which is made when missing; the path written is returned (empty
// when the frame has no raw pixels or the file cannot be written).
std::string ZmWriteTestPicture(const std::string& name, const CFrameInterface& frame, int scale = 1);
