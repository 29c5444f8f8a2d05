/*
 * Wraps libsodium for SHA-256, a second streaming digest and Ed25519 signatures. Both digest
 * classes keep the library's state in their own byte arrays and go through construction, any
 * number of Update calls and one Finish. The key and signature functions return false when the
 * library does not start or its call fails.
 */
#include "interface/UpdateSignature.h"

#include <sodium.h>

// The state is a raw byte array seen through the cast in StateOf. A larger libsodium state would
// be written past its end, so the build stops instead.
static_assert(sizeof(crypto_hash_sha256_state) <= 128, "CSha256 keeps the state in 128 bytes");
static_assert(crypto_hash_sha256_BYTES == kSha256Bytes);
static_assert(sizeof(crypto_generichash_state) <= 384 && alignof(crypto_generichash_state) <= 64,
              "CKeyDigest keeps the state in 384 bytes");
static_assert(kKeyDigestBytes >= crypto_generichash_BYTES_MIN && kKeyDigestBytes <= crypto_generichash_BYTES_MAX);
static_assert(crypto_sign_PUBLICKEYBYTES == kUpdatePublicKeyBytes);
static_assert(crypto_sign_SECRETKEYBYTES == kUpdateSecretKeyBytes);
static_assert(crypto_sign_BYTES == kUpdateSignatureBytes);

namespace {

// The library picks its fastest routines once; every entry point asks first.
bool Ready()
{
    // sodium_init gives 0 the first time, 1 when the library was already set up and -1 on failure,
    // so both successes count.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

crypto_hash_sha256_state* StateOf(unsigned char* bytes) { return reinterpret_cast<crypto_hash_sha256_state*>(bytes); }
crypto_generichash_state* KeyStateOf(unsigned char* bytes) { return reinterpret_cast<crypto_generichash_state*>(bytes); }

} // namespace

CSha256::CSha256()
{
    Ready();
    crypto_hash_sha256_init(StateOf(m_State));
}

void CSha256::Update(const void* data, size_t size)
{
    // An empty block is skipped, so null data with size 0 is allowed.
    if (size > 0)
        crypto_hash_sha256_update(StateOf(m_State), static_cast<const unsigned char*>(data), size);
}

void CSha256::Finish(uint8_t digest[kSha256Bytes]) { crypto_hash_sha256_final(StateOf(m_State), digest); }

void Sha256(const void* data, size_t size, uint8_t digest[kSha256Bytes])
{
    CSha256 hash;
    hash.Update(data, size);
    hash.Finish(digest);
}

CKeyDigest::CKeyDigest()
{
    Ready();
    // No key is given, so this is a plain digest. Finish has to ask for the same length as is set
    // here.
    crypto_generichash_init(KeyStateOf(m_State), nullptr, 0, kKeyDigestBytes);
}

void CKeyDigest::Update(const void* data, size_t size)
{
    if (size > 0)
        crypto_generichash_update(KeyStateOf(m_State), static_cast<const unsigned char*>(data), size);
}

void CKeyDigest::Finish(uint8_t digest[kKeyDigestBytes])
{
    crypto_generichash_final(KeyStateOf(m_State), digest, kKeyDigestBytes);
}

bool VerifyUpdateSignature(const void* message, size_t size, const uint8_t signature[kUpdateSignatureBytes],
                           const uint8_t publicKey[kUpdatePublicKeyBytes])
{
    return Ready() &&
           crypto_sign_verify_detached(signature, static_cast<const unsigned char*>(message), size, publicKey) == 0;
}

bool MakeUpdateKeyPair(uint8_t publicKey[kUpdatePublicKeyBytes], uint8_t secretKey[kUpdateSecretKeyBytes])
{
    return Ready() && crypto_sign_keypair(publicKey, secretKey) == 0;
}

bool SignUpdate(const void* message, size_t size, const uint8_t secretKey[kUpdateSecretKeyBytes],
                uint8_t signature[kUpdateSignatureBytes])
{
    // The null skips the returned length, as an Ed25519 signature always has 64 bytes.
    return Ready() &&
           crypto_sign_detached(signature, nullptr, static_cast<const unsigned char*>(message), size, secretKey) == 0;
}

bool UpdatePublicKeyOf(const uint8_t secretKey[kUpdateSecretKeyBytes], uint8_t publicKey[kUpdatePublicKeyBytes])
{
    // libsodium's 64-byte secret key carries the public key in its second half, which is copied
    // out.
    return Ready() && crypto_sign_ed25519_sk_to_pk(publicKey, secretKey) == 0;
}
