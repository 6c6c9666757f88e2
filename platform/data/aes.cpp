/*
 * Both directions share run, which checks the sizes, sets up an OpenSSL context and joins the
 * output of the update and final steps in one string. The unique_ptr frees the context on every
 * return.
 */
#include "platform/data/aes.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace pf {

namespace {

struct FreeContext {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<std::string> run(bool encrypt, std::string_view in, std::string_view key, std::string_view iv) {
  // The size limit keeps the cast to int and the sum written + tail within range.
  if (key.size() != kAesKeyBytes || iv.size() != kAesIvBytes || in.size() > INT_MAX - 32) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, FreeContext> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) return std::nullopt;
  // Padding adds 1 to 16 bytes, so one spare block is enough: 15 bytes encrypt to 16, and 16 bytes
  // to 32.
  std::string out(in.size() + 16, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  int tail = 0;
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1)
    return std::nullopt;
  // Decrypting those 32 bytes leaves 16, so the 48-byte buffer is cut to the real length.
  out.resize(static_cast<size_t>(written + tail));
  return out;
}

}  // namespace

std::optional<std::string> aes256_cbc_encrypt(std::string_view data, std::string_view key, std::string_view iv) {
  return run(true, data, key, iv);
}

std::optional<std::string> aes256_cbc_decrypt(std::string_view cipher, std::string_view key, std::string_view iv) {
  return run(false, cipher, key, iv);
}

}  // namespace pf
