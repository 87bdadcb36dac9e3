// OpenSSL 3 through its EVP interfaces only (no deprecated low-level calls).
#include "base/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace base {
namespace {

// These deleters let unique_ptr free each OpenSSL object on every early return, so no failure path
// leaks a context or a fetched algorithm.
struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct KdfDeleter {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfCtxDeleter {
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};
struct MacDeleter {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacCtxDeleter {
  void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};

// Views the same bytes as unsigned char, the type OpenSSL's interfaces take, without copying.
const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// The EVP cipher calls take lengths as int, so longer inputs are refused before any cast could
// wrap.
bool FitsInt(std::string_view text) { return text.size() <= static_cast<size_t>(INT_MAX); }

// OpenSSL's parameter arrays take non-const pointers even for input.
void* Mutable(std::string_view text) { return const_cast<char*>(text.data()); }

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// A count of zero answers an empty string without calling the generator; counts above INT_MAX
// answer nullopt, since RAND_bytes takes an int.
std::optional<std::string> RandomBytes(size_t count) {
  std::string out(count, '\0');
  if (count > static_cast<size_t>(INT_MAX)) return std::nullopt;
  if (count != 0 && RAND_bytes(Bytes(out), static_cast<int>(count)) != 1) return std::nullopt;
  return out;
}

std::optional<std::string> HkdfSha256(std::string_view key, std::string_view salt,
                                      std::string_view info, size_t length) {
  // HKDF is fetched by name from the default library context on every call; the fetch and its
  // context are freed by their deleters.
  std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  if (!kdf) return std::nullopt;
  std::unique_ptr<EVP_KDF_CTX, KdfCtxDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) return std::nullopt;
  // A writable array because the parameter constructor takes a non-const char pointer.
  char digest[] = "SHA256";
  // Five slots: digest, key, the optional salt, info and the end marker; n counts the filled ones,
  // so with an empty salt the end marker lands at index 3.
  OSSL_PARAM params[5];
  size_t n = 0;
  params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, Mutable(key), key.size());
  // An empty salt is the RFC's default (a block of zeros); OpenSSL wants it left out then.
  if (!salt.empty())
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, Mutable(salt), salt.size());
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, Mutable(info), info.size());
  params[n] = OSSL_PARAM_construct_end();
  std::string out(length, '\0');
  if (EVP_KDF_derive(ctx.get(), Bytes(out), out.size(), params) != 1) return std::nullopt;
  return out;
}

std::optional<std::string> HmacSha256(std::string_view key, std::string_view data) {
  std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) return std::nullopt;
  std::unique_ptr<EVP_MAC_CTX, MacCtxDeleter> ctx(EVP_MAC_CTX_new(mac.get()));
  if (!ctx) return std::nullopt;
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                         OSSL_PARAM_construct_end()};
  // A zero-length key is legal for HMAC; OpenSSL wants a non-null pointer for it.
  static const unsigned char kEmpty = 0;
  const unsigned char* key_bytes = key.empty() ? &kEmpty : Bytes(key);
  if (EVP_MAC_init(ctx.get(), key_bytes, key.size(), params) != 1) return std::nullopt;
  if (EVP_MAC_update(ctx.get(), Bytes(data), data.size()) != 1) return std::nullopt;
  // SHA-256 gives 32 bytes; checking `written` keeps a shorter answer from being returned with
  // trailing zeros.
  std::string out(32, '\0');
  size_t written = 0;
  if (EVP_MAC_final(ctx.get(), Bytes(out), &written, out.size()) != 1 || written != 32)
    return std::nullopt;
  return out;
}

std::optional<std::string> Sha256(std::string_view data) {
  std::string out(32, '\0');
  unsigned int written = 0;
  if (EVP_Digest(data.data(), data.size(), Bytes(out), &written, EVP_sha256(), nullptr) != 1 ||
      written != 32)
    return std::nullopt;
  return out;
}

