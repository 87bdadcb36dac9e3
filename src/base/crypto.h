// Cryptographic routines of the program, on OpenSSL 3: randomness, key derivation, sealing with
// AES-256-GCM, HMAC and Base64. Byte strings go in and out as std::string; a failure of the
// library (or a wrong key or damaged input when opening) answers std::nullopt, never throws.
// All routines may be called from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

inline constexpr size_t kAesKeySize = 32;
inline constexpr size_t kGcmIvSize = 12;
inline constexpr size_t kGcmTagSize = 16;

// `count` bytes from the system's cryptographic generator.
std::optional<std::string> RandomBytes(size_t count);

// HKDF with SHA-256 (RFC 5869): `length` bytes from the input key, salt and context info.
std::optional<std::string> HkdfSha256(std::string_view key, std::string_view salt,
                                      std::string_view info, size_t length);

// HMAC-SHA256 of `data` under `key`: 32 bytes.
std::optional<std::string> HmacSha256(std::string_view key, std::string_view data);

// SHA-256 of `data`: 32 bytes.
std::optional<std::string> Sha256(std::string_view data);

// AES-256-GCM. Seal answers the ciphertext followed by the 16-byte tag; Open takes that form
// back and answers nullopt when the key, IV, associated data or any byte does not match.
std::optional<std::string> AesGcmSeal(std::string_view key, std::string_view iv,
                                      std::string_view plain, std::string_view associated = {});
std::optional<std::string> AesGcmOpen(std::string_view key, std::string_view iv,
                                      std::string_view sealed, std::string_view associated = {});

// Standard Base64 with padding (RFC 4648), no line breaks.
std::string Base64Encode(std::string_view data);
// Accepts exactly what Base64Encode writes; anything else answers nullopt.
std::optional<std::string> Base64Decode(std::string_view text);

// Lower-case hexadecimal.
std::string HexEncode(std::string_view data);

}  // namespace base
