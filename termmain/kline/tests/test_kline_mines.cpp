// The information-mine markers of the K-line chart over a small index of
// the stock: one "★" over each day with items, the list of that day's
// titles where the mouse meets it, the mine dialog opened from a title and
// moved by the next one, the list gone when the mouse leaves it, and
// markers scrolled out of sight no longer hit.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "kline_dialogs.h"
#include "kline_fixture.h"
#include "mine_index.h"
#include "mine_wnd.h"
#include "packet_records.h"
#include "quotenet_api.h"
#include "sp_time.h"
#include "text_codec.h"
#include "ui_qt.h"

using namespace klinetest;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCode = "SHHQ600000";
constexpr int kWidth = 640, kHeight = 400;
const RECT kChart{0, 0, kWidth, kHeight};

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

int Distance(COLORREF a, COLORREF b) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) + std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
         std::abs(int(GetBValue(a)) - int(GetBValue(b)));
}

// Pixels within the rectangle close to the colour (texts are smoothed).
int PixelsNear(const QImage& img, const RECT& r, COLORREF colour) {
  int n = 0;
  for (int y = std::max(0, int(r.top)); y < std::min(int(r.bottom), img.height()); ++y)
    for (int x = std::max(0, int(r.left)); x < std::min(int(r.right), img.width()); ++x)
      if (Distance(PixelAt(img, x, y), colour) <= 60) ++n;
  return n;
}

MineRecord Item(uint32_t id, uint32_t date, uint32_t sortKey, const char* title) {
  MineRecord r;
  r.m_dwId = id;
  r.m_dwDate = date;
  r.m_dwSortKey = sortKey;
  const std::string text = wp::ToCodePage(title);
  std::memcpy(r.m_szTitle, text.data(), std::min(text.size(), kMineTitleSize));
  return r;
}

// The dialog as the list opens it: a hidden window of its own that notes
// the items it is moved to.
class FakeMineDialog : public CMineDialog {
 public:
  FakeMineDialog() {
    wnd_.CreateEx(0, AfxRegisterWndClass(0), "信息地雷", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0);
  }
  ~FakeMineDialog() override {
    if (::IsWindow(wnd_.m_hWnd)) wnd_.DestroyWindow();
  }
  CWnd* Window() override { return &wnd_; }
  void SelectItem(int index) override { selected.push_back(index); }
  std::vector<int> selected;

 private:
  CWnd wnd_;
};

