/*
 * Chooses a digest implementation for each algorithm id and hashes a stream's whole content with
 * it, turning every failure into an empty result.
 */
#include "platform/crypt/Hasher.h"

#include <openssl/evp.h>

#include <array>
#include <exception>

#include "platform/crypt/EvpHasher.h"
#include "platform/crypt/Md2.h"

namespace crypto {

std::unique_ptr<Hasher> Hasher::Create(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::Md2:
      return std::make_unique<Md2>();
    case HashAlgorithm::Md5:
      return std::make_unique<EvpHasher>(EVP_md5());
    case HashAlgorithm::Sha1:
      return std::make_unique<EvpHasher>(EVP_sha1());
  }
  // Reached only by an id cast from a number outside the enum.
  return nullptr;
}

std::vector<std::uint8_t> HashStream(com::IStream& stream, HashAlgorithm algorithm) {
  try {
    auto hasher = Hasher::Create(algorithm);
    if (!hasher || com::Failed(stream.Seek(0, com::SeekOrigin::Begin, nullptr))) return {};
    std::array<std::uint8_t, 4096> chunk;
    for (;;) {
      std::size_t done = 0;
      const com::HRESULT result = stream.Read(chunk.data(), chunk.size(), &done);
      if (com::Failed(result)) return {};
      if (done == 0) break;
      hasher->Update(std::span(chunk.data(), done));
    }
    return hasher->Finish();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace crypto
