/*
 * Reads the primary coded picture out of a single-picture HEIF file and writes a HEIC file whose
 * primary item is a grid of such pictures. Reading walks the box tree in steps: the top-level
 * boxes, then the children of `meta`, then `pitm` for the primary item's id. It then gathers that
 * item's properties from `ipco` through `ipma` and joins the extents that `iloc` lists for it.
 * Writing builds every box from Put, PutType, MakeBox and MakeFullBox, with the grid descriptor in
 * `idat` and the tiles' data in a trailing `mdat`. The `meta` box is built twice, first to learn
 * its size and then with the real tile offsets; this works because its size does not depend on
 * those offsets.
 */
#include "tests/pixova/codecs/GridHeif.h"

#include <stdexcept>
#include <string>

namespace pixova_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads `bytes` bytes big-endian at `at`: 00 00 01 2C with bytes = 4 gives 300, and bytes = 0
// reads nothing and gives 0. It throws when the range passes the end, and that check is what keeps
// every parse below inside the buffer.
std::uint64_t ReadBig(const Bytes& data, std::size_t at, std::size_t bytes) {
  if (at + bytes > data.size()) throw std::runtime_error("HEIF box runs past the file");
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | data[at + i];
  return value;
}

// `start` is the box's first byte, `contents` is start + 8 (past the size and the type), and `end`
// is one past its last byte. A full box's version and flags sit at `contents`.
struct Box {
  std::string type;
  std::size_t start = 0;
  std::size_t contents = 0;
  std::size_t end = 0;
};

