#pragma once

#include <string>

namespace upload {

// Makes multipart boundaries: 20 to 30 hyphens and 32 lower-case hexadecimal digits, all
// drawn from the system's secure random source, so that no field value written ahead of
// time can carry the boundary of a later request and forge a part of its own.
class Boundary final {
 public:
  std::string Next();
};

}  // namespace upload