class KLineMines : public KLineTest {
 protected:
  void SetUp() override {
    KLineTest::SetUp();
    folder = work.path() + "/mine/";
    fs::create_directories(folder);
    UseMineConfig({folder, folder, ".hid"});
    AddStock(kCode, 600000);
    dates = Dates(10);
    std::vector<kdata_t> bars;
    for (int i = 0; i < 10; ++i)
      bars.push_back(Bar(kCode, dates[size_t(i)], 10.0f, 10.6f, 9.6f, i % 2 ? 10.3f : 9.8f));
    StoreBars(bars);
    // Two items on the day of bar 6 (the later one is the newest), one on
    // bar 2's and one on a day without a bar.
    const std::vector<MineRecord> items = {Item(11, dates[6], 1, "年度报告摘要"), Item(12, dates[6], 2, "董事会决议公告"),
                                           Item(13, dates[2], 1, "股东大会通知"), Item(14, 20230105, 1, "旧闻"),
                                           Item(15, dates[9], 1, "关于公司股东减持股份计划期限届满暨实施结果的公告")};
    const std::vector<uint8_t> bytes = EncodeMineIndex(items);
    std::ofstream(folder + "SHHQ600000.hid", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    KLineDialogs().mineDialog = [this](CMineIndex* index, int item, CWnd* parent) -> CMineDialog* {
      opened.push_back({index, item, parent});
      dialog = new FakeMineDialog;
      return dialog;
    };
  }
  void TearDown() override {
    ResetKLineChartDialogs();
    KLineTest::TearDown();
    UseMineConfig({});
  }
  CKLineGraph& Open() {
    KLineWindow& w = Show(kCode, kWidth, kHeight);
    w.graph.PrepareData(0, 0);
    w.graph.SetRange(0, 9, -1);
    return w.graph;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The chart painted and the mouse on bar 6's star: the list of its day.
  CMineWnd* PointAtTheTwoItemDay(CKLineGraph& g) {
    PaintChart(g, kChart);
    const POINT p = Centre(g.GetMineItems()[6].rect);
    g.OnMouseMove(0, p.x, p.y);
    return g.GetMineWnd();
  }

  struct Opened {
    CMineIndex* index;
    int item;
    CWnd* parent;
  };
  std::string folder;
  std::vector<DWORD> dates;
  std::vector<Opened> opened;
  FakeMineDialog* dialog = nullptr;
};

TEST_F(KLineMines, TwoItemsOfADayGiveOneMarkerAndATwoRowList) {
  CKLineGraph& g = Open();
  const auto& items = g.GetMineItems();
  ASSERT_EQ(items.size(), 10u);
  for (size_t i = 0; i < items.size(); ++i) {
    const MineRecord* r = items[i].id == -1 ? nullptr : g.GetMineIndex().GetRecord(items[i].id);
    if (i == 6) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->m_dwId, 12u) << "the newest item of the day";
    } else if (i == 2 || i == 9) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->m_dwId, i == 2 ? 13u : 15u);
    } else {
      EXPECT_EQ(r, nullptr) << i;
    }
  }

  const QImage img = PaintChart(g, kChart);
  const RECT marker = items[6].rect;
  const RECT price = *g.GetPricePaneRect();
  EXPECT_EQ(marker.top, price.top);
  EXPECT_EQ(marker.bottom, price.top + 16);
  // The star is small: 8 pixels of "宋体".
  EXPECT_GT(PixelsNear(img, marker, Colour(25)), 0) << "the star above bar 6";
  RECT bar5{};
  ASSERT_TRUE(g.GetBarRect(5, &bar5, nullptr, nullptr, nullptr));
  EXPECT_GE(marker.left, bar5.right - 1) << "over its own bar";
  EXPECT_EQ(PixelsNear(img, RECT{bar5.left, price.top, bar5.right, price.top + 16}, Colour(25)), 0);
  EXPECT_TRUE(::IsRectEmpty(&items[5].rect));
  const RECT& all = g.GetMinesRect();
  EXPECT_LE(all.left, items[2].rect.left);
  EXPECT_GE(all.right, items[6].rect.right);

  // The mouse on the star shows the day's two titles, highlighting it.
  const POINT p = Centre(marker);
  g.OnMouseMove(0, p.x, p.y);
  CMineWnd* list = g.GetMineWnd();
  ASSERT_TRUE(::IsWindow(list->GetSafeHwnd()));
  EXPECT_TRUE(list->IsWindowVisible());
  EXPECT_EQ(list->GetDlgCtrlID(), 2001);
  EXPECT_EQ(list->GetParent(), window.get());
  EXPECT_EQ(list->GetFirst(), 1) << "after bar 9's item, the newest";
  EXPECT_EQ(list->GetCount(), 2);
  RECT placed{};
  list->GetWindowRect(&placed);
  window->ScreenToClient(&placed);
  EXPECT_EQ(placed.left, p.x);
  EXPECT_EQ(placed.top, p.y);
  EXPECT_EQ(placed.bottom - placed.top, 2 * list->GetRowHeight() + 2);
  EXPECT_GE(list->GetRowHeight(), 20);
  Pump();
  const QImage shown = wp::ui::GrabWindow(list->GetSafeHwnd());
  ASSERT_FALSE(shown.isNull());
  for (int row = 0; row < 2; ++row) {
    const int top = row * list->GetRowHeight() + 1;
    EXPECT_GT(PixelsNear(shown, RECT{2, top, shown.width() - 2, top + list->GetRowHeight()}, Colour(20)), 10)
        << "a title in row " << row;
  }

  // Near the chart's right edge too the list opens at the mouse, to its
  // right, leaving the stars on the left free.
  const POINT last = Centre(items[9].rect);
  g.OnMouseMove(0, last.x, last.y);
  EXPECT_EQ(list->GetCount(), 1);
  list->GetWindowRect(&placed);
  window->ScreenToClient(&placed);
  EXPECT_EQ(placed.left, last.x);
  EXPECT_EQ(placed.top, last.y);
  EXPECT_GT(placed.left, items[6].rect.right) << "the star of bar 6 stays in view";

  // A list whose mouse has gone on before it came goes at once: the next
  // star is not hidden under a list of the last one.
  POINT away{items[2].rect.left - 30, price.bottom - 10};
  window->ClientToScreen(&away);
  ::SetCursorPos(away.x, away.y);
  g.OnMouseMove(0, p.x, p.y);
  EXPECT_TRUE(list->IsWindowVisible());
  Pump();
  EXPECT_FALSE(list->IsWindowVisible()) << "the mouse is no longer over it";
  // One with the mouse on it stays until the mouse leaves.
  POINT on = p;
  window->ClientToScreen(&on);
  ::SetCursorPos(on.x, on.y);
  g.OnMouseMove(0, p.x, p.y);
  Pump();
  EXPECT_TRUE(list->IsWindowVisible());

  // A point beside the markers shows nothing more.
  g.GetMineWnd()->ShowWindow(SW_HIDE);
  g.OnMouseMove(0, Centre(bar5).x, price.top + 4);
  EXPECT_FALSE(list->IsWindowVisible());
}

