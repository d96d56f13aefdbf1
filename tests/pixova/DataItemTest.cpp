/*
 * Tests DataItem value conversions and ThreadParams item indexing. Numbers convert to another
 * numeric type only when the value fits, objects come back only as their own type, and a cleared
 * item throws NotInitializedException. ThreadParams hands out indexes in the order items are
 * added.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pixova/Common/DataItem.h"
#include "pixova/Common/Library.h"
#include "pixova/Common/ThreadParams.h"

namespace Pixova {
namespace {

TEST(DataItem, NumbersConvertWhenTheTargetHoldsThem) {
  LibraryScope library;
  DataItem item(std::int32_t{-5});
  // -5 fits int64 and double but no unsigned type.
  EXPECT_EQ(item.Get<std::int64_t>(), -5);
  EXPECT_DOUBLE_EQ(item.Get<double>(), -5.0);
  EXPECT_THROW(item.Get<std::uint32_t>(), InvalidTypeCastException);
  item.Set(std::uint32_t{70000});
  // 70000 is above the int16 maximum of 32767 but fits int32.
  EXPECT_THROW(item.Get<std::int16_t>(), InvalidTypeCastException);
  EXPECT_EQ(item.Get<std::int32_t>(), 70000);
  item.Set(2.75);
  // Fractions are cut toward zero, 2.75 to 2.
  EXPECT_EQ(item.Get<std::int32_t>(), 2);
  item.Set(1e300);
  // 1e300 lies far outside the int32 range.
  EXPECT_THROW(item.Get<std::int32_t>(), InvalidTypeCastException);
}

TEST(DataItem, ObjectsComeBackOnlyAsTheirOwnType) {
  LibraryScope library;
  DataItem item(std::u16string(u"name"));
  EXPECT_EQ(item.Get<std::u16string>(), u"name");
  EXPECT_THROW(item.Get<std::int32_t>(), InvalidTypeCastException);
  item.Set(std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_NE(item.GetIf<std::vector<std::uint8_t>>(), nullptr);
  EXPECT_EQ(item.GetIf<std::vector<std::uint8_t>>()->size(), 3u);
  EXPECT_EQ(item.GetIf<std::u16string>(), nullptr);
  item.Clear();
  try {
    item.Get<std::int32_t>();
    FAIL();
  } catch (const NotInitializedException& e) {
    EXPECT_EQ(e.Message(), u"DataItem is not initialized.");
  }
}

TEST(ThreadParams, IndexesItemsAndRejectsBadArguments) {
  LibraryScope library;
  ThreadParams params([](ThreadParams&) { return 0; });
  // Indexes start at 0 and follow the order of insertion.
  EXPECT_EQ(params.AddParamRef(std::make_unique<DataItem>(std::int32_t{1})), 0u);
  EXPECT_EQ(params.AddParamRef(std::make_unique<DataItem>(std::u16string(u"two"))), 1u);
  EXPECT_EQ(params.GetParamRef(1).Get<std::u16string>(), u"two");
  try {
    params.GetParamRef(2);
    FAIL();
  } catch (const ArgumentException& e) {
    EXPECT_EQ(e.Message(), u"Argument has an unappropriate value (uintIndex)..");
  }
  try {
    params.AddParamRef(nullptr);
    FAIL();
  } catch (const ArgumentNullPointerException& e) {
    EXPECT_EQ(e.Message(), u"Argument is null pointer (pItem).");
  }
}

}  // namespace
}  // namespace Pixova
