#pragma once

#include <cstddef>
#include <cstdint>

// SHA-256 digests and detached Ed25519 signatures, the checks that let an update be
// staged; and the digests of caches' keys. Plain types only: a game's launcher compiles this file too, to check a
// staged update before it applies it.

constexpr size_t kSha256Bytes = 32;
constexpr size_t kUpdatePublicKeyBytes = 32;
constexpr size_t kUpdateSecretKeyBytes = 64;
constexpr size_t kUpdateSignatureBytes = 64;

// A digest over pieces: Update with each, then Finish once.
class CSha256
{
public:
    CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void Update(const void* data, size_t size);
    void Finish(uint8_t digest[kSha256Bytes]);

private:
    // The hashing library's state, kept opaque; the .cpp checks that it fits.
    alignas(16) unsigned char m_State[128];
};

void Sha256(const void* data, size_t size, uint8_t digest[kSha256Bytes]);

// A 32-byte BLAKE2b digest over pieces, for the keys of caches, where nobody outside
// checks the digest: several times faster than SHA-256.
constexpr size_t kKeyDigestBytes = 32;
class CKeyDigest
{
public:
    CKeyDigest();
    CKeyDigest(const CKeyDigest&) = delete;
    CKeyDigest& operator=(const CKeyDigest&) = delete;

    void Update(const void* data, size_t size);
    void Finish(uint8_t digest[kKeyDigestBytes]);

private:
    alignas(64) unsigned char m_State[384];
};

// True when the signature was made over exactly these bytes with the secret key of
// that public key.
bool VerifyUpdateSignature(const void* message, size_t size, const uint8_t signature[kUpdateSignatureBytes],
                           const uint8_t publicKey[kUpdatePublicKeyBytes]);

// Signing, for the release tools.
bool MakeUpdateKeyPair(uint8_t publicKey[kUpdatePublicKeyBytes], uint8_t secretKey[kUpdateSecretKeyBytes]);
bool SignUpdate(const void* message, size_t size, const uint8_t secretKey[kUpdateSecretKeyBytes],
                uint8_t signature[kUpdateSignatureBytes]);
// The public key of a secret key (an Ed25519 secret key holds it).
bool UpdatePublicKeyOf(const uint8_t secretKey[kUpdateSecretKeyBytes], uint8_t publicKey[kUpdatePublicKeyBytes]);