TEST_F(KLineMines, AClickOpensTheDialogOnTheItemAndTheNextReselectsLeavingHides) {
  CKLineGraph& g = Open();
  CMineWnd* list = PointAtTheTwoItemDay(g);
  ASSERT_TRUE(list->IsWindowVisible());
  const int row = list->GetRowHeight();

  // The hover row is drawn in the hover colour.
  list->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, row + 5));
  EXPECT_EQ(list->GetHoverRow(), 1);
  Pump();

  // The last row opens the dialog on the second item of the day (the
  // third of the index).
  list->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, row + 5));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].index, &g.GetMineIndex());
  EXPECT_EQ(opened[0].item, 2);
  EXPECT_EQ(opened[0].parent, list);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->Window()->IsWindowVisible());
  // Another row moves the same dialog.
  list->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(dialog->selected, std::vector<int>{1});
  EXPECT_EQ(list->GetDialog(), dialog);

  // Leaving the list hides it; the dialog stays.
  list->SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(list->IsWindowVisible());
  EXPECT_TRUE(dialog->Window()->IsWindowVisible());
}

// A text waiting in the chart's mine index reaches the open mine dialog's
// caption with the next data notice the chart hears, whatever its kind;
// taken once, the next notice leaves the caption alone.
TEST_F(KLineMines, TheNextDataNoticeGivesTheWaitingTextToTheMineDialogsCaption) {
  CKLineGraph& g = Open();
  CMineWnd* list = PointAtTheTwoItemDay(g);
  ASSERT_TRUE(list->IsWindowVisible());
  list->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_NE(dialog, nullptr);
  CWnd* shown = dialog->Window();
  ASSERT_TRUE(shown->IsWindowVisible());
  const UINT data = RegisterWindowMessage(kStkReceiverDataMessage);
  CPacketBuffer buffer;
  struct Case {
    const char* what;
    UINT kind;
    bool packet;
  };
  const Case cases[] = {{"pushed quotes", DATAKIND_REPORT, true}, {"the end of the day", DATAKIND_RESET, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown->SetWindowText("信息地雷");
    g.GetMineIndex().SetPendingTip("董事会决议公告（全文）");
    RcvDataPacket* packet = c.packet ? buffer.MakePacket(c.kind, 0) : nullptr;
    window->SendMessage(data, c.kind, LPARAM(packet));
    CString caption;
    shown->GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), "董事会决议公告（全文）");
    std::string left;
    EXPECT_FALSE(g.GetMineIndex().TakePendingTip(&left)) << "the text was taken";
    shown->SetWindowText("信息地雷");
    window->SendMessage(data, c.kind, LPARAM(c.packet ? buffer.MakePacket(c.kind, 0) : nullptr));
    shown->GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), "信息地雷");
  }
}

TEST_F(KLineMines, MarkersScrolledAwayAreNotHitAndAnotherStockHasNone) {
  CKLineGraph& g = Open();
  PaintChart(g, kChart);
  const RECT before = g.GetMineItems()[6].rect;
  ASSERT_FALSE(::IsRectEmpty(&before));
  // Only bars 3 to 5 shown: no marker is in sight, and none is hit where
  // bar 6's was.
  g.SetRange(3, 5, -1);
  PaintChart(g, kChart);
  for (const auto& item : g.GetMineItems()) EXPECT_TRUE(::IsRectEmpty(&item.rect));
  EXPECT_EQ(g.MineHitTest(Centre(before).x, Centre(before).y), 0);
  EXPECT_FALSE(::IsWindow(g.GetMineWnd()->GetSafeHwnd())) << "no list was made";

  // A stock without an index file: no markers at all.
  AddStock("SHHQ600004", 600004);
  std::vector<kdata_t> bars;
  for (int i = 0; i < 10; ++i) bars.push_back(Bar("SHHQ600004", dates[size_t(i)], 5, 6, 4, 5.5f));
  StoreBars(bars);
  ASSERT_TRUE(g.SetStockByCode("SHHQ600004"));
  g.PrepareData(0, 0);
  g.SetRange(0, 9, -1);
  PaintChart(g, kChart);
  for (const auto& item : g.GetMineItems()) EXPECT_EQ(item.id, -1);
  EXPECT_EQ(g.MineHitTest(Centre(before).x, Centre(before).y), 0);
}

}  // namespace
