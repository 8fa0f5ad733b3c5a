// The financial page of the K-line corner on a chart link made here: the
// reports it reads from the stock object, which one it shows after a stock
// change and as the chart's cursor moves, its scroll bar, the colours of
// that bar, and what it paints.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

#include "database.h"
#include "f10_view_fixture.h"
#include "fin_cor_page_wnd.h"
#include "fund_parts.h"
#include "kline_records.h"
#include "list_fixture.h"
#include "packet_builder.h"
#include "profile.h"
#include "series_objects.h"
#include "stock.h"
#include "stock_container.h"
#include "ui_qt.h"

using listtest::Pump;

namespace {

KeyFinanceRecord Report(uint32_t stkId, uint32_t date, uint32_t order, int32_t eps) {
  KeyFinanceRecord r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.m_header.m_dwStockId = stkId;
  r.m_header.m_dwDate = date;
  r.m_header.m_wPriceWord = 4;
  r.m_dwOrderDate = order;
  r.m_nValues1[0] = 2935208040;
  r.m_nValues2[0] = eps;
  r.m_nValues2[1] = 213300;
  return r;
}

class FinCorPage : public listtest::ListWindowTest {
 protected:
  static constexpr uint32_t kStock = 1000;  // SHHQ600000 of the small market

  void SetUp() override {
    ListWindowTest::SetUp();
    FeedMarket(SmallMarket(4, 2));
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/f10.db").c_str(), error, sizeof error)) << error;
    CStockInfo info;
    ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode("SHHQ600000", &info));
    ASSERT_EQ(info.GetStkID(), kStock);
    holder.stock.SetStockInfo(&info);
    for (int i = 0; i < 30; ++i) {
      kdata_t bar{};
      SetStockKey(bar.m_szCode, "SHHQ600000");
      bar.m_date = uint32_t(20240501 + i);
      bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = 10.0f + float(i) * 0.1f;
      bars.Add(bar);
    }
    kdata = new CKDataObject(&bars, nullptr);
    link.kdata = kdata;
    link.view = &view;
  }
  void TearDown() override {
    if (page) {
      if (::IsWindow(page->m_hWnd)) page->DestroyWindow();
      delete page;
    }
    kdata->Release();
    AfxReleaseDB();
    ListWindowTest::TearDown();
  }
  // Stores the reports as a reply of the service would, and opens the page.
  void Store(const std::vector<KeyFinanceRecord>& reports) {
    std::vector<uint8_t> packet = RecordPacket(DATAKIND_KEYFINANCE, reports, "SHHQ600000");
    ASSERT_GT(AfxGetDB()->StoreRcvDataPacket(AsPacket(packet)), 0);
  }
  void Open(int width = 300, int height = 200) {
    page = new CFinCorPageWnd(&holder, &link);
    ASSERT_TRUE(page->CreateChild(RECT{0, 0, width, height}, frame, 0x4711, TRUE));
    page->OnStockChanged(FALSE);
    Pump();
  }
  QImage Picture() {
    page->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    return wp::ui::GrabWindow(page->m_hWnd);
  }
  // Text of the colour on the page's background.
  static bool Ink(const QImage& image, const RECT& r, COLORREF c) {
    return f10test::HasInk(image, r, c, AfxGetProfile().GetColor(15));
  }

  fundtest::Holder holder;
  CKData bars;
  CKDataObject* kdata = nullptr;
  ChartViewState view;
  DrawContext link;
  CFinCorPageWnd* page = nullptr;
};

TEST_F(FinCorPage, RightAfterAStockChangeTheLatestQuarterlyReportShows) {
  // Stored by report date; the annual report came out after the next first
  // quarter's, and a report of another date came out last of all.
  Store({Report(kStock, 20230930, 20231027, 3000), Report(kStock, 20231231, 20240426, 4100),
         Report(kStock, 20240331, 20240419, 1200), Report(kStock, 20240415, 20240510, 9900)});
  Open();
  ASSERT_EQ(kdata->GetDate(-1), 0u) << "the chart has no date for index -1";
  EXPECT_EQ(page->CursorIndex(), -1);
  EXPECT_EQ(page->SelectedReport().m_header.m_dwDate, 20231231u) << "the last published quarter end";
  std::vector<KeyFinanceRecord> loaded;
  page->LoadReports(loaded);
  ASSERT_EQ(loaded.size(), 3u) << "the report of 0415 is never shown";
  EXPECT_EQ(loaded[0].m_header.m_dwDate, 20230930u);

  CString label, value;
  COLORREF lc = 0, vc = 0;
  page->FormatItem(5, label, value, lc, vc);
  EXPECT_EQ(std::string(label.GetString()), "每股收益(元)");
  EXPECT_EQ(std::string(value.GetString()), "0.41");
  EXPECT_EQ(vc, AfxGetProfile().GetColor(17));
  // The ratios take the close of the last bar (12.90): 12.90 / 0.41.
  page->FormatItem(17, label, value, lc, vc);
  EXPECT_EQ(std::string(value.GetString()), "31");
  page->FormatItem(18, label, value, lc, vc);
  EXPECT_EQ(std::string(value.GetString()), "1");
}

