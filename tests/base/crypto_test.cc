/*
 * Checks the SHA-256, HMAC, HKDF, AES-GCM and Base64 helpers against published vectors, and checks
 * that AES-GCM refuses any changed input. Each helper returns a value that is tested for presence
 * before it is read. HexEncode turns binary results into text so they can be compared with the
 * vectors.
 */
#include "base/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

// Reads each pair of hex digits as one byte, so "0b0c" gives 0x0b then 0x0c; an odd trailing digit
// is ignored, and std::stoi throws on a pair that is not hex.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

TEST(CryptoTest, HkdfMatchesRfc5869) {
  // RFC 5869, test case 1.
  auto okm = HkdfSha256(FromHex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"),
                        FromHex("000102030405060708090a0b0c"), FromHex("f0f1f2f3f4f5f6f7f8f9"), 42);
  ASSERT_TRUE(okm);
  EXPECT_EQ(HexEncode(*okm),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  // Test case 3: no salt, no info.
  okm = HkdfSha256(FromHex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), "", "", 42);
  ASSERT_TRUE(okm);
  EXPECT_EQ(HexEncode(*okm),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(CryptoTest, HmacAndShaMatchKnownVectors) {
  // RFC 4231, test case 2.
  auto mac = HmacSha256("Jefe", "what do ya want for nothing?");
  ASSERT_TRUE(mac);
  EXPECT_EQ(HexEncode(*mac), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // An empty key and an empty message must still give a 32-byte MAC, 64 hex digits, rather than a
  // failure.
  auto empty_key = HmacSha256("", "");
  ASSERT_TRUE(empty_key);
  EXPECT_EQ(HexEncode(*empty_key), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
  auto digest = Sha256("abc");
  ASSERT_TRUE(digest);
  EXPECT_EQ(HexEncode(*digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CryptoTest, GcmRoundTripsAndRefusesAnyChange) {
  const std::string key = *RandomBytes(kAesKeySize);
  const std::string iv = *RandomBytes(kGcmIvSize);
  for (const std::string& plain : {std::string(), std::string("x"), std::string(100000, 'q')}) {
    auto sealed = AesGcmSeal(key, iv, plain, "aad");
    ASSERT_TRUE(sealed);
    // Sealing adds exactly kGcmTagSize bytes, whatever the plain size: 0, 1 or 100000.
    ASSERT_EQ(sealed->size(), plain.size() + kGcmTagSize);
    auto opened = AesGcmOpen(key, iv, *sealed, "aad");
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);
    // A different associated text, key or IV each makes the open fail, so the tag covers all
    // three.
    EXPECT_FALSE(AesGcmOpen(key, iv, *sealed, "other"));
    EXPECT_FALSE(AesGcmOpen(*RandomBytes(kAesKeySize), iv, *sealed, "aad"));
    EXPECT_FALSE(AesGcmOpen(key, *RandomBytes(kGcmIvSize), *sealed, "aad"));
    // One flipped bit at the start, the middle or the end of the sealed bytes must each be caught.
    for (size_t at : {size_t{0}, sealed->size() / 2, sealed->size() - 1}) {
      std::string flipped = *sealed;
      flipped[at] ^= 1;
      EXPECT_FALSE(AesGcmOpen(key, iv, flipped, "aad")) << "byte " << at;
    }
    EXPECT_FALSE(AesGcmOpen(key, iv, sealed->substr(0, sealed->size() - 1), "aad"));
  }
  // A five-byte key is refused rather than padded, and so is a sealed input that is too short.
  // These two calls, like the NIST one below, rely on a default for the associated data.
  EXPECT_FALSE(AesGcmSeal("short", iv, "x"));
  EXPECT_FALSE(AesGcmOpen(key, iv, "tooshort"));
}

TEST(CryptoTest, GcmMatchesKnownVector) {
  // NIST GCM test vector (AES-256, 96-bit IV, 128-bit plain text, no associated data).
  const std::string key = FromHex("31bdadd96698c204aa9ce1448ea94ae1fb4a9a0b3c9d773b51bb1822666b8f22");
  const std::string iv = FromHex("0d18e06c7c725ac9e362e1ce");
  auto sealed = AesGcmSeal(key, iv, FromHex("2db5168e932556f8089a0622981d017d"));
  ASSERT_TRUE(sealed);
  EXPECT_EQ(HexEncode(*sealed), "fa4362189661d163fcd6a56d8bf0405ad636ac1bbedd5cc3ee727dc2ab4a9489");
}

TEST(CryptoTest, RandomBytesDiffer) {
  auto a = RandomBytes(32), b = RandomBytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  // Two independent 32-byte draws are expected to differ; equal draws would mean the source
  // repeats.
  EXPECT_NE(*a, *b);
}

TEST(CryptoTest, Base64Table) {
  struct Case {
    std::string plain, text;
  } cases[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}, {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
               {std::string("\xff\xfe\x00", 3), "//4A"}};
  // Each case must encode to its exact text and decode back to the same bytes. The last case holds
  // a NUL, so it is built with an explicit length.
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.plain), c.text);
    auto back = Base64Decode(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(*back, c.plain);
  }
  // Refused in turn: padding short of a full group, a missing group of padding, too much padding,
  // a byte outside the alphabet, non-zero leftover bits, padding at the start, and a space.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zh==", "=Zm9", "Zm 9"}) {
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace base
