/*
 * Creates an item's file record and gives the item a newly made GUID as its text identifier.
 */
#include "upload/ItemHolder.h"

#include "platform/com/Guid.h"
#include "platform/com/Unicode.h"

namespace upload {

ItemHolder::ItemHolder(std::filesystem::path path, bool isFolder)
    : record_(std::move(path), isFolder), guid_(com::Utf8ToUtf16(com::Guid::Create().ToString())) {}

}  // namespace upload