TEST_F(FinCorPage, TheChartsCursorPicksTheBarOfThePrice) {
  Store({Report(kStock, 20240331, 20240419, 2500)});  // 0.25 a quarter: 1.00 a year
  Open();
  CString label, value;
  COLORREF lc = 0, vc = 0;
  link.view->locked = 10;  // close 11.00
  page->OnChartCursorChanged();
  EXPECT_EQ(page->CursorIndex(), 10);
  page->FormatItem(17, label, value, lc, vc);
  EXPECT_EQ(std::string(value.GetString()), "11");
  link.view->locked = -1;  // the last bar, 12.90
  page->OnChartCursorChanged();
  EXPECT_EQ(page->CursorIndex(), 29);
  page->FormatItem(17, label, value, lc, vc);
  EXPECT_EQ(std::string(value.GetString()), "13");
  page->FormatItem(18, label, value, lc, vc);
  EXPECT_EQ(std::string(value.GetString()), "1") << "12.90 / 21.33";
  EXPECT_EQ(page->SelectedReport().m_header.m_dwDate, 20240331u) << "the cursor keeps the latest report";
  // Without K-line data the price is 0.
  link.kdata = nullptr;
  page->OnStockChanged(TRUE);
  page->FormatItem(17, label, value, lc, vc);
  EXPECT_EQ(std::string(value.GetString()), "0");
}

TEST_F(FinCorPage, TheScrollBarPagesTheVisibleRowsOfTwentyOne) {
  Store({Report(kStock, 20240331, 20240419, 10000)});
  Open(300, 120);  // room for a few rows only
  CSkinScrollBar& bar = page->ScrollBar();
  ASSERT_TRUE(::IsWindow(bar.m_hWnd));
  EXPECT_EQ(bar.GetDlgCtrlID(), 999);
  EXPECT_TRUE(bar.IsWindowVisible());
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  bar.GetScrollInfo(&si, SIF_ALL);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 20);
  ASSERT_GT(page->RowHeight(), 8);
  const RECT items = page->ItemRect();
  EXPECT_EQ(items.left, 10);
  EXPECT_EQ(items.top, 30);
  EXPECT_EQ(items.right, 300 - 16);
  EXPECT_EQ(int(si.nPage), (items.bottom - items.top) / page->RowHeight());
  EXPECT_EQ(si.nPos, 0);

  // Position p shows items p + 1 on. Of the labels only item 1's is in
  // colour 17 and only item 16's in colour 18.
  CStProfile& profile = AfxGetProfile();
  const RECT firstLabel{items.left, items.top, items.right - (items.right - items.left) / 3,
                        items.top + page->RowHeight()};
  QImage before;
  ASSERT_LE(int(si.nPage), 21 - 15) << "position 15 can be reached";
  for (int p : {0, 3, 12, 15}) {
    page->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), LPARAM(bar.m_hWnd));
    for (int i = 0; i < p; ++i) page->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(bar.m_hWnd));
    ASSERT_EQ(bar.GetScrollPos(), p);
    const QImage picture = Picture();
    EXPECT_EQ(Ink(picture, firstLabel, profile.GetColor(17)), p == 0) << p;
    EXPECT_EQ(Ink(picture, firstLabel, profile.GetColor(18)), p == 15) << p;
    if (p) {
      EXPECT_NE(picture, before) << p;
    }
    before = picture;
  }

  // A page too small for items hides the bar.
  page->MoveWindow(0, 0, 20, 25);
  Pump();
  EXPECT_FALSE(bar.IsWindowVisible());
  int lo = 1, hi = 1;
  bar.GetScrollRange(&lo, &hi);
  EXPECT_EQ(hi, 0);
}

TEST_F(FinCorPage, TheTitleRowAndTheValuesInTheirColours) {
  Store({Report(kStock, 20240930, 20241030, 25000)});
  Open(360, 400);
  const QImage picture = Picture();
  CStProfile& profile = AfxGetProfile();
  EXPECT_EQ(picture.pixel(2, 2), QColor(GetRValue(profile.GetColor(15)), GetGValue(profile.GetColor(15)),
                                        GetBValue(profile.GetColor(15)))
                                     .rgb());
  EXPECT_TRUE(Ink(picture, page->TitleRect(), profile.GetColor(25))) << "the title in colour 25";
  // Row of item 5, earnings 2.50: its value in colour 17, in the right third.
  const RECT items = page->ItemRect();
  const int h = page->RowHeight();
  const RECT value{items.right - (items.right - items.left) / 3, items.top + 4 * h, items.right, items.top + 5 * h};
  EXPECT_TRUE(Ink(picture, value, profile.GetColor(17)));
  const RECT label{items.left, items.top + 4 * h, items.right - (items.right - items.left) / 3, items.top + 5 * h};
  EXPECT_TRUE(Ink(picture, label, profile.GetColor(1))) << "labels in colour 1";
  EXPECT_EQ(FinReportTitle(page->SelectedReport()), "最新报表：2024年秋报");
}

TEST_F(FinCorPage, WithoutReportsOnlyTheBackgroundShows) {
  Open();
  EXPECT_EQ(page->SelectedReport().m_header.m_dwDate, 0u);
  const QImage picture = Picture();
  const COLORREF bg = AfxGetProfile().GetColor(15);
  const QRgb want = QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)).rgb();
  const RECT items = page->ItemRect();
  bool other = false;
  for (int y = 0; y < picture.height() && !other; ++y)
    for (int x = 0; x < items.right && !other; ++x) other = picture.pixel(x, y) != want;
  EXPECT_FALSE(other);
}

TEST_F(FinCorPage, ItsScrollBarTakesThePagesColours) {
  Open();
  CStProfile& profile = AfxGetProfile();
  EXPECT_EQ(page->GetPartColor(1), profile.GetColor(15));
  EXPECT_EQ(page->GetPartColor(2), profile.GetColor(16));
  for (int part : {3, 4, 7}) EXPECT_EQ(page->GetPartColor(part), COLORREF(0x56)) << part;
  EXPECT_EQ(page->GetPartColor(5), COLORREF(0xC2));
  EXPECT_EQ(page->GetPartColor(6), COLORREF(0xFFFF));
  EXPECT_TRUE(page->GetPartFlag(8));
  EXPECT_STREQ(page->GetClassName(), "CFinCorPageWnd");
}

}  // namespace
