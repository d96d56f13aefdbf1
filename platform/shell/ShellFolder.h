#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/com/HResult.h"
#include "platform/com/Stream.h"
#include "platform/shell/Pidl.h"

namespace shell {

// Attribute bits of shell items.
inline constexpr std::uint32_t SFGAO_LINK = 0x00010000;
inline constexpr std::uint32_t SFGAO_READONLY = 0x00040000;
inline constexpr std::uint32_t SFGAO_HIDDEN = 0x00080000;
inline constexpr std::uint32_t SFGAO_STREAM = 0x00400000;
inline constexpr std::uint32_t SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr std::uint32_t SFGAO_FOLDER = 0x20000000;
inline constexpr std::uint32_t SFGAO_FILESYSTEM = 0x40000000;

// What the desktop folder answers about any item of the namespace.
class ShellFolder final {
 public:
  // The attributes among `mask` that the item has; 0 for an item that does not exist.
  static std::uint32_t GetAttributes(const Pidl& item, std::uint32_t mask);
  // The item's file-system path (SHGetPathFromIDList); nullopt for virtual items.
  static std::optional<std::filesystem::path> GetPath(const Pidl& item);
  // Binds a stream item to a read stream positioned at its start.
  static com::HRESULT BindToStream(const Pidl& item, com::ComPtr<com::IStream>* stream);
  // The type name shown for the item ("JPEG image", "Folder"), from the shared MIME
  // database; empty when the item does not exist.
  static std::u16string GetTypeName(const Pidl& item);
  // The MIME type name of the item's content ("image/jpeg"), from the shared MIME database.
  static std::string GetMimeTypeName(const Pidl& item);
};

}  // namespace shell
