/*
 * Checks the reference-counted string object, which holds one text and hands it out in code page
 * 936 and in UTF-16. Setting either form changes the other, and null text is kept apart from empty
 * text. Release returns the number of references left, so 0 marks the last one.
 */
#include "string_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringValue, NullTextGivesAnObjectWithoutText) {
  IString* s = CreateStringValue(nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetString(), nullptr);
  EXPECT_EQ(s->GetWideString(), nullptr);
  EXPECT_EQ(s->Release(), 0u);
}

TEST(StringValue, NarrowTextIsCodePage936AndWideTextUtf16) {
  IString* s = CreateStringValue("\xD5\xC5\x86\xB4");  // 张喆
  EXPECT_EQ(std::u16string(s->GetWideString()), u"张喆");
  EXPECT_STREQ(s->GetString(), "\xD5\xC5\x86\xB4");
  EXPECT_EQ(s->SetWideString(u"堃"), S_OK);
  EXPECT_STREQ(s->GetString(), "\x88\xD2");
  EXPECT_EQ(s->SetString(""), S_OK);
  EXPECT_STREQ(s->GetString(), "");
  EXPECT_EQ(SysStringLen(s->GetWideString()), 0u);
  s->SetString(nullptr);
  EXPECT_EQ(s->GetString(), nullptr);
  s->Release();
}

TEST(StringValue, NarrowFormIsCachedUntilTheTextChanges) {
  IString* s = CreateStringValue("abc");
  const char* first = s->GetString();
  EXPECT_EQ(s->GetString(), first);
  s->SetString("abd");
  const char* second = s->GetString();
  // The new text is checked by content, because a new buffer may get the address of the old one.
  EXPECT_STREQ(second, "abd");
  EXPECT_NE(second, nullptr);
  s->Release();
}

TEST(StringValue, AnswersItsOwnInterfaceAndIUnknownOnly) {
  IString* s = CreateStringValue("x");
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(s->QueryInterface(IID_IString, &out), S_OK);
  EXPECT_EQ(out, s);
  EXPECT_EQ(s->QueryInterface(IID_IUnknown, &out), S_OK);
  constexpr IID other = wp::MakeGuid("{29FB7A52-2C67-4D31-8B1C-53EC726101B0}");
  // A refused query must set out to null rather than leave the earlier pointer, and it adds no
  // reference, as the counts below show.
  EXPECT_EQ(s->QueryInterface(other, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(s->QueryInterface(IID_IString, nullptr), E_POINTER);
  // Created with 1, two successful queries added 2.
  EXPECT_EQ(s->Release(), 2u);
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(s->Release(), 0u);
}

}  // namespace