std::optional<std::string> AesGcmSeal(std::string_view key, std::string_view iv,
                                      std::string_view plain, std::string_view associated) {
  // The key must be 32 bytes and the IV 12, as the cipher is set up below, and both texts must fit
  // the int lengths the EVP calls take.
  if (key.size() != kAesKeySize || iv.size() != kGcmIvSize || !FitsInt(plain) ||
      !FitsInt(associated))
    return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  // The cipher is chosen first with no key, then the IV length is set, and only then are key and
  // IV given, since the length must be known before the IV is read.
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(iv)) != 1)
    return std::nullopt;
  int len = 0;
  // A null output pointer makes this data authenticated but not encrypted; empty associated data
  // skips the call.
  if (!associated.empty() &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, Bytes(associated), static_cast<int>(associated.size())) != 1)
    return std::nullopt;
  // GCM output is as long as its input, so a 5-byte plain text takes 5 bytes here plus the 16-byte
  // tag: 21 in all.
  std::string out(plain.size() + kGcmTagSize, '\0');
  int written = 0;
  if (!plain.empty()) {
    if (EVP_EncryptUpdate(ctx.get(), Bytes(out), &len, Bytes(plain), static_cast<int>(plain.size())) != 1)
      return std::nullopt;
    written = len;
  }
  // For GCM the final step writes no bytes; the size check after it confirms the tag will go right
  // after the ciphertext.
  if (EVP_EncryptFinal_ex(ctx.get(), Bytes(out) + written, &len) != 1) return std::nullopt;
  written += len;
  if (static_cast<size_t>(written) != plain.size()) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize, Bytes(out) + written) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> AesGcmOpen(std::string_view key, std::string_view iv,
                                      std::string_view sealed, std::string_view associated) {
  if (key.size() != kAesKeySize || iv.size() != kGcmIvSize || sealed.size() < kGcmTagSize ||
      !FitsInt(sealed) || !FitsInt(associated))
    return std::nullopt;
  // The last 16 bytes are the tag: a 21-byte sealed text gives a 5-byte ciphertext. Texts shorter
  // than the tag were refused above.
  const std::string_view cipher = sealed.substr(0, sealed.size() - kGcmTagSize);
  // Copied into a string, since setting the tag takes a non-const pointer.
  std::string tag(sealed.substr(cipher.size()));
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvSize, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(iv)) != 1)
    return std::nullopt;
  int len = 0;
  if (!associated.empty() &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, Bytes(associated), static_cast<int>(associated.size())) != 1)
    return std::nullopt;
  std::string out(cipher.size(), '\0');
  int written = 0;
  if (!cipher.empty()) {
    if (EVP_DecryptUpdate(ctx.get(), Bytes(out), &len, Bytes(cipher), static_cast<int>(cipher.size())) != 1)
      return std::nullopt;
    written = len;
  }
  // The expected tag must be set before the final step, which compares it with the one computed.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, Bytes(tag)) != 1)
    return std::nullopt;
  // The tag check happens here: a wrong key or any changed byte fails.
  if (EVP_DecryptFinal_ex(ctx.get(), Bytes(out) + written, &len) != 1) return std::nullopt;
  return out;
}

// Every 3 bytes become 4 characters of 6 bits each; the reserve rounds up, so 4 bytes take 8
// characters.
std::string Base64Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Packs three bytes into 24 bits, the first byte highest.
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                       (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += kBase64Alphabet[v & 63];
  }
  // One leftover byte gives two characters and "==", two give three characters and one "=".
  const size_t rest = data.size() - i;
  if (rest != 0) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding is counted only in the last group: 1 when its last character is "=", 2 when its last
    // two are. A "=" anywhere else fails the lookup below.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) {
      int d = 0;
      // Padded positions add zero bits, keeping the byte positions of v the same as in a full
      // group.
      if (k < 4 - static_cast<size_t>(pad)) {
        d = value(text[i + k]);
        if (d < 0) return std::nullopt;
      }
      v = (v << 6) | static_cast<unsigned>(d);
    }
    // Each "=" drops one trailing byte: one "=" leaves 2 bytes of the group, two leave 1.
    out += static_cast<char>((v >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  // Only the canonical form is accepted, so a value has exactly one text.
  if (Base64Encode(out) != text) return std::nullopt;
  return out;
}

// Each byte becomes two digits, high nibble first: 0xA5 becomes "a5".
std::string HexEncode(std::string_view data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (unsigned char c : data) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace base
