#pragma once

// A zip archive of stored entries, built as bytes: local headers with their data,
// the central directory, the end record. Fixed stamp 2024-01-01 12:00:00, real
// CRC-32s, no extra fields. For tests and benchmarks that need an archive quickly;
// the archive tests build their damaged and unusual layouts themselves.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace StoredZipDetail {

inline void Put16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : bytes) {
        crc ^= ch;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

} // namespace StoredZipDetail

// entries: (name, data) pairs in archive order.
inline std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    using namespace StoredZipDetail;
    constexpr uint32_t kTime = 0x6000; // 12:00:00
    constexpr uint32_t kDate = 0x5821; // 2024-01-01
    std::string out;
    std::string directory;
    for (const auto& [name, data] : entries) {
        const uint32_t offset = uint32_t(out.size());
        const uint32_t crc = Crc32(data);
        Put32(out, 0x04034B50);
        Put16(out, 10);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, kTime);
        Put16(out, kDate);
        Put32(out, crc);
        Put32(out, uint32_t(data.size()));
        Put32(out, uint32_t(data.size()));
        Put16(out, uint32_t(name.size()));
        Put16(out, 0);
        out += name;
        out += data;

        Put32(directory, 0x02014B50);
        Put16(directory, 20);
        Put16(directory, 10);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, kTime);
        Put16(directory, kDate);
        Put32(directory, crc);
        Put32(directory, uint32_t(data.size()));
        Put32(directory, uint32_t(data.size()));
        Put16(directory, uint32_t(name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += name;
    }
    const uint32_t directoryOffset = uint32_t(out.size());
    out += directory;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, uint32_t(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}
