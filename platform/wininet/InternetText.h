#pragma once

// The text rules the module applies to header fields, and the answers of its
// query calls, which set the calling thread's last error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace InternetText {

// An HTTP token: one or more of the characters a field name may hold.
bool IsToken(std::string_view text);
// TAB and the visible bytes and blanks a field value may hold.
bool IsFieldValue(std::string_view text);
// Splits the caller's header text into "Name: value" lines; a length of -1
// means a zero-terminated text.
uint32_t ParseHeaderLines(const char* headers, uint32_t length, std::vector<std::string>& lines);
// The field a fixed HTTP_QUERY_ level reads; null for the others.
const char* HeaderNameOfQuery(uint32_t query);
// A decimal count between optional blanks.
bool ParseCount(std::string_view text, uint32_t& value);
// A record of fixed size: on success *length is its size; with no or too small a
// buffer ERROR_INSUFFICIENT_BUFFER and the size needed.
bool CopyRecord(const void* record, uint32_t size, void* buffer, uint32_t* length);
// Text answers: the length without terminator on success, the room needed with it
// when the buffer is missing or short.
bool CopyText(const std::string& text, void* buffer, uint32_t* length);

} // namespace InternetText
