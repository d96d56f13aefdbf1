/*
 * Tests the COM-style helpers: UTF-8 and UTF-16 conversion with replacement of malformed input,
 * Bstr's difference between null and empty, Guid parsing and printing, Variant conversion under
 * Automation rules, and Object's reference counting and QueryInterface. Counter, a minimal
 * IDispatch object, reports its destruction through a caller's integer, so the test can check that
 * only the last release destroys it.
 */
#include <gtest/gtest.h>

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unicode.h"
#include "platform/com/Variant.h"

namespace com {
namespace {

TEST(Unicode, RoundTripsEveryPlane) {
  // One character of each UTF-8 length from one to four bytes; the four-byte one becomes a
  // surrogate pair in UTF-16.
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // A é € 😀 z
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"A\u00E9\u20AC\U0001F600z");
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Unicode, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},              // truncated sequence
      {"\xC0\xAF", u"\uFFFD"},          // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD"},      // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;
  // A lone high surrogate becomes U+FFFD, written as three UTF-8 bytes.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Bstr, DistinguishesNullFromEmpty) {
  Bstr null;
  Bstr empty(u"");
  EXPECT_TRUE(null.IsNull());
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(null.Length(), 0u);
  // A null Bstr has length 0 like an empty one, but the two still compare unequal.
  EXPECT_FALSE(null == empty);
  EXPECT_EQ(Bstr::FromUtf8("Grüße").Text(), u"Grüße");
  EXPECT_EQ(Bstr(u"Grüße").ToUtf8(), "Grüße");
}

TEST(Guid, ParsesAndPrintsRegistryForm) {
  const auto guid = Guid::Parse("{00020400-0000-0000-C000-000000000046}");
  ASSERT_TRUE(guid);
  EXPECT_EQ(guid->data1, 0x00020400u);
  EXPECT_EQ(guid->data4[0], 0xC0);
  EXPECT_EQ(guid->ToString(), "{00020400-0000-0000-C000-000000000046}");
  // Every hex digit in every group, in upper case.
  EXPECT_EQ(Guid::Parse("{89abcdef-0123-4567-89AB-CDEF01234567}")->ToString(),
            "{89ABCDEF-0123-4567-89AB-CDEF01234567}");
  // The last group is one digit short.
  EXPECT_FALSE(Guid::Parse("{00020400-0000-0000-C000-00000000004}"));
  EXPECT_FALSE(Guid::Parse("{0002040G-0000-0000-C000-000000000046}"));
  const Guid a = Guid::Create(), b = Guid::Create();
  EXPECT_NE(a, b);
  // A created Guid survives printing and parsing again unchanged.
  EXPECT_EQ(Guid::Parse(a.ToString()), a);
}

TEST(Variant, ChangeTypeFollowsAutomationRules) {
  struct Case {
    Variant in;
    VarType target;
    HRESULT hr;
    Variant out;
  } cases[] = {
      {Variant(u"42"), VT_I4, S_OK, Variant(std::int32_t{42})},
      {Variant(u"  -7 "), VT_I4, S_OK, Variant(std::int32_t{-7})},
      {Variant(u"2.5"), VT_I4, S_OK, Variant(std::int32_t{2})},  // to even
      {Variant(u"3.5"), VT_I4, S_OK, Variant(std::int32_t{4})},
      {Variant(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(u""), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(u"99999999999"), VT_I4, DISP_E_OVERFLOW, Variant()},
      {Variant(u"40000"), VT_I2, DISP_E_OVERFLOW, Variant()},
      {Variant(u"True"), VT_BOOL, S_OK, Variant(true)},
      {Variant(u"false"), VT_BOOL, S_OK, Variant(false)},
      {Variant(u"0"), VT_BOOL, S_OK, Variant(false)},
      {Variant(u"-3"), VT_BOOL, S_OK, Variant(true)},
      {Variant(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(true), VT_I4, S_OK, Variant(std::int32_t{-1})},
      {Variant(true), VT_BSTR, S_OK, Variant(u"True")},
      {Variant(std::int32_t{-5}), VT_BSTR, S_OK, Variant(u"-5")},
      {Variant(std::int32_t{-5}), VT_UI4, DISP_E_OVERFLOW, Variant()},
      {Variant(), VT_I4, S_OK, Variant(std::int32_t{0})},
      {Variant(Variant::Null{}), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
  };
  for (const auto& c : cases) {
    Variant out;
    EXPECT_EQ(c.in.ChangeType(c.target, out), c.hr) << c.in.String().ToUtf8();
    // The output is compared only on success, since failing conversions leave no defined result to
    // check.
    if (c.hr == S_OK) {
      EXPECT_EQ(out, c.out) << c.in.String().ToUtf8();
    }
  }
}

// A small dispatch object to show reference counting and QueryInterface through the chain.
class Counter final : public Object<IDispatch> {
 public:
  explicit Counter(int* destroyed) : destroyed_(destroyed) {}
  // Counting destructions in the caller's integer shows exactly when the last release happens.
  ~Counter() override { ++*destroyed_; }
  // The dispatch methods are stubs: only the interface chain and the counts matter here.
  HRESULT GetIDsOfNames(std::span<const std::u16string_view>, std::span<DISPID>) override {
    return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID, std::uint16_t, std::span<Variant>, Variant*, ExceptionInfo*) override {
    return E_NOTIMPL;
  }

 private:
  int* destroyed_;
};

TEST(Object, QueryInterfaceWalksTheChainAndLastReleaseDestroys) {
  int destroyed = 0;
  {
    ComPtr<Counter> counter = MakeObject<Counter>(&destroyed);
    EXPECT_EQ(counter->ReferenceCount(), 1u);
    ComPtr<IUnknown> unknown = counter.As<IUnknown>();
    ComPtr<IDispatch> dispatch = counter.As<IDispatch>();
    ASSERT_TRUE(unknown && dispatch);
    // Each As adds a reference, so the count goes from 1 to 3.
    EXPECT_EQ(counter->ReferenceCount(), 3u);
    // Presetting out to a non-null value shows that a failing QueryInterface clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(counter->QueryInterface(*Guid::Parse("{0000000C-0000-0000-C000-000000000046}"), &out),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // A null output pointer gives E_POINTER rather than an interface lookup.
    EXPECT_EQ(counter->QueryInterface(IDispatch::Iid(), nullptr), E_POINTER);
    Variant held(dispatch);
    EXPECT_EQ(held.Type(), VT_DISPATCH);
    EXPECT_EQ(destroyed, 0);
  }
  // Leaving the scope releases every reference, and the object is destroyed exactly once.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace com
