/*
 * Checks the COM base pieces by value: GUID text and bytes, the Interlocked functions and BSTR
 * strings. Each test stands alone, and the two GUID tests share kHost, which is parsed at compile
 * time.
 */
#include "com_base.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr GUID kHost = wp::MakeGuid("{399A4487-FAEE-4228-B457-11B14CF9B500}");

TEST(ComBase, GuidTextRoundTripsAndRejectsMalformedText) {
  auto parsed = wp::GuidFromString("{399a4487-faee-4228-b457-11b14cf9b500}");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, kHost);
  EXPECT_EQ(wp::GuidToString(kHost), "{399A4487-FAEE-4228-B457-11B14CF9B500}");
  // The fifth text has the right length but a misplaced dash, so counting characters is not enough
  // to reject it.
  const char* bad[] = {
      "",
      "399A4487-FAEE-4228-B457-11B14CF9B500",
      "{399A4487-FAEE-4228-B457-11B14CF9B50}",
      "{399A4487-FAEE-4228-B457-11B14CF9B5000}",
      "{399A4487FAEE-4228-B457-11B14CF9B500-}",
      "{399A4487-FAEE-4228-B457-11B14CF9B5G0}",
  };
  for (const char* text : bad) EXPECT_FALSE(wp::GuidFromString(text)) << text;
}

TEST(ComBase, GuidByteLayoutIsLittleEndianInItsFirstThreeFields) {
  uint8_t bytes[kGuidBytes];
  wp::GuidToBytes(kHost, bytes);
  // 399A4487 is stored as 87 44 9A 39, FAEE as EE FA and 4228 as 28 42; the last eight bytes keep
  // their text order.
  const uint8_t expected[kGuidBytes] = {0x87, 0x44, 0x9A, 0x39, 0xEE, 0xFA, 0x28, 0x42,
                                        0xB4, 0x57, 0x11, 0xB1, 0x4C, 0xF9, 0xB5, 0x00};
  EXPECT_EQ(0, std::memcmp(bytes, expected, kGuidBytes));
  EXPECT_EQ(wp::GuidFromBytes(bytes), kHost);
  EXPECT_FALSE(IsEqualGUID(kHost, IID_IUnknown));
}

TEST(ComBase, InterlockedCountersReturnTheOriginalsResults) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  // The old value comes back whether or not the exchange happens: 9 is not 8, so v stays 9.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 1);
  EXPECT_EQ(v, 4);
}

TEST(ComBase, BstrKeepsItsLengthAndEmbeddedZeros) {
  const char16_t text[] = {u'a', u'\0', u'b'};
  BSTR s = SysAllocStringLen(text, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[2], u'b');
  EXPECT_EQ(s[3], u'\0');
  SysFreeString(s);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

}  // namespace