// The boxes in [begin, end); 32-bit sizes only, as heif-enc writes them.
std::vector<Box> Boxes(const Bytes& data, std::size_t begin, std::size_t end) {
  std::vector<Box> boxes;
  for (std::size_t at = begin; at < end;) {
    const auto size = static_cast<std::size_t>(ReadBig(data, at, 4));
    // A size of 0 would never advance `at`, and a size below 8 cannot hold the header. A box
    // running past `end` would spill out of its parent. Sizes 0 and 1, which other writers use for
    // to-the-end and 64-bit boxes, are refused here.
    if (size < 8 || at + size > end) throw std::runtime_error("HEIF box of a bad size");
    boxes.push_back({std::string(data.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 data.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                     at, at + 8, at + size});
    at += size;
  }
  return boxes;
}

// Returns the first box of the type, so any later box with the same type is ignored.
const Box& Find(const std::vector<Box>& boxes, const std::string& type) {
  for (const Box& box : boxes) {
    if (box.type == type) return box;
  }
  throw std::runtime_error("no " + type + " box");
}

// Appends the low `bytes` bytes of value big-endian and drops any higher bits: Put(out, 0x12345,
// 2) appends 23 45.
void Put(Bytes& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = bytes; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutType(Bytes& out, const std::string& type) {
  out.insert(out.end(), type.begin(), type.end());
}

// The size counts the 8-byte header, so 5 content bytes give size 13.
Bytes MakeBox(const std::string& type, const Bytes& contents) {
  Bytes box;
  Put(box, 8 + contents.size(), 4);
  PutType(box, type);
  box.insert(box.end(), contents.begin(), contents.end());
  return box;
}

// A box that starts with a version and flags.
Bytes MakeFullBox(const std::string& type, std::uint8_t version, std::uint32_t flags,
                  const Bytes& contents) {
  Bytes body;
  Put(body, version, 1);
  Put(body, flags, 3);
  body.insert(body.end(), contents.begin(), contents.end());
  return MakeBox(type, body);
}

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

CodedPicture ReadCodedPicture(const Bytes& file) {
  const std::vector<Box> top = Boxes(file, 0, file.size());
  const Box& meta = Find(top, "meta");
  // `meta` is a full box, so its children start 4 bytes past `contents`, after its version and
  // flags.
  const std::vector<Box> boxes = Boxes(file, meta.contents + 4, meta.end);
  const Box& pitm = Find(boxes, "pitm");
  // `pitm` version 0 holds a 16-bit item id; any other version holds a 32-bit one.
  const auto primary = ReadBig(file, pitm.contents + 4, ReadBig(file, pitm.contents, 1) ? 4 : 2);

  CodedPicture picture;
  const std::vector<Box> iprp = Boxes(file, Find(boxes, "iprp").contents, Find(boxes, "iprp").end);
  const Box& ipcoBox = Find(iprp, "ipco");
  const std::vector<Box> ipco = Boxes(file, ipcoBox.contents, ipcoBox.end);
  const Box& ipma = Find(iprp, "ipma");
  const auto ipmaVersion = ReadBig(file, ipma.contents, 1);
  // Flags bit 1 means 16-bit associations with a 15-bit index; otherwise they are one byte with a
  // 7-bit index. In both forms the top bit marks the property essential.
  const bool wide = ReadBig(file, ipma.contents + 1, 3) & 1;
  std::size_t at = ipma.contents + 4;
  const auto entries = ReadBig(file, at, 4);
  at += 4;
  for (std::uint64_t entry = 0; entry < entries; ++entry) {
    const std::size_t idBytes = ipmaVersion ? 4 : 2;
    const auto id = ReadBig(file, at, idBytes);
    const auto count = ReadBig(file, at + idBytes, 1);
    at += idBytes + 1;
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto value = ReadBig(file, at, wide ? 2 : 1);
      at += wide ? 2 : 1;
      // For example, the wide value 0x8003 gives index 3 with the essential bit set.
      const std::uint64_t top = wide ? 0x8000 : 0x80;
      const std::uint64_t index = value & (top - 1);
      // The entries of other items are still read, so `at` stays in step. Index 0 means no
      // property.
      if (id != primary || index == 0) continue;
      if (index > ipco.size()) throw std::runtime_error("ipma names a missing property");
      // Indexes count from 1 into `ipco`. The whole property box, header included, is copied so
      // that it can be written back as it is.
      const Box& property = ipco[index - 1];
      picture.properties.push_back(
          {Bytes(file.begin() + static_cast<std::ptrdiff_t>(property.start),
                 file.begin() + static_cast<std::ptrdiff_t>(property.end)),
           (value & top) != 0});
    }
  }

  const Box& iloc = Find(boxes, "iloc");
  const auto version = ReadBig(file, iloc.contents, 1);
  // The size fields are in nibbles: offset and length sizes in the first byte, base offset and
  // (versions 1 and 2) extent index sizes in the second.
  const auto sizes = ReadBig(file, iloc.contents + 4, 1);
  const auto moreSizes = ReadBig(file, iloc.contents + 5, 1);
  const std::size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = moreSizes >> 4;
  const std::size_t indexSize = version == 1 || version == 2 ? moreSizes & 15 : 0;
  at = iloc.contents + 6;
  // Item counts and item ids take 16 bits below version 2 and 32 bits in version 2.
  const std::size_t countBytes = version < 2 ? 2 : 4;
  const auto items = ReadBig(file, at, countBytes);
  at += countBytes;
  for (std::uint64_t item = 0; item < items; ++item) {
    const auto id = ReadBig(file, at, countBytes);
    at += countBytes;
    std::uint64_t method = 0;
    // The construction method is the low 4 bits, and only versions 1 and 2 store it.
    if (version == 1 || version == 2) method = ReadBig(file, at, 2) & 15, at += 2;
    at += 2;  // data reference
    const auto base = ReadBig(file, at, baseSize);
    at += baseSize;
    const auto extents = ReadBig(file, at, 2);
    at += 2;
    for (std::uint64_t extent = 0; extent < extents; ++extent) {
      at += indexSize;
      const auto offset = base + ReadBig(file, at, offsetSize);
      const auto length = ReadBig(file, at + offsetSize, lengthSize);
      at += offsetSize + lengthSize;
      // Extents of other items are read only to move `at` past them.
      if (id != primary) continue;
      // Only method 0, offsets into this file, is copied. `idat` or item-based data and ranges
      // past the end are refused.
      if (method != 0 || offset + length > file.size()) {
        throw std::runtime_error("tile data not in the file's own bytes");
      }
      // Several extents are joined in their listed order into one buffer.
      picture.data.insert(picture.data.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
                          file.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
  }
  if (picture.data.empty()) throw std::runtime_error("primary picture has no data");
  return picture;
}

// Item 1 is the grid, and the tiles are items 2, 3, ... in the order given, which `dimg` turns
// into row-by-row placement.
Bytes WriteGridHeif(const std::vector<CodedPicture>& tiles, const GridLayout& layout) {
  if (tiles.size() != std::size_t{layout.columns} * layout.rows) {
    throw std::runtime_error("a grid needs columns x rows tiles");
  }
  constexpr std::uint32_t kGrid = 1;  // the tiles are 2, 3, ...
  const auto tileCount = static_cast<std::uint32_t>(tiles.size());
  // A canvas side above 65535 needs the descriptor's 32-bit size fields, which flag 1 selects.
  const bool large = layout.width > 0xFFFF || layout.height > 0xFFFF;

  // The grid's descriptor: version, flags (1: 32-bit sizes), rows - 1, columns - 1, size.
  Bytes descriptor;
  Put(descriptor, 0, 1);
  Put(descriptor, large ? 1 : 0, 1);
  // Each stored as one byte.
  Put(descriptor, layout.rows - 1, 1);
  Put(descriptor, layout.columns - 1, 1);
  Put(descriptor, layout.width, large ? 4 : 2);
  Put(descriptor, layout.height, large ? 4 : 2);

  Bytes infos;
  // The entry count covers the grid plus every tile.
  Put(infos, 1 + tileCount, 2);
  Bytes grid;
  Put(grid, kGrid, 2);
  Put(grid, 0, 2);  // protection
  PutType(grid, "grid");
  grid.push_back(0);  // no name
  // `infe` version 2 holds the item id, protection index, item type and an empty name.
  Append(infos, MakeFullBox("infe", 2, 0, grid));
  for (std::uint32_t tile = 0; tile < tileCount; ++tile) {
    Bytes info;
    Put(info, kGrid + 1 + tile, 2);
    Put(info, 0, 2);
    PutType(info, "hvc1");
    info.push_back(0);
    Append(infos, MakeFullBox("infe", 2, 1, info));  // hidden: not shown on its own
  }

  // `dimg` body: the grid's id, the tile count, then the tile ids. Their order is the order the
  // tiles fill the canvas.
  Bytes derived;
  Put(derived, kGrid, 2);
  Put(derived, tileCount, 2);
  for (std::uint32_t tile = 0; tile < tileCount; ++tile) Put(derived, kGrid + 1 + tile, 2);

  // Properties: every tile's own, then the grid's size, turn and mirror. Associations with
  // 15-bit indexes (flags 1), the top bit marking a property essential.
  Bytes properties;
  Bytes associations;
  // One `ipma` entry for each tile plus one for the grid.
  Put(associations, 1 + tileCount, 4);
  std::uint32_t index = 0;
  for (std::uint32_t tile = 0; tile < tileCount; ++tile) {
    Put(associations, kGrid + 1 + tile, 2);
    Put(associations, tiles[tile].properties.size(), 1);
    for (const CodedPicture::Property& property : tiles[tile].properties) {
      Append(properties, property.box);
      // Indexes follow the order in which boxes are appended to `ipco`, so each index names the
      // box just appended. With three properties per tile, the second tile's first property gets
      // index 4.
      Put(associations, ++index | (property.essential ? 0x8000 : 0), 2);
    }
  }
  Bytes gridAssociations;
  Bytes size;
  // 0 falls back to the canvas's own size.
  Put(size, layout.statedWidth ? layout.statedWidth : layout.width, 4);
  Put(size, layout.statedHeight ? layout.statedHeight : layout.height, 4);
  Append(properties, MakeFullBox("ispe", 0, 0, size));
  // `ispe` goes unmarked, while `irot` and `imir` get the essential bit.
  Put(gridAssociations, ++index, 2);
  if (layout.quarterTurns != 0) {
    // `& 3` keeps 0 to 3, so a value of 5 turns once.
    Append(properties, MakeBox("irot", {static_cast<std::uint8_t>(layout.quarterTurns & 3)}));
    Put(gridAssociations, ++index | 0x8000, 2);
  }
  if (layout.mirrorAxis >= 0) {
    Append(properties, MakeBox("imir", {static_cast<std::uint8_t>(layout.mirrorAxis & 1)}));
    Put(gridAssociations, ++index | 0x8000, 2);
  }
  Put(associations, kGrid, 2);
  // The count of 2-byte entries just written.
  Put(associations, gridAssociations.size() / 2, 1);
  Append(associations, gridAssociations);

  // `hdlr` body: a zero word, handler type `pict`, three reserved words and an empty name.
  Bytes handler;
  Put(handler, 0, 4);
  PutType(handler, "pict");
  for (int reserved = 0; reserved < 3; ++reserved) Put(handler, 0, 4);
  handler.push_back(0);
  Bytes primary;
  Put(primary, kGrid, 2);

  Bytes ftypContents;
  // Major brand `heic`, minor version 0, compatible brands `mif1` and `heic`.
  PutType(ftypContents, "heic");
  Put(ftypContents, 0, 4);
  PutType(ftypContents, "mif1");
  PutType(ftypContents, "heic");
  const Bytes ftyp = MakeBox("ftyp", ftypContents);

  // The meta box with the tiles' data placed from `dataStart` on; its size does not depend
  // on it (offsets of 32 bits).
  const auto makeMeta = [&](std::uint64_t dataStart) {
    Bytes locations;
    // With 0x44, offsets and lengths are 4 bytes each.
    Put(locations, 0x44, 1);  // offsets and lengths of 4 bytes
    Put(locations, 0x00, 1);  // no base offset, no extent index
    Put(locations, 1 + tileCount, 2);
    Put(locations, kGrid, 2);
    // Construction method 1: the grid's one extent is the whole descriptor at offset 0 of `idat`.
    Put(locations, 1, 2);  // in idat
    Put(locations, 0, 2);
    Put(locations, 1, 2);
    Put(locations, 0, 4);
    Put(locations, descriptor.size(), 4);
    std::uint64_t offset = dataStart;
    for (std::uint32_t tile = 0; tile < tileCount; ++tile) {
      Put(locations, kGrid + 1 + tile, 2);
      Put(locations, 0, 2);  // in the file
      Put(locations, 0, 2);
      Put(locations, 1, 2);
      // Tiles lie back to back: with dataStart 500 and tiles of 1000 and 800 bytes, the offsets
      // are 500 and 1500.
      Put(locations, offset, 4);
      Put(locations, tiles[tile].data.size(), 4);
      offset += tiles[tile].data.size();
    }
    Bytes contents;
    Append(contents, MakeFullBox("hdlr", 0, 0, handler));
    Append(contents, MakeFullBox("pitm", 0, 0, primary));
    Append(contents, MakeFullBox("iloc", 1, 0, locations));
    Append(contents, MakeFullBox("iinf", 0, 0, infos));
    Append(contents, MakeFullBox("iref", 0, 0, MakeBox("dimg", derived)));
    Append(contents, MakeBox("iprp", [&] {
             Bytes iprp = MakeBox("ipco", properties);
             Append(iprp, MakeFullBox("ipma", 0, 1, associations));
             return iprp;
           }()));
    Append(contents, MakeBox("idat", descriptor));
    return MakeFullBox("meta", 0, 0, contents);
  };
  // A dry run with offset 0, used only for its size.
  const std::size_t metaSize = makeMeta(0).size();
  constexpr std::size_t kBoxHeader = 8;
  Bytes file = ftyp;
  // Data starts after `ftyp`, `meta` and the 8-byte `mdat` header. With a 24-byte `ftyp` and a
  // 900-byte `meta`, the first tile is at 932.
  Append(file, makeMeta(ftyp.size() + metaSize + kBoxHeader));
  Bytes data;
  for (const CodedPicture& tile : tiles) Append(data, tile.data);
  Append(file, MakeBox("mdat", data));
  return file;
}

}  // namespace pixova_test
