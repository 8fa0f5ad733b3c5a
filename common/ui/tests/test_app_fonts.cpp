// The two cached fonts the views paint with: what each one selects, that it
// hands back what was selected before, and that each is one font made again
// on every call.
#include <gtest/gtest.h>

#include <functional>

#include "app_fonts.h"
#include "gdi.h"

namespace {

// With no font selected the record stays all zero, so the height and weight checks fail instead of
// reading through a null pointer.
LOGFONT SelectedRecord(const CDC& dc) {
  LOGFONT lf{};
  if (CFont* font = dc.GetCurrentFont()) font->GetLogFont(&lf);
  return lf;
}

TEST(AppFonts, EachHelperSelectsItsFontAndHandsBackThePreviousOne) {
  struct Case {
    const char* name;
    std::function<CFont*(CDC*)> select;
    int height;
    BYTE charSet;
    const char* face;
  };
  // The expected character set depends on the helper, not the face: "宋体" comes with
  // DEFAULT_CHARSET from one and GB2312_CHARSET from the other.
  const Case cases[] = {
      {"SimSun 12", [](CDC* dc) { return SelectSimSunFont(dc, 12); }, 12, DEFAULT_CHARSET, "宋体"},
      {"SimSun 18", [](CDC* dc) { return SelectSimSunFont(dc, 18); }, 18, DEFAULT_CHARSET, "宋体"},
      {"Fixedsys 14", [](CDC* dc) { return SelectFaceFont(dc, 14, "Fixedsys"); }, 14, GB2312_CHARSET, "Fixedsys"},
      {"宋体 18 by face", [](CDC* dc) { return SelectFaceFont(dc, 18, "宋体"); }, 18, GB2312_CHARSET, "宋体"},
  };
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CFont* original = dc.GetCurrentFont();
  ASSERT_NE(original, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFont* previous = c.select(&dc);
    EXPECT_EQ(previous, original);
    const LOGFONT lf = SelectedRecord(dc);
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfCharSet, c.charSet);
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
    EXPECT_STREQ(lf.lfFaceName, c.face);
    // Puts the original back so that the next case can again expect it as the previous font.
    dc.SelectObject(previous);
    EXPECT_EQ(dc.GetCurrentFont(), original);
  }
  EXPECT_EQ(SelectSimSunFont(nullptr, 12), nullptr);
  EXPECT_EQ(SelectFaceFont(nullptr, 12, "宋体"), nullptr);
}

TEST(AppFonts, EachHelperRemakesOneFontOfItsOwn) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  // The inner call selects the new font and returns the previous one, which the outer call selects
  // again. Both helpers thus own a font before the live count is taken, and neither font is in
  // use.
  dc.SelectObject(SelectSimSunFont(&dc, 12));
  dc.SelectObject(SelectFaceFont(&dc, 12, "宋体"));
  const int live = wp::ui::LiveGdiObjectCount();
  CSize extents[2];
  int i = 0;
  // Four more fonts are made here, two by each helper; the count stays level only if each one
  // replaces its forerunner.
  for (int height : {12, 18}) {
    CFont* previous = SelectSimSunFont(&dc, height);
    // Measured while the new font is still selected, since the next line takes it out.
    extents[i++] = dc.GetTextExtent(CString("中"));
    dc.SelectObject(previous);
    dc.SelectObject(SelectFaceFont(&dc, height, "Fixedsys"));
  }
  EXPECT_EQ(wp::ui::LiveGdiObjectCount(), live) << "each call replaced its helper's font";
  EXPECT_GT(extents[1].cy, extents[0].cy) << "the texts are drawn in the height asked for";

  // A face font picked while a SimSun font is in use leaves that one whole.
  CFont* original = SelectSimSunFont(&dc, 13);
  CFont* simSun = dc.GetCurrentFont();
  CFont* back = SelectFaceFont(&dc, 18, "Fixedsys");
  EXPECT_EQ(back, simSun);
  dc.SelectObject(back);
  // Height 13 shows that the SimSun font survived the other helper's call and could be selected
  // again.
  EXPECT_EQ(SelectedRecord(dc).lfHeight, 13);
  dc.SelectObject(original);
}

}  // namespace
