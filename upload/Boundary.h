#pragma once

#include <cstdint>
#include <string>

namespace upload {

// Makes multipart boundaries: 20 to 30 hyphens and one to five lower-case hexadecimal
// groups, from the C runtime's linear congruential generator.
class Boundary final {
 public:
  explicit Boundary(std::uint32_t seed) : state_(seed) {}

  std::string Next();

 private:
  std::int32_t Rand();  // 0..32767, as the C runtime's rand()

  std::uint32_t state_;
};

}  // namespace upload
