#pragma once

#include <cstdint>

// The frame an animation shows now: (tick count & 0xffffff) x fps x 0.001 + (phase &
// 0x7fff), in extended precision with 0.001 as a single-precision constant, rounded to
// single precision and then to the nearest integer (ties to even), modulo the frame
// count as unsigned. The 24-bit tick wraps about every 4.7 hours, and the frame then
// jumps once. A frame count of 0, and a time that is not a number or too large to
// count, give frame 0.
uint32_t SequenceFrameAtTime(float framesPerSecond, uint32_t frameCount, uint32_t phase);
