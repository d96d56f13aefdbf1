#pragma once

#include <cstdint>
#include <string>

namespace upload {

class ItemHolder;

// Where one part of the body ends, so that reads can name the part being sent.
struct BodyPartMark {
  std::u16string fieldName;
  std::uint64_t endOffset = 0;  // body size just after the part's data
  ItemHolder* item = nullptr;
};

}  // namespace upload
