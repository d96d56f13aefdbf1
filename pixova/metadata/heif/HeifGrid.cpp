#include "pixova/metadata/heif/HeifGrid.h"

#include <map>

#include "pixova/metadata/heif/FileTypeBrands.h"

namespace Pixova {
namespace {

// Reads big-endian fields from a part of the file and remembers whether any ran past its end.
class Fields {
 public:
  Fields(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end)
      : file_(file), at_(begin), end_(end) {}

  // An unsigned field of `bytes` bytes (0 to 8); 0 once a read failed.
  std::uint64_t Read(std::size_t bytes) {
    if (!ok_ || bytes > 8 || end_ - at_ < bytes) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | file_[at_++];
    return value;
  }
  std::uint32_t U8() { return static_cast<std::uint32_t>(Read(1)); }
  std::uint32_t U16() { return static_cast<std::uint32_t>(Read(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
  // A field of 16 bits in version 0 of a box and of 32 bits after it.
  std::uint32_t Id(std::uint32_t version) { return version == 0 ? U16() : U32(); }

  std::size_t Position() const { return at_; }
  bool Ok() const { return ok_; }

 private:
  std::span<const std::uint8_t> file_;
  std::size_t at_;
  std::size_t end_;
  bool ok_ = true;
};

struct Box {
  std::uint32_t type = 0;
  std::size_t start = 0;
  // Where its contents start (after size and type) and where it ends.
  std::size_t contents = 0;
  std::size_t end = 0;
};

// The boxes that follow each other in [begin, end); false when one does not fit.
bool ReadBoxes(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end,
               std::vector<Box>& boxes) {
  std::size_t at = begin;
  while (at < end) {
    Fields fields(file, at, end);
    std::uint64_t size = fields.U32();
    Box box{fields.U32(), at, 0, 0};
    if (size == 1) size = fields.Read(8);  // a 64-bit size
    if (size == 0) size = end - at;        // to the end of what holds it
    box.contents = fields.Position();
    if (!fields.Ok() || size < box.contents - at || size > end - at) return false;
    box.end = at + static_cast<std::size_t>(size);
    boxes.push_back(box);
    at = box.end;
  }
  return true;
}

// The first box of `type` among `boxes`.
const Box* Find(const std::vector<Box>& boxes, std::uint32_t type) {
  for (const Box& box : boxes) {
    if (box.type == type) return &box;
  }
  return nullptr;
}

struct Item {
  std::uint32_t type = 0;
  bool hidden = false;
  // Where the lowest byte of its entry's flags is.
  std::size_t flags_at = 0;
};

// A property of an item: its index among the `ipco` boxes, counted from 1.
struct Association {
  std::uint32_t index = 0;
  bool essential = false;
};

// Everything the grid needs from a `meta` box; false when a box it reads does not parse.
struct Meta {
  std::uint32_t primary = 0;
  std::map<std::uint32_t, Item> items;
  std::vector<std::uint32_t> derived_from_primary;
  std::vector<Box> properties;
  std::vector<Association> primary_properties;
  std::vector<std::uint8_t> grid_descriptor;

  bool Read(std::span<const std::uint8_t> file, const Box& meta);

 private:
  bool ReadItems(std::span<const std::uint8_t> file, const Box& iinf);
  bool ReadReferences(std::span<const std::uint8_t> file, const Box& iref);
  bool ReadProperties(std::span<const std::uint8_t> file, const Box& iprp);
  bool ReadDescriptor(std::span<const std::uint8_t> file, const Box& iloc, const Box* idat);
};

bool Meta::Read(std::span<const std::uint8_t> file, const Box& meta) {
  std::vector<Box> boxes;
  // A full box: version and flags come first.
  if (meta.end - meta.contents < 4 || !ReadBoxes(file, meta.contents + 4, meta.end, boxes)) {
    return false;
  }
  const Box* pitm = Find(boxes, FourCc("pitm"));
  const Box* iinf = Find(boxes, FourCc("iinf"));
  const Box* iref = Find(boxes, FourCc("iref"));
  const Box* iprp = Find(boxes, FourCc("iprp"));
  const Box* iloc = Find(boxes, FourCc("iloc"));
  if (!pitm || !iinf || !iref || !iprp || !iloc) return false;
  Fields fields(file, pitm->contents, pitm->end);
  const std::uint32_t version = fields.U8();
  fields.Read(3);
  primary = fields.Id(version);
  return fields.Ok() && ReadItems(file, *iinf) && ReadReferences(file, *iref) &&
         ReadProperties(file, *iprp) && ReadDescriptor(file, *iloc, Find(boxes, FourCc("idat")));
}

bool Meta::ReadItems(std::span<const std::uint8_t> file, const Box& iinf) {
  Fields fields(file, iinf.contents, iinf.end);
  const std::uint32_t version = fields.U8();
  fields.Read(3);
  fields.Id(version);  // the count: the boxes that follow tell it too
  std::vector<Box> entries;
  if (!fields.Ok() || !ReadBoxes(file, fields.Position(), iinf.end, entries)) return false;
  for (const Box& infe : entries) {
    if (infe.type != FourCc("infe")) continue;
    Fields entry(file, infe.contents, infe.end);
    const std::uint32_t entryVersion = entry.U8();
    const std::uint32_t flags = static_cast<std::uint32_t>(entry.Read(3));
    // Entries before version 2 name no item type; such an item is no picture.
    if (entryVersion < 2) continue;
    const std::uint32_t id = entryVersion == 2 ? entry.U16() : entry.U32();
    entry.U16();  // protection index
    const std::uint32_t type = entry.U32();
    if (!entry.Ok()) return false;
    items[id] = Item{type, (flags & 1) != 0, infe.contents + 3};
  }
  return true;
}

bool Meta::ReadReferences(std::span<const std::uint8_t> file, const Box& iref) {
  Fields fields(file, iref.contents, iref.end);
  const std::uint32_t version = fields.U8();
  fields.Read(3);
  std::vector<Box> references;
  if (!fields.Ok() || !ReadBoxes(file, fields.Position(), iref.end, references)) return false;
  for (const Box& reference : references) {
    Fields ids(file, reference.contents, reference.end);
    const std::uint32_t from = ids.Id(version);
    const std::uint32_t count = ids.U16();
    std::vector<std::uint32_t> to;
    for (std::uint32_t i = 0; i < count && ids.Ok(); ++i) to.push_back(ids.Id(version));
    if (!ids.Ok()) return false;
    if (reference.type == FourCc("dimg") && from == primary) derived_from_primary = to;
  }
  return true;
}

bool Meta::ReadProperties(std::span<const std::uint8_t> file, const Box& iprp) {
  std::vector<Box> boxes;
  if (!ReadBoxes(file, iprp.contents, iprp.end, boxes)) return false;
  const Box* ipco = Find(boxes, FourCc("ipco"));
  const Box* ipma = Find(boxes, FourCc("ipma"));
  if (!ipco || !ipma || !ReadBoxes(file, ipco->contents, ipco->end, properties)) return false;
  Fields fields(file, ipma->contents, ipma->end);
  const std::uint32_t version = fields.U8();
  const auto flags = static_cast<std::uint32_t>(fields.Read(3));
  const std::uint32_t entries = fields.U32();
  for (std::uint32_t entry = 0; entry < entries && fields.Ok(); ++entry) {
    const std::uint32_t id = fields.Id(version);
    const std::uint32_t count = fields.U8();
    for (std::uint32_t i = 0; i < count && fields.Ok(); ++i) {
      // Indexes of 15 bits when the flags say so, else of 7; the top bit marks it essential.
      const bool wide = (flags & 1) != 0;
      const std::uint32_t value = wide ? fields.U16() : fields.U8();
      const std::uint32_t top = wide ? 0x8000 : 0x80;
      if (id == primary) primary_properties.push_back({value & (top - 1), (value & top) != 0});
    }
  }
  return fields.Ok();
}

bool Meta::ReadDescriptor(std::span<const std::uint8_t> file, const Box& iloc, const Box* idat) {
  Fields fields(file, iloc.contents, iloc.end);
  const std::uint32_t version = fields.U8();
  fields.Read(3);
  const std::uint32_t sizes = fields.U8();
  const std::uint32_t moreSizes = fields.U8();
  const std::size_t offsetSize = sizes >> 4;
  const std::size_t lengthSize = sizes & 15;
  const std::size_t baseOffsetSize = moreSizes >> 4;
  const bool indexed = version == 1 || version == 2;
  const std::size_t indexSize = indexed ? moreSizes & 15 : 0;
  const std::uint32_t count = version < 2 ? fields.U16() : fields.U32();
  for (std::uint32_t item = 0; item < count && fields.Ok(); ++item) {
    const std::uint32_t id = version < 2 ? fields.U16() : fields.U32();
    // 0: offsets in the file; 1: offsets in the `idat` box.
    const std::uint32_t method = indexed ? fields.U16() & 15 : 0;
    fields.U16();  // data reference
    const std::uint64_t base = fields.Read(baseOffsetSize);
    const std::uint32_t extents = fields.U16();
    for (std::uint32_t extent = 0; extent < extents && fields.Ok(); ++extent) {
      fields.Read(indexSize);
      const std::uint64_t offset = base + fields.Read(offsetSize);
      const std::uint64_t length = fields.Read(lengthSize);
      if (id != primary || !fields.Ok()) continue;
      std::uint64_t begin = offset;
      std::uint64_t end = file.size();
      if (method == 1) {
        if (!idat) return false;
        begin += idat->contents;
        end = idat->end;
      } else if (method != 0) {
        return false;
      }
      if (length == 0 || begin > end || length > end - begin) return false;
      grid_descriptor.insert(grid_descriptor.end(),
                             file.begin() + static_cast<std::ptrdiff_t>(begin),
                             file.begin() + static_cast<std::ptrdiff_t>(begin + length));
    }
  }
  return fields.Ok();
}

}  // namespace

std::optional<HeifGrid> ReadPrimaryGrid(std::span<const std::uint8_t> file) {
  std::vector<Box> top;
  ReadBoxes(file, 0, file.size(), top);  // a file cut short still has its boxes before the cut
  const Box* metaBox = Find(top, FourCc("meta"));
  Meta meta;
  if (!metaBox || !meta.Read(file, *metaBox)) return std::nullopt;
  const auto primary = meta.items.find(meta.primary);
  if (primary == meta.items.end() || primary->second.type != FourCc("grid")) return std::nullopt;

  HeifGrid grid;
  const std::vector<std::uint8_t>& bytes = meta.grid_descriptor;
  Fields fields(bytes, 0, bytes.size());
  const std::uint32_t version = fields.U8();
  const std::uint32_t flags = fields.U8();
  grid.rows = fields.U8() + 1;
  grid.columns = fields.U8() + 1;
  const std::size_t sizeBytes = (flags & 1) ? 4 : 2;
  grid.canvas_width = static_cast<std::uint32_t>(fields.Read(sizeBytes));
  grid.canvas_height = static_cast<std::uint32_t>(fields.Read(sizeBytes));
  if (!fields.Ok() || version != 0) return std::nullopt;

  grid.tiles = meta.derived_from_primary;
  if (grid.tiles.size() != std::size_t{grid.rows} * grid.columns) return std::nullopt;
  for (const std::uint32_t id : grid.tiles) {
    const auto tile = meta.items.find(id);
    if (tile == meta.items.end() ||
        (tile->second.type != FourCc("hvc1") && tile->second.type != FourCc("av01"))) {
      return std::nullopt;
    }
    if (tile->second.hidden) grid.hidden_flags.push_back(tile->second.flags_at);
  }

  for (const Association& association : meta.primary_properties) {
    if (association.index == 0) continue;  // no property
    if (association.index > meta.properties.size()) return std::nullopt;
    const Box& property = meta.properties[association.index - 1];
    if (property.type == FourCc("irot") || property.type == FourCc("imir")) {
      Fields value(file, property.contents, property.end);
      const std::uint32_t field = value.U8();
      if (!value.Ok()) return std::nullopt;
      if (property.type == FourCc("irot")) {
        grid.transformations.push_back({HeifGrid::Transformation::Kind::kTurn, field & 3});
      } else {
        grid.transformations.push_back({HeifGrid::Transformation::Kind::kMirror, field & 1});
      }
    } else if (property.type != FourCc("ispe") && property.type != FourCc("pixi") &&
               property.type != FourCc("colr")) {
      // A crop, or anything else that changes the picture: the library's assembly applies it.
      return std::nullopt;
    }
  }
  return grid;
}

}  // namespace Pixova
