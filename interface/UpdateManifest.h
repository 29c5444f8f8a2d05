#pragma once

// The manifest of a set of files that may be staged as an update, and the text files
// of its signature and of the update key. Plain types only: a game's launcher
// compiles this file too.
//
// A manifest is text, signed byte for byte:
//
//   ZelmorantMolvix manifest 1\n
//   DataSet NAME\n                    1 to 31 letters and digits
//   Version N\n                       decimal, signed 32-bit, no '+' or leading zeros
//   File SIZE SHA256 NAME\n           1 to 64 lines: the size in decimal (below 2^31),
//                                     64 lowercase hex digits, the file's name
//
// and nothing else: no blank line, no CR, every line ends in one LF. A file name is 1
// to 255 bytes of printable ASCII, blanks inside it allowed, without '/', '\' and ':',
// not beginning with '.' or a blank and not ending in a blank; no two names are equal
// ignoring case.
//
// The signature file holds the 64-byte Ed25519 signature of the manifest, the key file
// the 32-byte public key, each as lowercase hex digits followed by one LF (the LF may
// be missing).

#include "interface/UpdateSignature.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kMaxUpdateManifestBytes = 32768;
constexpr uint32_t kMaxUpdateManifestFiles = 64;
constexpr size_t kMaxUpdateFileNameBytes = 255;
constexpr size_t kMaxUpdateDataSetBytes = 31;
// A key or signature file is never longer than this.
constexpr size_t kMaxUpdateHexFileBytes = 2 * kUpdateSecretKeyBytes + 1;

struct CUpdateManifestFile
{
    char m_Name[kMaxUpdateFileNameBytes + 1] = {};
    uint32_t m_Size = 0;
    uint8_t m_Sha256[kSha256Bytes] = {};
};

struct CUpdateManifest
{
    char m_DataSet[kMaxUpdateDataSetBytes + 1] = {};
    int32_t m_Version = 0;
    uint32_t m_FileCount = 0;
    CUpdateManifestFile m_Files[kMaxUpdateManifestFiles];

    // The file of that name, ignoring case; null when the manifest has none.
    const CUpdateManifestFile* Find(const char* name) const;
    // False when the name is not a manifest file name, is listed already or the list
    // is full.
    bool AddFile(const char* name, uint32_t size, const uint8_t sha256[kSha256Bytes]);
    bool SetDataSet(const char* name);
};

// False for anything that is not exactly the layout above.
bool ParseUpdateManifest(const void* text, size_t size, CUpdateManifest& manifest);
// The manifest's text, terminated, into a buffer of at least kMaxUpdateManifestBytes + 1
// bytes; its length, or 0 for a manifest that breaks the layout (no data set, no
// file).
size_t FormatUpdateManifest(const CUpdateManifest& manifest, char* text, size_t capacity);

bool IsUpdateFileName(const char* name);
bool IsUpdateDataSetName(const char* name);
// ASCII letters folded; 0 when equal.
int CompareUpdateNames(const char* a, const char* b);

// A key or signature file's text: exactly 2 * count lowercase hex digits, then an
// optional LF.
bool ParseUpdateHexText(const void* text, size_t size, uint8_t* bytes, size_t count);
// 2 * count lowercase hex digits, an LF and a terminator into text (2 * count + 2 bytes).
void FormatUpdateHexText(const uint8_t* bytes, size_t count, char* text);

// True when the digest and size of the bytes are the file's.
bool MatchesUpdateFile(const CUpdateManifestFile& file, uint64_t size, const uint8_t sha256[kSha256Bytes]);
