/*
 * Tests PropertyBag and its stream form. Write keeps entries in insertion order and replaces an
 * existing name in place, and Read converts the stored variant to the asked type. SavePropertyBag
 * and LoadPropertyBag round-trip one entry of each storable type through a MemoryStream. A failing
 * load, whether the data is truncated or foreign, leaves the bag's entries as they were.
 */
#include <gtest/gtest.h>

#include "platform/com/MemoryStream.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/PropertyBagStream.h"

namespace com {
namespace {

TEST(PropertyBag, ReadConvertsAndReportsAbsentNames) {
  PropertyBag bag;
  bag.Write(u"A", Variant(u"1"));
  bag.Write(u"B", Variant(u"x"));
  bag.Write(u"A", Variant(u"2"));  // replaces, keeping the place
  ASSERT_EQ(bag.Entries().size(), 2u);
  EXPECT_EQ(bag.Entries()[0].first, u"A");
  Variant out;
  EXPECT_EQ(bag.Read(u"A", VT_I4, out), S_OK);
  EXPECT_EQ(out, Variant(std::int32_t{2}));
  // A stored "x" cannot become an integer, so the mismatch is reported.
  EXPECT_EQ(bag.Read(u"B", VT_I4, out), DISP_E_TYPEMISMATCH);
  // Lookup is case-sensitive, and an absent name gives E_INVALIDARG.
  EXPECT_EQ(bag.Read(u"a", VT_I4, out), E_INVALIDARG);  // names match exactly
  EXPECT_EQ(bag.Find(u"C"), nullptr);
}

// One entry per storable type, including null and empty strings, which must stay distinct after a
// round trip.
PropertyBag SampleBag() {
  PropertyBag bag;
  bag.Write(u"Empty", Variant());
  bag.Write(u"Null", Variant(Variant::Null{}));
  bag.Write(u"Short", Variant(std::int16_t{-2}));
  bag.Write(u"Long", Variant(std::int32_t{-70000}));
  bag.Write(u"Byte", Variant(std::uint8_t{200}));
  bag.Write(u"Unsigned", Variant(std::uint32_t{4000000000u}));
  bag.Write(u"Wide", Variant(std::int64_t{-5000000000}));
  bag.Write(u"Real", Variant(2.5));
  bag.Write(u"Flag", Variant(true));
  bag.Write(u"Text", Variant(u"Gr\u00FC\u00DFe\n\U0001F600"));
  bag.Write(u"EmptyText", Variant(u""));
  bag.Write(u"NullText", Variant(Bstr()));
  return bag;
}

TEST(PropertyBagStream, RoundTripsEveryStorableType) {
  const PropertyBag bag = SampleBag();
  auto stream = MakeObject<MemoryStream>();
  ASSERT_EQ(SavePropertyBag(bag, *stream), S_OK);
  // Saving leaves the position at the end, so the stream must be rewound before loading.
  ASSERT_EQ(stream->Seek(0, SeekOrigin::Begin, nullptr), S_OK);
  PropertyBag loaded;
  ASSERT_EQ(LoadPropertyBag(*stream, loaded), S_OK);
  ASSERT_EQ(loaded.Entries().size(), bag.Entries().size());
  for (std::size_t i = 0; i < bag.Entries().size(); ++i) {
    EXPECT_EQ(loaded.Entries()[i], bag.Entries()[i]) << i;
  }
  EXPECT_TRUE(loaded.Find(u"NullText")->String().IsNull());
  EXPECT_FALSE(loaded.Find(u"EmptyText")->String().IsNull());
}

TEST(PropertyBagStream, EveryTruncationIsAReadFaultThatChangesNothing) {
  auto stream = MakeObject<MemoryStream>();
  ASSERT_EQ(SavePropertyBag(SampleBag(), *stream), S_OK);
  const auto bytes = stream->Data();
  // Each prefix from 4 bytes up to one byte short of the whole save must fail as a read fault.
  for (std::size_t size = 4; size < bytes.size(); ++size) {
    auto truncated = MakeObject<MemoryStream>(
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
    PropertyBag bag;
    bag.Write(u"Kept", Variant(std::int32_t{1}));
    EXPECT_EQ(LoadPropertyBag(*truncated, bag), STG_E_READFAULT) << size;
    // The earlier entry survives alone, so a failed load adds nothing.
    ASSERT_EQ(bag.Entries().size(), 1u);
  }
}

TEST(PropertyBagStream, RejectsForeignAndAbsurdData) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    HRESULT expected;
  } cases[] = {
      {{}, STG_E_READFAULT},
      {{'G', 'I', 'F', '8', '9', 'a'}, STG_E_INVALIDHANDLE},
      {{'S', 'P', 'B', '1', 0xFF, 0xFF, 0xFF, 0xFF}, STG_E_READFAULT},  // 4 billion entries
      // One entry whose name claims 4 billion characters.
      {{'S', 'P', 'B', '1', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, STG_E_READFAULT},
      // One entry "A" of an unknown variant type.
      {{'S', 'P', 'B', '1', 1, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 0x40, 0}, STG_E_READFAULT},
      // A string whose null flag is neither 0 nor 1.
      {{'S', 'P', 'B', '1', 1, 0, 0, 0, 1, 0, 0, 0, 'A', 0, VT_BSTR, 0, 7}, STG_E_READFAULT},
  };
  for (const auto& c : cases) {
    auto stream = MakeObject<MemoryStream>(c.bytes);
    PropertyBag bag;
    EXPECT_EQ(LoadPropertyBag(*stream, bag), c.expected);
    EXPECT_TRUE(bag.Entries().empty());
  }
}

TEST(PropertyBagStream, InterfacesAreNotSaved) {
  PropertyBag bag;
  bag.Write(u"Object", Variant(ComPtr<IUnknown>()));
  auto stream = MakeObject<MemoryStream>();
  // Nothing is written, not even the header, so the save rejects interfaces before it writes.
  EXPECT_EQ(SavePropertyBag(bag, *stream), DISP_E_BADVARTYPE);
  EXPECT_TRUE(stream->Data().empty());
}

}  // namespace
}  // namespace com
