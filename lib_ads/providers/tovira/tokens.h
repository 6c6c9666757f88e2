#pragma once
// The request tokens of the in-house ad server: AES-256-CBC of a data text
// under a key text, as Base64 (standard alphabet, "=" padding, no line
// breaks). The server decodes them with the same rule, so it must never
// change:
//   key = SHA-256 of the key text's bytes (32 bytes),
//   iv  = the first 16 bytes of SHA-256 of that key,
//   data padded by PKCS#7 (one to sixteen bytes, so 36 bytes give 48).
// The key text (the install's advertising id) is never written anywhere;
// only the tokens leave the app.
#include <optional>
#include <string>
#include <string_view>

namespace duster::tovira {

struct TokenCipher {
  std::string key;  // 32 bytes
  std::string iv;   // 16 bytes
};
TokenCipher token_cipher(std::string_view key_text);

// Nothing only when the crypto library fails.
std::optional<std::string> make_token(std::string_view data, std::string_view key_text);
// The data back; nothing for a token that is not Base64 or not made under
// that key text.
std::optional<std::string> read_token(std::string_view token, std::string_view key_text);

}  // namespace duster::tovira
