/*
 * Wraps an OpenSSL digest context: the constructor allocates and initializes it, Update feeds
 * bytes, Finish writes the digest, and the deleter frees the context when the hasher is destroyed.
 */
#include "platform/crypt/EvpHasher.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace crypto {

void EvpHasher::ContextDeleter::operator()(evp_md_ctx_st* context) const {
  EVP_MD_CTX_free(context);
}

EvpHasher::EvpHasher(const evp_md_st* digest) : context_(EVP_MD_CTX_new()) {
  if (!context_ || !digest || EVP_DigestInit_ex(context_.get(), digest, nullptr) != 1)
    throw std::runtime_error("cannot start the digest");
}

void EvpHasher::Update(std::span<const std::uint8_t> data) {
  if (!data.empty() && EVP_DigestUpdate(context_.get(), data.data(), data.size()) != 1)
    throw std::runtime_error("digest update failed");
}

std::vector<std::uint8_t> EvpHasher::Finish() {
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1)
    throw std::runtime_error("digest final failed");
  // The buffer starts at the largest digest size and shrinks to the bytes OpenSSL wrote, 16 for
  // MD5 and 20 for SHA-1.
  digest.resize(length);
  return digest;
}

}  // namespace crypto
