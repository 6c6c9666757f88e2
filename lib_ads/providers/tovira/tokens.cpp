/*
 * Turns a data text into a Base64 token and back. Both directions derive the key and iv afresh
 * from the key text through `token_cipher`, so nothing is kept between calls and equal inputs give
 * equal tokens.
 */
#include "lib_ads/providers/tovira/tokens.h"

#include <openssl/evp.h>

#include "platform/data/aes.h"
#include "platform/data/base64.h"

namespace duster::tovira {

namespace {
std::string sha256(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out), n);
}
}  // namespace

TokenCipher token_cipher(std::string_view key_text) {
  TokenCipher c;
  c.key = sha256(key_text);
  c.iv = sha256(c.key).substr(0, pf::kAesIvBytes);
  return c;
}

std::optional<std::string> make_token(std::string_view data, std::string_view key_text) {
  const TokenCipher c = token_cipher(key_text);
  auto cipher = pf::aes256_cbc_encrypt(data, c.key, c.iv);
  if (!cipher) return std::nullopt;
  return pf::base64_encode(*cipher);
}

std::optional<std::string> read_token(std::string_view token, std::string_view key_text) {
  // The Base64 layer comes off first, so malformed text is turned away before a key is derived.
  auto bytes = pf::base64_decode(token);
  if (!bytes) return std::nullopt;
  const TokenCipher c = token_cipher(key_text);
  return pf::aes256_cbc_decrypt(*bytes, c.key, c.iv);
}

}  // namespace duster::tovira
