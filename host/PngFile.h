#pragma once

// Pictures of the game's buffer as PNG files, for a person to look at the menu exactly
// as the game shows it.

#include <string>

class CHostBuffer;

// Writes the whole buffer as an RGB PNG file, making the folders on the way; false
// with the reason in `error` when it cannot be written.
bool WriteBufferPng(const std::string& path, const CHostBuffer& buffer, std::string* error);
