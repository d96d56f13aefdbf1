#pragma once

#include <memory>

#include "platform/crypt/Hasher.h"

struct evp_md_ctx_st;
struct evp_md_st;

namespace crypto {

// A digest computed by OpenSSL's EVP interface.
class EvpHasher final : public Hasher {
 public:
  // Raises std::runtime_error when OpenSSL cannot start the digest.
  explicit EvpHasher(const evp_md_st* digest);

  void Update(std::span<const std::uint8_t> data) override;
  std::vector<std::uint8_t> Finish() override;

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

}  // namespace crypto
