#pragma once
// AES-256 in CBC mode with PKCS#7 padding, through OpenSSL's EVP interface.
// The key must be exactly 32 bytes and the initialisation vector exactly 16;
// how a caller forms them from its own texts is the caller's rule. Any
// failure (wrong sizes, a cipher text that is not whole blocks, bad padding
// on decryption) is nothing; the caller writes the debug line.
#include <optional>
#include <string>
#include <string_view>

namespace pf {

inline constexpr size_t kAesKeyBytes = 32;
inline constexpr size_t kAesIvBytes = 16;

// Cipher text: whole blocks of 16 bytes, one more than the data fills.
std::optional<std::string> aes256_cbc_encrypt(std::string_view data, std::string_view key, std::string_view iv);
// The data back; nothing when the key, the iv or the padding is wrong.
std::optional<std::string> aes256_cbc_decrypt(std::string_view cipher, std::string_view key, std::string_view iv);

}  // namespace pf
