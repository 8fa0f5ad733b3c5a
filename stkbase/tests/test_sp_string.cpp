/*
 * Checks the string class on double-byte text, slicing limits, formatting and splitting, and the
 * two array classes on insertion order and lookup.
 */
#include <gtest/gtest.h>

#include "sp_array.h"
#include "sp_string.h"

TEST(SPString, CaseChangesAndComparisonsLeaveDoubleByteCharactersAlone) {
  // "浦发银行" in code page 936, then ASCII: the trail bytes include 0x41..0x7A
  // values that a naive upper-casing would change.
  const char gbk[] = "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 shhq600000";
  CSPString s(gbk);
  s.MakeUpper();
  EXPECT_EQ(s, CSPString("\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 SHHQ600000"));
  EXPECT_EQ(s.CompareNoCase(gbk), 0);
  EXPECT_NE(s.Compare(gbk), 0);
  EXPECT_LT(CSPString("SHHQ").CompareNoCase("szhq"), 0);
}

TEST(SPString, SlicingSearchingAndFormatting) {
  CSPString s("SHHQ600000");
  EXPECT_EQ(s.Left(4), CSPString("SHHQ"));
  EXPECT_EQ(s.Mid(4), CSPString("600000"));
  EXPECT_EQ(s.Right(2), CSPString("00"));
  // A count beyond the end gives the whole string, and a negative start in Mid counts as 0.
  EXPECT_EQ(s.Left(99), s);
  EXPECT_EQ(s.Mid(-3, 2), CSPString("SH"));
  EXPECT_EQ(s.Find("600"), 4);
  EXPECT_EQ(s.Find('Z'), -1);
  EXPECT_EQ(s.Find('0', 99), -1);
  CSPString f;
  f.Format("%s-%04d %.2f", "a", 7, 1.5);
  EXPECT_EQ(f, CSPString("a-0007 1.50"));
  // A long argument shows that Format is not bound to a small buffer: 1000 characters plus the
  // exclamation mark.
  std::string big(1000, 'x');
  f.Format("%s!", big.c_str());
  EXPECT_EQ(f.GetLength(), 1001);
  CSPString t("  a b  ");
  t.Trim();
  EXPECT_EQ(t, CSPString("a b"));
  // The empty piece between the commas is kept.
  EXPECT_EQ(CSPString("a,,b").Split(',').size(), 3u);
}

TEST(SPArrays, DWordArrayKeepsOrderAndFindsIds) {
  CSPDWordArray ids;
  ids.Add(9);
  ids.Add(12);
  // AddUnique returns the index of the value already there, or of the new one at the end.
  EXPECT_EQ(ids.AddUnique(9), 0);
  EXPECT_EQ(ids.AddUnique(70), 2);
  ids.InsertAt(0, 5);
  EXPECT_EQ(ids.GetSize(), 4);
  EXPECT_EQ(ids[0], 5u);
  // The insert at the front moved 70 from index 2 to 3.
  EXPECT_EQ(ids.Find(70), 3);
  CSPStringArray names;
  names.Add("自选股");
  names.Add("Tech");
  EXPECT_EQ(names.FindNoCase("TECH"), 1);
  EXPECT_EQ(names.Find("none"), -1);
}
