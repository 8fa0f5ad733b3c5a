// The column header of the ranking lists: the columns by their weights, the
// hover, and the clicks that sort by a column and tell the list.
#include <gtest/gtest.h>

#include "profile.h"
#include "rank_header_wnd.h"
#include "rank_records.h"
#include "canvas.h"
#include "ui_test_util.h"

namespace {

struct Sorted {
  WPARAM id;
  int column, direction;
};

class RankHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Make(900, 60));
    host.MapMessage(CHeaderWnd::kSortChanged, [this](WPARAM w, LPARAM l) -> LRESULT {
      sorted.push_back({w, LOWORD(l), HIWORD(l)});
      return 0;
    });
    ASSERT_TRUE(header.CreateChild(RECT{0, 0, 900, 22}, &host, 77, TRUE));
    // The columns of the large holders' net buying, sorted by 1天‰.
    const std::vector<RankColumn> columns = {
        {"序号", 0.08f, FALSE, kRankRowNumber}, {"代码", 0.2f, FALSE, kRankCode},  {"名称", 0.26f, FALSE, kRankName},
        {"涨跌幅%", 0.21f, TRUE, kRankChange},  {"1天‰", 0.25f, TRUE, kRankDay1},   {"3天‰", 0.25f, TRUE, kRankDay3},
        {"5天‰", 0.25f, TRUE, kRankDay5},       {"10天‰", 0.25f, TRUE, kRankDay10}, {"资金速率", 0.25f, TRUE, kRankSpeed},
        {"笔均净额", 0.25f, TRUE, kRankAvgNet},
    };
    header.SetColumns(columns, 4);
    uitest::Pump();
  }
  void TearDown() override { host.DestroyWindow(); }
  void Click(int column) {
    const RECT& r = header.GetColumnRects()[column];
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, 10);
    header.SendMessage(WM_MOUSEMOVE, 0, at);
    header.SendMessage(WM_LBUTTONUP, 0, at);
  }
  uitest::Host host;
  CHeaderWnd header;
  std::vector<Sorted> sorted;
};

TEST_F(RankHeader, ColumnsTakeTheirWeightsOfTheWidthTheLastToTheEdge) {
  // 900 x weight / 2.25, truncated (the weights are floats: a pixel less
  // where the product falls just below a whole number); the last column
  // takes what is left.
  const int widths[] = {32, 80, 104, 84, 100, 100, 100, 100, 100, 100};
  const CRectArray& rects = header.GetColumnRects();
  ASSERT_EQ(rects.GetSize(), 10);
  int left = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(rects[i].left, left) << i;
    if (i < 9) EXPECT_NEAR(rects[i].right - rects[i].left, widths[i], 1) << i;
    left = rects[i].right;
  }
  EXPECT_EQ(left, 900);

  CRectArray out;
  header.SetColumns({{"a", 0, FALSE, 0}, {"b", 0, FALSE, 0}, {"c", 0, FALSE, 0}}, 7);
  header.CalcLayout(RECT{0, 0, 100, 22}, out);
  ASSERT_EQ(out.GetSize(), 3);
  EXPECT_EQ(out[1].left, 33) << "weights summing to nothing share the width";
  EXPECT_EQ(out[2].right, 100);
  EXPECT_EQ(header.GetSortColumn(), -1) << "a default out of range";
  header.SetColumns({}, 0);
  header.CalcLayout(RECT{0, 0, 100, 22}, out);
  EXPECT_EQ(out.GetSize(), 0);
}

TEST_F(RankHeader, ASortableColumnSortsAndAgainTheOtherWayTheOthersDoNothing) {
  EXPECT_EQ(header.GetSortColumn(), 4);
  EXPECT_EQ(header.GetSortDirection(), 1);
  for (int column : {0, 1, 2}) Click(column);
  EXPECT_TRUE(sorted.empty()) << "序号, 代码 and 名称 do not sort";
  EXPECT_EQ(header.GetSortColumn(), 4);

  Click(4);
  ASSERT_EQ(sorted.size(), 1u);
  EXPECT_EQ(sorted[0].id, 77u);
  EXPECT_EQ(sorted[0].column, 4);
  EXPECT_EQ(sorted[0].direction, 0);
  Click(4);
  EXPECT_EQ(header.GetSortDirection(), 1) << "twice: the first direction again";
  Click(3);
  EXPECT_EQ(header.GetSortColumn(), 3);
  EXPECT_EQ(header.GetSortDirection(), 1) << "another column keeps the direction";
  EXPECT_EQ(header.GetSortKind(), kRankChange);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[2].column, 3);
}

TEST_F(RankHeader, TheHoveredColumnIsLitAndTheLightKeepsItsChannelsInRange) {
  const RECT& hot = header.GetColumnRects()[6];
  header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(hot.left + 3, 10));
  EXPECT_EQ(header.GetHotColumn(), 6);
  // Drawn into a picture of its own: the offscreen pointer is never over
  // the header, and where an earlier test left it the mouse-leave notice
  // comes before a grab would.
  Canvas canvas(900, 22);
  header.Draw(&canvas.dc);
  const QImage image = canvas.Image();
  auto at = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
  };
  const COLORREF back = AfxGetProfile().GetColor(15);
  EXPECT_EQ(at(hot.left + 2, 2), RankHoverColour(back));
  EXPECT_EQ(at(header.GetColumnRects()[5].left + 2, 2), back);
  header.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(header.GetHotColumn(), -1);

  EXPECT_EQ(RankHoverColour(RGB(0, 128, 129)), RGB(60, 188, 69));
}

}  // namespace
