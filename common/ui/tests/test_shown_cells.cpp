#include "shown_cells.h"

#include <gtest/gtest.h>

#include <string>

namespace {

uint64_t DigestOf(const std::string& text, uint64_t colour) {
  return CShownCells::Digest().Add(text).Add(colour).Value();
}

// A cell shows only the digest it was last recorded with; a forgotten cell,
// a cell never painted and a cell of another row or column show nothing.
TEST(ShownCells, ACellShowsOnlyWhatItWasLastPaintedWith) {
  CShownCells shown;
  shown.Record(3, 4, DigestOf("12.34", 1));
  EXPECT_TRUE(shown.Shows(3, 4, DigestOf("12.34", 1)));
  EXPECT_FALSE(shown.Shows(3, 4, DigestOf("12.35", 1)));
  EXPECT_FALSE(shown.Shows(3, 4, DigestOf("12.34", 2)));
  EXPECT_FALSE(shown.Shows(4, 3, DigestOf("12.34", 1)));
  EXPECT_FALSE(shown.Shows(3, 5, DigestOf("12.34", 1)));
  shown.Record(3, 4, DigestOf("12.35", 1));
  EXPECT_TRUE(shown.Shows(3, 4, DigestOf("12.35", 1)));
  EXPECT_FALSE(shown.Shows(3, 4, DigestOf("12.34", 1)));
  shown.Forget(3, 4);
  EXPECT_FALSE(shown.Shows(3, 4, DigestOf("12.35", 1)));
  // Rows and columns far apart, and negative ones, keep apart.
  shown.Record(1 << 20, 1, 7);
  shown.Record(1, 1 << 20, 8);
  shown.Record(-1, 2, 9);
  EXPECT_TRUE(shown.Shows(1 << 20, 1, 7));
  EXPECT_FALSE(shown.Shows(1, 1 << 20, 7));
  EXPECT_TRUE(shown.Shows(-1, 2, 9));
  shown.Clear();
  EXPECT_FALSE(shown.Shows(1 << 20, 1, 7));
}

// Texts are told apart by their length as well as their bytes, so pieces
// added one after another cannot run into each other.
TEST(ShownCells, DigestsTellApartTheTextsAndTheOrderOfTheirPieces) {
  const auto two = [](const std::string& a, const std::string& b) {
    return CShownCells::Digest().Add(a).Add(b).Value();
  };
  EXPECT_NE(two("1", "23"), two("12", "3"));
  EXPECT_NE(two("a", "b"), two("b", "a"));
  EXPECT_EQ(two("上证", "3000"), two("上证", "3000"));
  EXPECT_NE(CShownCells::Digest().Add(uint64_t(1)).Value(), CShownCells::Digest().Add(uint64_t(2)).Value());
}

// Past its cap the record starts afresh rather than growing; a cell already
// recorded is only updated.
TEST(ShownCells, TheRecordStaysWithinItsCap) {
  CShownCells shown;
  for (int i = 0; i < int(CShownCells::kMaxCells); ++i) shown.Record(i, 0, 1);
  EXPECT_EQ(shown.Size(), CShownCells::kMaxCells);
  shown.Record(5, 0, 2);
  EXPECT_EQ(shown.Size(), CShownCells::kMaxCells);
  EXPECT_TRUE(shown.Shows(5, 0, 2));
  shown.Record(-7, 0, 3);
  EXPECT_LE(shown.Size(), 1u);
  EXPECT_TRUE(shown.Shows(-7, 0, 3));
  EXPECT_FALSE(shown.Shows(6, 0, 1)) << "what was forgotten is painted again";
}

}  // namespace
