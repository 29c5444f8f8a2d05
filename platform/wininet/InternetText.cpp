/*
 * Checks and splits header text on the way in and copies answers into callers' buffers on the way
 * out. The entry points pass outgoing headers through ParseHeaderLines, which relies on IsToken
 * and IsFieldValue; the query calls use HeaderNameOfQuery, ParseCount and the two copy functions.
 * Nothing is kept between calls except the thread's last error, which the copy functions set.
 */
#include "platform/wininet/InternetText.h"

#include "platform/wininet/InternetService.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

using namespace InternetApi;

namespace {

constexpr uint32_t kZeroTerminated = 0xFFFFFFFF;

bool IsTokenChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

} // namespace

namespace InternetText {

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

// Refuses control characters other than tab, line breaks among them, so a value stays on one line.
// The cast keeps bytes from 0x80 up from turning negative and failing the comparison. An empty
// value passes.
bool IsFieldValue(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7F);
    });
}

// Splits the caller's header text into "Name: value" lines; a length of -1
// means a zero-terminated text.
uint32_t ParseHeaderLines(const char* headers, uint32_t length, std::vector<std::string>& lines)
{
    if (!headers || length == 0)
        return ERROR_SUCCESS;
    const size_t size = length == kZeroTerminated ? std::strlen(headers) : strnlen(headers, length);
    std::string_view text(headers, size);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)) || !IsFieldValue(line.substr(colon + 1)))
            return ERROR_HTTP_INVALID_HEADER;
        lines.emplace_back(line);
    }
    return ERROR_SUCCESS;
}

// Null means the code has no header name here, which QueryInfo reports as
// ERROR_HTTP_INVALID_QUERY_REQUEST.
const char* HeaderNameOfQuery(uint32_t query)
{
    switch (query) {
    case HTTP_QUERY_CONTENT_TYPE: return "Content-Type";
    case HTTP_QUERY_CONTENT_LENGTH: return "Content-Length";
    case HTTP_QUERY_DATE: return "Date";
    case HTTP_QUERY_EXPIRES: return "Expires";
    case HTTP_QUERY_LAST_MODIFIED: return "Last-Modified";
    case HTTP_QUERY_PRAGMA: return "Pragma";
    case HTTP_QUERY_CONNECTION: return "Connection";
    case HTTP_QUERY_CONTENT_ENCODING: return "Content-Encoding";
    case HTTP_QUERY_LOCATION: return "Location";
    case HTTP_QUERY_SERVER: return "Server";
    default: return nullptr;
    }
}

// The number must fill the text apart from outer spaces: " 42 " gives 42, while "42 bytes", "-1"
// and "4294967296", one too large for 32 bits, fail.
bool ParseCount(std::string_view text, uint32_t& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const auto [stop, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && code == std::errc() && stop == text.data() + text.size();
}

// Text answers of the query calls: the length without terminator on success,
// the room needed with it when the buffer is missing or short.
// A record of fixed size: on success *length is its size; with no or too small a
// buffer ERROR_INSUFFICIENT_BUFFER and the size needed.
bool CopyRecord(const void* record, uint32_t size, void* buffer, uint32_t* length)
{
    if (!buffer || *length < size) {
        *length = size;
        SetLastInternetError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, record, size);
    *length = size;
    SetLastInternetError(ERROR_SUCCESS);
    return true;
}

// "OK" needs 3 bytes with its terminator but reports a length of 2 on success. The last error is
// left alone on success, so callers set it themselves.
bool CopyText(const std::string& text, void* buffer, uint32_t* length)
{
    const size_t need = text.size() + 1;
    if (!buffer || *length < need) {
        *length = static_cast<uint32_t>(need);
        SetLastInternetError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    static_cast<char*>(buffer)[text.size()] = '\0';
    *length = static_cast<uint32_t>(text.size());
    return true;
}

} // namespace InternetText
