// The quote list in its frame: creation and layout, the lists of the
// market, deferred loads, header sorts, pushed reports and server sorts,
// the subscriptions of the visible rows, navigation, the pop-up menu and
// the tabs, the saved state and the indicator sort with its dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

#include "byte_io.h"
#include "clock.h"
#include "cut_text_check.h"
#include "database.h"
#include "domain.h"
#include "fake_collector.h"
#include "exit_dialogs.h"
#include "fake_net_request.h"
#include "list_state.h"
#include "list_fixture.h"
#include "market.h"
#include "market_calendar.h"
#include "message_box_log.h"
#include "messages.h"
#include "names.h"
#include "packet_builder.h"
#include "profile.h"
#include "quotenet_api.h"
#include "receiver_stub.h"
#include "sort_fields.h"
#include "stock_container.h"
#include "stock_double.h"
#include "terminal_globals.h"
#include "text_codec.h"
#include "ui_qt.h"
#include "view_messages.h"

using namespace listtest;

namespace {

std::string Text(CSListView* view, int row, int col) {
  CSListView::CellInfo info;
  return view->GetCellInfo(row, col, &info) ? info.text.str() : std::string("(none)");
}

double ValueAt(int index, DWORD variant) {
  List().Lock();
  double v = 0;
  const BOOL has = List().ElementAt(index).GetVariantValue(variant, &v);
  List().UnLock();
  return has ? v : NAN;
}

std::vector<double> Values(DWORD variant) {
  std::vector<double> out;
  for (int i = 0; i < List().GetSize(); ++i) out.push_back(ValueAt(i, variant));
  return out;
}

std::string CodeAt(int index) {
  List().Lock();
  std::string code = List().ElementAt(index).GetStockMarketCode();
  List().UnLock();
  return code;
}

POINT CellCentre(CGridView& grid, int row, int col) {
  const RECT r = grid.GetCellClientRect(row, col);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void PostMouse(CWnd& w, UINT message, POINT p, WPARAM keys = 0) {
  ::PostMessage(w.m_hWnd, message, keys, MAKELPARAM(p.x, p.y));
}

void ClickHeader(CSListView* view, int col) {
  const POINT p = CellCentre(view->Grid(), 0, col);
  PostMouse(view->Grid(), WM_LBUTTONDOWN, p, MK_LBUTTON);
  PostMouse(view->Grid(), WM_LBUTTONUP, p);
  Pump();
}

void Send(CSListView* view, UINT kind, const std::vector<uint8_t>& packet) {
  view->SendMessage(RegisterWindowMessage(kStkReceiverDataMessage), kind,
                    LPARAM(reinterpret_cast<const RcvDataPacket*>(packet.data())));
}

std::vector<uint8_t> Reports(const std::vector<report_t>& reports) {
  return RecordPacket<report_t>(DATAKIND_REPORT, reports);
}

report_t Quote(const std::string& marketCode, float price, float previousClose) {
  report_t r = Report(marketCode.c_str(), 36000, price);
  r.m_fOpen = previousClose;
  r.m_fHigh = std::max(price, previousClose);
  r.m_fLow = std::min(price, previousClose);
  return r;
}

struct SortItem {
  uint16_t field;
  uint32_t stkId;
  uint8_t scale;
  int64_t mantissa;
};
std::vector<uint8_t> SortPacket(const std::vector<SortItem>& items) {
  std::vector<uint8_t> records(items.size() * kSortPushItemSize, 0);
  for (size_t i = 0; i < items.size(); ++i) {
    uint8_t* r = records.data() + i * kSortPushItemSize;
    quill::StoreU16LE(r, items[i].field);
    std::memcpy(r + 2, "SHHQ", 4);
    quill::StoreU32LE(r + 6, items[i].stkId);
    r[10] = items[i].scale;
    quill::StoreU64LE(r + 11, uint64_t(items[i].mantissa));
  }
  std::vector<uint8_t> packet(kPacketHeaderSize + records.size(), 0);
  auto* p = reinterpret_cast<RcvDataPacket*>(packet.data());
  std::memcpy(p->m_magic, "RVPK", 4);
  p->m_nKind = DATAKIND_SERVERSORT;
  p->m_nCount = uint32_t(items.size());
  std::memcpy(packet.data() + kPacketHeaderSize, records.data(), records.size());
  p->m_pRecords = items.empty() ? nullptr : packet.data() + kPacketHeaderSize;
  return packet;
}

class SListView : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    SetNetRequest(&net);
  }
  // The market with a quote for every Shanghai and Shenzhen stock: the
  // change of stock i grows with i in Shanghai and falls in Shenzhen.
  void FeedQuotedMarket(int shanghai = 40, int shenzhen = 30) {
    const std::vector<Security> market = SmallMarket(shanghai, shenzhen);
    FeedMarket(market);
    std::vector<report_t> quotes;
    for (const Security& s : market) {
      const float last = float(s.previousCloseMills) / 1000.0f;
      const float step = s.stkId < 2000 ? 0.001f * float(s.stkId - 1000) : -0.002f * float(s.stkId - 2000);
      quotes.push_back(Quote(std::string(s.market) + s.code, last * (1.0f + step), last));
    }
    for (const report_t& q : quotes) host->Receiver().UpdateByReport(&q);
  }
  CSListView* OpenLoaded(int listType, const char* name = "") {
    CSListView* view = OpenList();
    if (view) view->ShowList(listType, name, -1, TRUE);
    return view;
  }

  FakeNetRequest net;
};

TEST_F(SListView, ItsChildrenStandWhereTheyBelongAndItRegistersForData) {
  FeedQuotedMarket();
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDlgItem(CSListView::kTabStripId), &view->Tabs());
  EXPECT_EQ(view->GetDlgItem(CSListView::kGridId), &view->Grid());
  EXPECT_EQ(view->GetDlgItem(CSListView::kVertBarId), &view->VerticalBar());
  EXPECT_EQ(view->Tabs().GetDlgItem(CSListView::kHorzBarId), &view->HorizontalBar());
  EXPECT_EQ(view->Grid().GetClassNameString(), CString("CGridView"));
  EXPECT_EQ(view->Grid().GetGridStyle(), (GVS_DEFAULT & ~DWORD(0x18003)) | 0xCA0020);
  EXPECT_EQ(view->Grid().GetUserData(), LONG_PTR(view));

  // Eleven tabs, the Shanghai A shares' selected.
  const char* texts[] = {"分类股▲", "A股", "沪A", "沪B", "深A", "深B", "债券", "基金", "自选", "分组^", "板块股▲"};
  ASSERT_EQ(view->Tabs().GetTabCount(), 11);
  EXPECT_EQ(view->Tabs().GetCurSel(), 2);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(view->Tabs().FindTab(texts[i]), i);

  // Tab strip along the bottom, the bar at the right, the grid in the rest.
  CRect client, strip, bar, grid;
  view->GetClientRect(&client);
  auto inView = [&](CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    view->ScreenToClient(&r);
    return r;
  };
  strip = inView(view->Tabs());
  bar = inView(view->VerticalBar());
  grid = inView(view->Grid());
  EXPECT_EQ(strip, CRect(0, client.bottom - 19, client.right, client.bottom));
  EXPECT_EQ(bar, CRect(client.right - GetSystemMetrics(SM_CXVSCROLL), 0, client.right, client.bottom - 20));
  EXPECT_EQ(grid, CRect(0, 0, bar.left, client.bottom - 20));

  // Nothing loaded yet, and no sort column after the first update.
  EXPECT_EQ(view->GetRequestedListType(), -1);
  EXPECT_EQ(view->GetSortColumn(), -1);
  EXPECT_EQ(view->Grid().GetColumnCount(), AfxGetProfile().GetSListColumnsShow().GetSize() + 1);
  EXPECT_EQ(view->Grid().GetFixedColumnCount(), 3);
  EXPECT_EQ(view->Grid().GetFixedRowCount(), 1);
  EXPECT_EQ(net.receivers, std::vector<HWND>{view->m_hWnd});

  const HWND hwnd = view->m_hWnd;
  FrameOf(view)->DestroyWindow();
  Pump();
  EXPECT_EQ(net.unregistered, std::vector<HWND>{hwnd});
}

TEST_F(SListView, TheFramesQuestionsAndTheSkinnedBarsColours) {
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);
  char title[64] = {};
  const LRESULT n = view->SendMessage(WM_VIEW_GETTITLE, sizeof title, LPARAM(title));
  EXPECT_STREQ(title, "股票列表");
  EXPECT_EQ(n, LRESULT(std::strlen("股票列表")));
  char small[5] = {};
  view->SendMessage(WM_VIEW_GETTITLE, sizeof small, LPARAM(small));
  EXPECT_STREQ(small, "股") << "cut on a character";
  int command = 0;
  view->SendMessage(WM_VIEW_GETCOMMANDID, 0, LPARAM(&command));
  EXPECT_EQ(command, 32783);

  CStProfile& p = AfxGetProfile();
  const std::pair<int, COLORREF> parts[] = {{1, p.GetColor(15)}, {2, p.GetColor(16)},       {3, RGB(86, 0, 0)},
                                            {4, RGB(86, 0, 0)},  {5, RGB(194, 0, 0)},       {6, RGB(255, 255, 0)},
                                            {7, RGB(86, 0, 0)},  {9, p.GetColor(15)}};
  for (auto [part, colour] : parts) EXPECT_EQ(view->GetPartColor(part), colour) << part;
  EXPECT_TRUE(view->GetPartFlag(8));
  EXPECT_FALSE(view->GetPartFlag(3));

  // A new colour scheme resets the grid, so no column is sorted any more.
  view->SortByColumn(4);
  ASSERT_NE(view->GetSortColumn(), -1);
  view->SendMessage(WM_VIEW_COLORSCHANGED);
  EXPECT_EQ(view->GetSortColumn(), -1);

  // A larger list font widens the columns to their titles.
  const int before = view->Grid().GetColWidth(ColumnOf(3));
  LOGFONT font{};
  AfxGetProfile().GetFontSListView(&font);
  font.lfHeight = font.lfHeight < 0 ? font.lfHeight * 2 : -28;
  view->SetListFont(&font);
  EXPECT_GT(view->Grid().GetColWidth(ColumnOf(3)), before);
}

TEST_F(SListView, EveryListTypeOfTheMarketFillsTheGrid) {
  FeedQuotedMarket();
  AfxGetGroupContainer().AddDomainStock(wp::ToCodePage("自选股").c_str(), "SHHQ600003", TRUE);
  AfxGetPlateStockContainer().AddDomainStock(wp::ToCodePage("我的分组").c_str(), "SZHQ000002", TRUE);
  AfxGetPlateStockContainer().AddDomainStock(wp::ToCodePage("我的分组").c_str(), "SHHQ600010", FALSE);
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);
  struct Case {
    int type;
    const char* name;
    int rows;
    const char* firstCode;  // of the first row, "" when the list has none
  };
  const Case cases[] = {
      {1, "", 2, ""},           {6, "", 70, ""},          {9, "", 40, "600000"},    {10, "", 1, "900901"},
      {11, "", 30, "000001"},   {12, "", 0, ""},          {4, "", 2, ""},           {4, "银行", 3, "600000"},
      {3, "自选股", 1, "600003"}, {38, "我的分组", 2, ""},
  };
  const int code = ColumnOf(1);
  for (const Case& c : cases) {
    shell.tradeDomain = -2;
    view->ShowList(c.type, c.name, -1, TRUE);
    EXPECT_EQ(view->GetLoadedListType(), c.type) << c.type;
    EXPECT_EQ(List().GetSize(), c.rows) << c.type << " " << c.name;
    EXPECT_EQ(view->Grid().GetRowCount(), c.rows + 1) << c.type;
    if (*c.firstCode) {
      EXPECT_EQ(Text(view, 1, code), c.firstCode) << c.type;
    }
    EXPECT_EQ(Text(view, c.rows + 1, code), "(none)") << "no row past the list";
    EXPECT_EQ(shell.tradeDomain, c.type == 4 ? -2 : -1) << c.type;
  }
  // The summary of the boards has their names as rows; stocks show theirs.
  view->ShowList(4, "", -1, TRUE);
  EXPECT_EQ(Text(view, 1, ColumnOf(2)), "银行");
  view->ShowList(9, "", -1, TRUE);
  EXPECT_EQ(Text(view, 1, ColumnOf(2)), "沪股0");
  EXPECT_EQ(Text(view, 2, 0), "2");
  EXPECT_EQ(Text(view, 0, 0), "序号");
}

TEST_F(SListView, ADeferredListLoadsOnce100MsAfterTheLastRequest) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(6);
  ASSERT_NE(view, nullptr);
  wp::ScopedVirtualClock clock;
  view->ShowList(9, "", -1, FALSE);
  EXPECT_EQ(view->Grid().GetRowCount(), 2) << "the grid shrinks while the list is due";
  EXPECT_EQ(view->Tabs().GetCurSel(), 2);
  clock->Advance(60);
  view->ShowList(11, "", -1, FALSE);
  EXPECT_EQ(view->Tabs().GetCurSel(), 4);
  EXPECT_EQ(view->GetLoadedListType(), 6);
  clock->Advance(60);
  Pump();
  EXPECT_EQ(view->GetLoadedListType(), 6) << "the second request started the 100 ms again";
  clock->Advance(50);
  Pump();
  EXPECT_EQ(view->GetLoadedListType(), 11);
  EXPECT_EQ(List().GetSize(), 30);
  EXPECT_EQ(view->Grid().GetRowCount(), 31);

  // The same request again does nothing at all.
  List().RemoveAll();
  view->ShowList(11, "", -1, FALSE);
  clock->Advance(300);
  Pump();
  EXPECT_EQ(List().GetSize(), 0);
  EXPECT_EQ(view->Grid().GetRowCount(), 31);
}

TEST_F(SListView, HeaderClicksSortDownThenUpAndAnotherColumnStartsDown) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  const int change = ColumnOf(3), price = ColumnOf(4);
  ClickHeader(view, change);
  EXPECT_EQ(view->GetSortColumn(), change);
  EXPECT_EQ(view->GetSortOrder(), 0);
  EXPECT_EQ(view->GetServerSortField(), 127);
  EXPECT_EQ(Text(view, 0, change), "涨幅%↓");
  std::vector<double> v = Values(3);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), std::greater<double>()));
  EXPECT_EQ(CodeAt(0), "SHHQ600039");

  ClickHeader(view, change);
  EXPECT_EQ(view->GetSortOrder(), 1);
  EXPECT_EQ(Text(view, 0, change), "涨幅%↑");
  v = Values(3);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));

  ClickHeader(view, price);
  EXPECT_EQ(view->GetSortColumn(), price);
  EXPECT_EQ(view->GetSortOrder(), 0);
  EXPECT_EQ(Text(view, 0, change), "涨幅%");
  EXPECT_EQ(Text(view, 0, price), "现价↓");

  view->ResetGrid();
  EXPECT_EQ(view->GetSortColumn(), -1);
  EXPECT_EQ(Text(view, 0, price), "现价");
}

TEST_F(SListView, SortByColumnChoosesTheColumnAndTheNextListIsSortedByIt) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(11);
  ASSERT_NE(view, nullptr);
  const std::string before = CodeAt(0);
  EXPECT_EQ(view->SortByColumn(3), 127);
  EXPECT_EQ(view->GetSortColumn(), ColumnOf(3));
  EXPECT_EQ(view->GetSortOrder(), 0);
  EXPECT_EQ(CodeAt(0), before) << "no sort of its own";
  view->ShowList(9, "", -1, TRUE);
  std::vector<double> v = Values(3);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), std::greater<double>()));
  EXPECT_EQ(view->SortByColumn(17), 0) << "not a column";
  EXPECT_EQ(view->GetSortColumn(), -1);
}

// The quote of a share of the loopback market at the close, as the list
// holds it: the day's figures, the book, the largest trade of the day as
// the last one, the shares and the volume of the last five days.
CStockInfo CloseOf(const quill::market::CMarket& market, const quill::market::Security& s) {
  namespace mk = quill::market;
  const mk::Snapshot n = market.Now(s, mk::kSessionSeconds);
  CStockInfo info;
  info.SetMarketStkCode(s.MarketCodeText().c_str());
  info.SetStockName(wp::ToCodePage(s.name).c_str());
  auto price = [](int32_t mills) { return float(mills) / 1000.0f; };
  info.m_fLast = price(market.ReferencePrice(s));
  info.m_fOpen = price(n.open);
  info.m_fHigh = price(n.high);
  info.m_fLow = price(n.low);
  info.m_fClose = price(n.last);
  info.m_fVolume = float(n.volume);
  info.m_fAmount = float(n.amount);
  info.m_fOuterVolume = float(n.buyVolume);
  info.m_fInnerVolume = float(n.volume - n.buyVolume);
  const mk::Book book = mk::BookOf(s, n);
  for (int k = 0; k < CStockInfo::kLevels; ++k) {
    info.m_fBuyPrice[k] = price(book.bids[size_t(k)].price);
    info.m_fBuyVolume[k] = float(book.bids[size_t(k)].volume);
    info.m_fSellPrice[k] = price(book.asks[size_t(k)].price);
    info.m_fSellVolume[k] = float(book.asks[size_t(k)].volume);
  }
  if (const mk::DayPath* path = market.Path(s, market.OpenDate()))
    for (const mk::Tick& t : path->ticks) info.m_fLastVolume = std::max(info.m_fLastVolume, float(t.volume));
  info.m_fShareTotal = float(s.totalShares);
  info.m_fShareTradable = float(s.tradableShares);
  double days = 0, volume = 0;
  for (const mk::DailyBar& b : market.LastDays(s, market.PreviousDate(), 5)) ++days, volume += double(b.volume);
  if (days > 0) info.m_fVolumeAverage = float(volume / days);
  return info;
}

// The numbers of every column, at their widest in the loopback market
// (every share at the close), measured in the font the list draws numbers
// with, fit the column that its header sizes. The one exception is 总手 of
// ten million hands and more ("1000.00万" on), eight characters in the
// width of "总手↑", which no legible face holds: the few shares that trade
// that much end in "…" (the next test).
TEST_F(SListView, TheWidestNumberOfEveryColumnFitsTheColumn) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  const quill::market::CMarket market({1, 3000, 20240520});
  CSPDWordArray& columns = AfxGetProfile().GetSListColumnsShow();
  ASSERT_GT(columns.GetSize(), 15);
  std::vector<int> widest(size_t(columns.GetSize()), 0);
  std::vector<std::string> widestText(widest.size());
  CClientDC dc(&view->Grid());
  CFont* old = dc.SelectObject(&view->NumericFont());
  int shares = 0, heavy = 0;
  for (const quill::market::Security* s : market.Listed()) {
    if (s->kind != quill::market::SecurityKind::kAShare && s->kind != quill::market::SecurityKind::kBShare) continue;
    const CStockInfo info = CloseOf(market, *s);
    ++shares;
    const bool hugeVolume = info.m_fVolume >= 1e9f;
    heavy += hugeVolume;
    for (int c = 0; c < columns.GetSize(); ++c) {
      if (columns[c] == 1 || columns[c] == 2) continue;  // code and name: the list font's
      if (columns[c] == 8 && hugeVolume) continue;
      const CSPString text = AfxGetVariantDispString(columns[c], info, nullptr, TRUE);
      const int w = dc.GetTextExtent(CString(text.c_str())).cx;
      if (w > widest[size_t(c)]) widest[size_t(c)] = w, widestText[size_t(c)] = text.c_str();
    }
  }
  dc.SelectObject(old);
  ASSERT_GT(shares, 2500);
  EXPECT_LT(heavy, shares / 20) << "shares of ten million hands";
  for (int c = 0; c < columns.GetSize(); ++c) {
    if (columns[c] == 1 || columns[c] == 2) continue;
    // The cell's text stands 5 pixels inside either edge.
    EXPECT_LE(widest[size_t(c)], view->Grid().GetColWidth(c + 1) - 10)
        << AfxGetVariantName(columns[c], TRUE).c_str() << ": \"" << widestText[size_t(c)] << "\"";
  }
}

// Where a text is still wider than its column (a name longer than the
// column's, a price beyond any the market has), the cell shows its start
// and ends in "…", never its end with the start cut away.
TEST_F(SListView, ATextWiderThanItsColumnKeepsItsStartAndEndsInAnEllipsis) {
  std::vector<Security> market = SmallMarket(3, 1);
  market[0].name = "*ST西南铝业股份";
  FeedMarket(market);
  report_t wide = Quote("SHHQ600000", 123456.78f, 120000.0f);
  host->Receiver().UpdateByReport(&wide);
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  const int row = List().IndexOfMarketStkCode("SHHQ600000") + 1;
  ASSERT_GT(row, 0);
  Pump();
  const QImage shot = wp::ui::GrabWindow(view->Grid().m_hWnd);
  List().Lock();
  const CStockInfo stock = List().ElementAt(row - 1);
  List().UnLock();
  CFont listFont;
  LOGFONT lf{};
  ASSERT_TRUE(view->GetListFont(&lf));
  listFont.CreateFontIndirect(&lf);
  struct Case {
    DWORD variant;
    const char* text;
    int lead;
  };
  for (const Case& k : {Case{4, "123456.78", 2}, Case{2, "*ST西南铝业股份", 3}}) {
    SCOPED_TRACE(k.text);
    RECT cell = view->Grid().GetCellClientRect(row, ColumnOf(k.variant));
    cell.left += 5;
    cell.right -= 5;
    CFont& font = k.variant == 2 ? listFont : view->NumericFont();
    const uitest::CutText seen = uitest::LookAtCutText(shot, cell, AfxGetProfile().GetColor(15), k.text, k.lead, font,
                                                       AfxGetVariantColor(k.variant, stock));
    ASSERT_GT(seen.compared, 0);
    EXPECT_EQ(seen.differing, 0) << "of " << seen.compared << " pixels of the text's start";
    EXPECT_LE(seen.lastInk, 3) << "the text ends in a character, not in \"…\"";
  }
}

TEST_F(SListView, PushedReportsRepaintTheirRowsAndTheListResortsEveryThreeSeconds) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  ClickHeader(view, ColumnOf(4));  // by price, highest first
  Pump();
  CGridView& grid = view->Grid();
  const int page = grid.GetPageRows();
  ASSERT_GT(page, 5);
  ASSERT_LT(page, 39);
  const std::string third = CodeAt(2), last = CodeAt(39);
  const int price = ColumnOf(4);

  wp::ScopedVirtualClock clock;
  // A new price on the page: only its row is painted again.
  Send(view, DATAKIND_REPORT, Reports({Quote(third, 99.5f, 10.2f)}));
  EXPECT_EQ(Text(view, 3, price), "99.50");
  EXPECT_TRUE(view->IsRowUpdated());
  CRect update;
  EXPECT_TRUE(grid.GetUpdateRect(&update));
  const RECT row = grid.GetRowsRect(3, 1);
  EXPECT_EQ(update.top, row.top);
  EXPECT_EQ(update.bottom, row.bottom);
  Pump();
  // Off the page: nothing to paint, though the row changed.
  Send(view, DATAKIND_REPORT, Reports({Quote(last, 150.0f, 13.9f)}));
  EXPECT_FALSE(grid.GetUpdateRect(&update));
  EXPECT_EQ(CodeAt(39), last) << "no sort on arrival";

  // Packets that are not what they say are dropped.
  std::vector<uint8_t> odd = Reports({Quote(last, 1.0f, 13.9f)});
  reinterpret_cast<RcvDataPacket*>(odd.data())->m_nKind = DATAKIND_MINUTE;
  Send(view, DATAKIND_REPORT, odd);
  Send(view, DATAKIND_REPORT, Reports({}));
  EXPECT_NE(Text(view, 40, price), "1.00");

  clock->Advance(3000);
  Pump();
  EXPECT_EQ(CodeAt(0), last);
  EXPECT_EQ(CodeAt(1), third);
  EXPECT_FALSE(view->IsRowUpdated());

  // Sorted by code or name, pushes change no order: the flag only goes.
  ClickHeader(view, ColumnOf(1));
  const std::string top = CodeAt(0);
  List().Sort(4, 0);  // behind the list's back
  Send(view, DATAKIND_REPORT, Reports({Quote(third, 1.5f, 10.2f)}));
  ASSERT_TRUE(view->IsRowUpdated());
  clock->Advance(3000);
  Pump();
  EXPECT_FALSE(view->IsRowUpdated());
  EXPECT_EQ(CodeAt(0), last) << "not sorted again";
  EXPECT_NE(top, last);
}

// A pushed report repaints, with the next frame, only the cells of its row
// whose text or colour it changed: the grid is painted over in a colour of
// its own, and only those cells lose it.
TEST_F(SListView, APushRepaintsOnlyTheCellsItChanged) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  CGridView& grid = view->Grid();
  wp::ui::GrabWindow(grid.m_hWnd);
  const int row = grid.GetTopRow() + 2;
  const std::string code = CodeAt(row - 1);
  auto shown = [&] {
    std::vector<std::pair<std::string, COLORREF>> cells;
    for (int c = 0; c < grid.GetColumnCount(); ++c) {
      CSListView::CellInfo info;
      view->GetCellInfo(row, c, &info);
      cells.emplace_back(info.text.str(), info.colour);
    }
    return cells;
  };
  List().Lock();
  const CStockInfo before = List().ElementAt(row - 1);
  List().UnLock();
  const auto was = shown();
  // Painted over, as if the screen held something else, and not invalid.
  const QColor mark(255, 0, 255);
  {
    CClientDC dc(&grid);
    RECT client{};
    grid.GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 0, 255));
  }
  Pump();
  CRect update;
  ASSERT_FALSE(grid.GetUpdateRect(&update));

  // More volume and turnover at the same price: the price and the change
  // stay, the volume and the amount move.
  report_t r = Quote(code, before.m_fClose, before.m_fLast);
  r.m_fOpen = before.m_fOpen;
  r.m_fHigh = before.m_fHigh;
  r.m_fLow = before.m_fLow;
  r.m_fVolume = before.m_fVolume + 5000;
  r.m_fAmount = before.m_fAmount + 5000 * before.m_fClose;
  Send(view, DATAKIND_REPORT, Reports({r}));
  const auto now = shown();
  ASSERT_TRUE(grid.GetUpdateRect(&update));
  const QImage image = wp::ui::GrabWindow(grid.m_hWnd);
  int repainted = 0, kept = 0;
  for (int c = 0; c < grid.GetColumnCount(); ++c) {
    const RECT cell = grid.GetCellClientRect(row, c);
    if (cell.right <= cell.left || cell.right > image.width()) continue;
    const bool changed = now[size_t(c)] != was[size_t(c)];
    const QColor corner = image.pixelColor(cell.left + 1, cell.top + 1);
    EXPECT_EQ(corner != mark, changed) << "column " << c << ": " << was[size_t(c)].first << " -> "
                                       << now[size_t(c)].first;
    (changed ? repainted : kept) += 1;
  }
  EXPECT_NE(now[size_t(ColumnOf(8))], was[size_t(ColumnOf(8))]) << "the volume moved";
  EXPECT_GE(repainted, 2) << "the volume and the amount";
  EXPECT_GE(kept, 5) << "the code, the name, the price and its change";
  // The other rows keep what they showed.
  const RECT other = grid.GetCellClientRect(row + 1, 1);
  EXPECT_EQ(image.pixelColor(other.left + 1, other.top + 1), mark);
}

// After a burst of pushes (several rows, the same row twice, unchanged
// quotes, a row off the page, the current row, a scrolled page) the list
// shows what a repaint of the whole grid shows.
TEST_F(SListView, AfterABurstOfPushesTheListShowsWhatAWholeRepaintShows) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  CGridView& grid = view->Grid();
  auto whole = [&] {
    grid.Invalidate(FALSE);
    grid.UpdateWindow();
    return wp::ui::GrabWindow(grid.m_hWnd);
  };
  auto quoteOf = [&](int index, float factor, float volume) {
    List().Lock();
    const CStockInfo s = List().ElementAt(index);
    List().UnLock();
    report_t r = Quote(s.GetStockMarketCode(), s.m_fClose * factor, s.m_fLast);
    r.m_fVolume = s.m_fVolume + volume;
    r.m_fAmount = s.m_fAmount + volume * s.m_fClose;
    return r;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) grid.SetCurRow(grid.GetTopRow() + 4, FALSE);
    if (round == 2) {
      grid.SetLeftCol(grid.GetFixedColumnCount() + 2);
      view->Invalidate(FALSE);
    }
    whole();
    const int top = grid.GetTopRow() - 1;
    std::vector<report_t> burst;
    for (int i = 0; i < 12; ++i) burst.push_back(quoteOf(top + i, 1.0f + 0.003f * float(i + round), 100.0f * float(i)));
    burst.push_back(quoteOf(top + 3, 0.97f, 700));  // the same row again, lower
    burst.push_back(quoteOf(top + 5, 1.0f, 0));     // nothing changes
    burst.push_back(quoteOf(List().GetSize() - 1, 1.05f, 10));  // off the page
    for (const report_t& r : burst) Send(view, DATAKIND_REPORT, Reports({r}));
    Send(view, DATAKIND_REPORT, Reports({quoteOf(top + 4, 1.02f, 300), quoteOf(top + 7, 0.99f, 50)}));
    const QImage afterPushes = wp::ui::GrabWindow(grid.m_hWnd);
    const QImage repainted = whole();
    ASSERT_EQ(afterPushes.size(), repainted.size());
    EXPECT_TRUE(afterPushes == repainted);
  }
}

TEST_F(SListView, TheServerSortSubscriptionFollowsTheListsMarketAndLevel2) {
  FeedQuotedMarket();
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);
  using F = FakeCollector::Flagged;
  const uint32_t sh = kMarketTagSHHQ, sz = kMarketTagSZHQ;
  struct Case {
    const char* name;
    int type;
    DWORD variant;
    std::set<uint32_t> level2;
    bool volumeFlag;
    std::vector<F> want;
    WORD field;
  };
  const std::vector<Case> cases = {
      {"Shanghai, level 2", 9, 3, {sh}, true, {{sh, 190}, {sh, 197}}, 197},
      {"Shanghai", 9, 3, {}, true, {{sh, 120}, {sh, 127}}, 127},
      {"Shenzhen, level 2 elsewhere", 11, 3, {sh}, true, {{sz, 120}, {sz, 127}}, 127},
      {"both markets", 6, 3, {sz}, true, {{sh, 120}, {sz, 190}, {sh, 127}, {sz, 127}}, 127},
      {"the volume column itself", 9, 8, {}, true, {{sh, 120}}, 120},
      {"the volume pushed already", 9, 3, {}, false, {{sh, 127}}, 127},
      {"a column the servers do not rank", 9, 1, {}, true, {}, 0},
  };
  for (const Case& c : cases) {
    view->ShowList(c.type, "", -1, TRUE);
    view->SortByGridColumn(ColumnOf(c.variant), FALSE);
    if (view->GetVolumeFieldFlag() != BOOL(c.volumeFlag)) {
      // A field-120 push clears the flag, a reset sets it again.
      if (c.volumeFlag) Send(view, DATAKIND_RESET, {});
      else Send(view, DATAKIND_SERVERSORT, SortPacket({{120, 1000, 2, 5}}));
    }
    FakeCollector collector;
    collector.level2Markets = c.level2;
    view->SubscribeData(&collector, 0);
    EXPECT_EQ(collector.flagged, c.want) << c.name;
    EXPECT_EQ(view->GetServerSortField(), c.field) << c.name;
    ASSERT_FALSE(collector.stocks.empty()) << c.name;
    for (const auto& s : collector.stocks) EXPECT_EQ(s.kind, uint32_t(DATAKIND_REPORT)) << c.name;
  }
  // Only the document's active view subscribes.
  shell.activeView = [] { return nullptr; };
  FakeCollector idle;
  EXPECT_FALSE(view->SubscribeData(&idle, 0));
  EXPECT_TRUE(idle.flagged.empty() && idle.stocks.empty());
}

TEST_F(SListView, AServerSortPacketOfTheSortFieldResortsAndKeepsThePage) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  view->SortByGridColumn(ColumnOf(3), TRUE);  // by change, highest first
  FakeCollector collector;
  collector.level2Markets = {kMarketTagSHHQ};
  view->SubscribeData(&collector, 0);
  ASSERT_EQ(view->GetServerSortField(), 197);
  view->Grid().SetTopRow(5);

  // The base field of a level-2 list: the values change, the order not.
  const std::string first = CodeAt(0);
  Send(view, DATAKIND_SERVERSORT, SortPacket({{127, 1000, 4, 900}, {127, 999999, 4, 100}}));
  EXPECT_EQ(CodeAt(0), first);
  int at = -1;
  List().GetStockInfoByStkID(1000, nullptr, &at);
  EXPECT_NEAR(ValueAt(at, 3), 9.0, 1e-4);
  CStockInfo global;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByStkID(1000, &global));
  EXPECT_FLOAT_EQ(global.m_fClose, 10.9f) << "the security list takes the value too";
  EXPECT_TRUE(view->GetVolumeFieldFlag());

  // The sort field: sorted at once, on the same page.
  Send(view, DATAKIND_SERVERSORT, SortPacket({{197, 1001, 4, 2000}, {190, 1002, 2, 1}}));
  EXPECT_EQ(CodeAt(0), "SHHQ600001");
  EXPECT_EQ(CodeAt(1), "SHHQ600000");
  EXPECT_EQ(view->Grid().GetTopRow(), 5);
  EXPECT_FALSE(view->GetVolumeFieldFlag()) << "a volume table came with it";
  std::vector<double> v = Values(3);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), std::greater<double>()));
}

TEST_F(SListView, TheVolumeFieldIsAskedForAgainOnlyWhenItsLastPushCameBefore1030) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  struct Case {
    int hour, minute;
    bool again;
  } cases[] = {{10, 15, true}, {10, 35, false}};
  for (const Case& c : cases) {
    wp::ScopedVirtualClock clock;
    clock->SetWallTime(quill::mkt::TimeFromCst(2024, 1, 2, c.hour, c.minute, 0));
    Send(view, DATAKIND_SERVERSORT, SortPacket({{120, 1000, 2, 5}}));
    ASSERT_FALSE(view->GetVolumeFieldFlag());
    EXPECT_EQ(view->GetVolumeFieldStamp(), c.hour * 10000 + c.minute * 100);
    clock->Advance(3000);  // a tick before 10:30 changes nothing
    Pump();
    EXPECT_FALSE(view->GetVolumeFieldFlag());
    clock->SetWallTime(quill::mkt::TimeFromCst(2024, 1, 2, 10, 30, 1));
    clock->Advance(3000);
    Pump();
    EXPECT_EQ(view->GetVolumeFieldFlag(), BOOL(c.again)) << c.hour << ":" << c.minute;
  }
  // A reset of the market asks for it again and loads the list anew.
  List().RemoveAll();
  Send(view, DATAKIND_RESET, {});
  EXPECT_TRUE(view->GetVolumeFieldFlag());
  EXPECT_EQ(List().GetSize(), 40);
}

TEST_F(SListView, PushesAreAskedForTheVisibleRowsAndFollowTheScrolling) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  auto visible = [&] {
    std::vector<uint32_t> ids;
    CGridView& g = view->Grid();
    const int first = g.GetTopRow() - 1, last = std::min(first + g.GetPageRows(), List().GetSize() - 1);
    for (int i = first; i <= last; ++i) ids.push_back(List().ElementAt(i).GetStkID());
    return ids;
  };
  FakeCollector collector;
  view->SubscribeData(&collector, 0);
  const std::vector<uint32_t> top = collector.StockIds();
  EXPECT_EQ(top, visible());
  EXPECT_EQ(top.front(), 1000u);

  // A page down through the skinned bar, as its arrow track sends it, once
  // the grid has been painted (which gives the bar its range).
  wp::ui::GrabWindow(view->Grid().m_hWnd);
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), LPARAM(view->VerticalBar().m_hWnd));
  Pump();
  ASSERT_GT(view->Grid().GetTopRow(), 1);
  collector.Begin();
  view->SubscribeData(&collector, 0);
  EXPECT_EQ(collector.StockIds(), visible());
  EXPECT_NE(collector.StockIds(), top);
  EXPECT_EQ(view->VerticalBar().GetScrollPos(), view->Grid().GetScrollPos(SB_VERT));
}

TEST_F(SListView, PreviousAndNextStockWalkTheRows) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(11);
  ASSERT_NE(view, nullptr);
  IStockSequence* sequence = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IStockSequence, reinterpret_cast<void**>(&sequence)), S_OK);
  void* other = nullptr;
  EXPECT_EQ(view->QueryInterface(IID_IPersistState, &other), S_OK);
  EXPECT_EQ(view->QueryInterface(IID_IDataSubscription, &other), S_OK);
  EXPECT_EQ(view->QueryInterface(IID_IStockNavigator, &other), E_NOINTERFACE);
  struct Case {
    const char* from;
    int step;
    const char* to;
  } cases[] = {{"SZHQ000005", -1, "SZHQ000004"}, {"SZHQ000005", 1, "SZHQ000006"}, {"SZHQ000001", -1, "SZHQ000001"},
               {"SZHQ000030", 1, "SZHQ000030"},  {"SHHQ600000", 1, "SHHQ600000"}};
  for (const Case& c : cases) {
    IStockObject* cur = host->Receiver().GetStockByMarketCode(c.from);
    ASSERT_NE(cur, nullptr) << c.from;
    IStockObject* got = c.step < 0 ? sequence->GetPrevStock(cur) : sequence->GetNextStock(cur);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->GetStockMarketCode(), c.to) << c.from << " " << c.step;
    got->Release();
    cur->Release();
  }
  EXPECT_EQ(sequence->GetNextStock(nullptr), nullptr);
}

TEST_F(SListView, OpeningARowShowsTheKLineViewOrTheDomainsStocks) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  CGridView& grid = view->Grid();
  PostMouse(grid, WM_LBUTTONUP, CellCentre(grid, 3, 5));
  Pump();
  PostMouse(grid, WM_LBUTTONDBLCLK, CellCentre(grid, 3, 5), MK_LBUTTON);
  Pump();
  EXPECT_EQ(shell.klineShown, 1);
  EXPECT_EQ(shell.history, std::vector<CRuntimeClass*>{RUNTIME_CLASS(CSListView)});
  CStockInfo current;
  ASSERT_TRUE(AfxGetProfile().GetCurrentStock(&current));
  EXPECT_STREQ(current.GetStockMarketCode(), CodeAt(2).c_str());
  IStockNavigator* navigator = nullptr;
  ASSERT_EQ(host->GetServiceObject(CLSID_StockNavigator, IID_IStockNavigator, reinterpret_cast<void**>(&navigator)),
            S_OK);
  EXPECT_EQ(navigator->GetActive(), static_cast<IStockSequence*>(view));

  // Enter opens the current row too, and only once.
  PostMouse(grid, WM_LBUTTONUP, CellCentre(grid, 4, 5));
  Pump();
  ::PostMessage(grid.m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(shell.klineShown, 2);
  ASSERT_TRUE(AfxGetProfile().GetCurrentStock(&current));
  EXPECT_STREQ(current.GetStockMarketCode(), CodeAt(3).c_str());

  // A row of the boards' summary opens that board's stocks in the list.
  view->ShowList(4, "", -1, TRUE);
  PostMouse(grid, WM_LBUTTONUP, CellCentre(grid, 1, 5));
  Pump();
  PostMouse(grid, WM_LBUTTONDBLCLK, CellCentre(grid, 1, 5), MK_LBUTTON);
  Pump();
  EXPECT_EQ(shell.klineShown, 2);
  EXPECT_EQ(view->GetRequestedListType(), 4);
  EXPECT_EQ(view->GetDomainName(), CString("银行"));
  EXPECT_TRUE(RunUntil([&] { return List().GetSize() == 3; }, 15000));

  // Enter on an empty list opens nothing.
  view->ShowList(12, "", -1, TRUE);
  ::PostMessage(grid.m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(shell.klineShown, 2);

  FrameOf(view)->DestroyWindow();
  Pump();
  EXPECT_EQ(navigator->GetActive(), nullptr) << "the list left the navigator with its window";
  navigator->Release();
}

TEST_F(SListView, ARightClickKeepsASelectionThatHoldsTheRow) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  CGridView& grid = view->Grid();
  grid.SelectRow(2);
  grid.SetRowSelected(3, true);
  PostMouse(grid, WM_RBUTTONDOWN, CellCentre(grid, 3, 5), MK_RBUTTON);
  Pump();
  EXPECT_EQ(grid.GetCurRow(), 3);
  EXPECT_EQ(grid.GetSelCount(), 2);
  PostMouse(grid, WM_RBUTTONDOWN, CellCentre(grid, 6, 5), MK_RBUTTON);
  Pump();
  EXPECT_EQ(grid.GetCurRow(), 6);
  EXPECT_EQ(grid.GetSelCount(), 1);
}

TEST_F(SListView, ThePopupMenuSendsTheSelectedStocksToTheMainFrame) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  CGridView& grid = view->Grid();
  // A right-button release over the list opens "SListView" for the main
  // frame, which routes the command to the list.
  std::vector<QString> shown;
  ChooseInNextMenu("加入到自选股", &shown);
  PostMouse(grid, WM_RBUTTONDOWN, CellCentre(grid, 2, 5), MK_RBUTTON);
  PostMouse(grid, WM_RBUTTONUP, CellCentre(grid, 2, 5));
  Pump(10);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), QString("加入到自选股"));
  ASSERT_EQ(frame->requests.size(), 1u);
  EXPECT_EQ(frame->requests[0].message, WM_ADD_MY_STOCK);
  EXPECT_EQ(frame->requests[0].code, CodeAt(1));

  // The selected stocks, top to bottom, or the current one, or the first.
  struct Case {
    std::vector<int> selected;
    int current;
    std::vector<std::string> codes;
  };
  const Case cases[] = {{{5, 2, 4}, 4, {CodeAt(1), CodeAt(3), CodeAt(4)}},
                        {{}, 7, {CodeAt(6)}},
                        {{}, -1, {CodeAt(0)}}};
  for (const Case& c : cases) {
    grid.ClearSelection(FALSE);
    grid.SelectRow(c.current);
    for (int r : c.selected) grid.SetRowSelected(r, true);
    EXPECT_EQ(view->CollectSelectedCodes(), c.codes);
  }
  frame->requests.clear();
  grid.ClearSelection(FALSE);
  grid.SelectRow(3);
  frame->SendMessage(WM_COMMAND, CSListView::ID_ADD_TO_GROUP_FIRST + 5);
  ASSERT_EQ(frame->requests.size(), 1u);
  EXPECT_EQ(frame->requests[0].message, WM_ADD_PLATE_STOCK);
  EXPECT_EQ(frame->requests[0].group, 5);
  CCmdUI ui;
  ui.m_nID = CSListView::ID_ADD_TO_GROUP_LAST;
  EXPECT_TRUE(ui.DoUpdate(view, TRUE));
  EXPECT_TRUE(ui.enabled);

  // 从列表中删除 takes the stock out of the favourites or the group shown.
  AfxGetGroupContainer().AddDomainStock(wp::ToCodePage("自选股").c_str(), "SHHQ600003", TRUE);
  AfxGetPlateStockContainer().AddDomainStock(wp::ToCodePage("我的分组").c_str(), "SHHQ600004", TRUE);
  shell.groupName = "我的分组";
  struct Removal {
    int type;
    const char* name;
    UINT message;
  } removals[] = {{3, "自选股", WM_REMOVE_MY_STOCK}, {38, "我的分组", WM_REMOVE_PLATE_STOCK}, {9, "", 0}};
  for (const Removal& r : removals) {
    frame->requests.clear();
    view->ShowList(r.type, r.name, -1, TRUE);
    grid.SelectRow(1);
    List().Lock();
    const std::string code = List().ElementAt(0).GetStockMarketCode();
    List().UnLock();
    // The frame takes it out of the domain, as the terminal's does.
    if (r.type == 3) AfxGetGroupContainer().RemoveDomainStock(wp::ToCodePage("自选股").c_str(), code.c_str());
    if (r.type == 38) AfxGetPlateStockContainer().RemoveDomainStock(wp::ToCodePage("我的分组").c_str(), code.c_str());
    frame->SendMessage(WM_COMMAND, CSListView::ID_REMOVE_FROM_LIST);
    if (!r.message) {
      EXPECT_TRUE(frame->requests.empty());
      continue;
    }
    ASSERT_EQ(frame->requests.size(), 1u) << r.type;
    EXPECT_EQ(frame->requests[0].message, r.message);
    EXPECT_EQ(frame->requests[0].code, code);
    EXPECT_EQ(view->GetLoadedListType(), r.type);
    EXPECT_EQ(List().GetSize(), 0) << "reloaded without it";
  }
}

TEST_F(SListView, DeletingTheShownGroupFallsBackToAnotherGroupOrTheFavourites) {
  FeedQuotedMarket();
  CDomainContainer& plates = AfxGetPlateStockContainer();
  for (const char* name : {"甲组", "乙组"}) plates.AddDomainStock(wp::ToCodePage(name).c_str(), "SHHQ600001", TRUE);
  CSListView* view = OpenLoaded(38, "甲组");
  ASSERT_NE(view, nullptr);
  shell.groupName = "甲组";
  // The shell runs the delete-group dialog; the user deletes the group
  // shown and closes it with OK.
  shell.deleteGroup = [&](CWnd* parent) -> INT_PTR {
    EXPECT_EQ(parent, view);
    CDeleteGroupDlg dlg(parent);
    auto work = std::make_shared<std::function<void()>>();
    *work = [&dlg, work] {
      if (!::IsWindow(dlg.m_hWnd)) {
        QTimer::singleShot(5, *work);
        return;
      }
      dlg.List().SetCurSel(dlg.List().FindStringExact(-1, "甲组"));
      dlg.SendMessage(WM_COMMAND, CDeleteGroupDlg::IDC_DELETE);
      dlg.EndDialog(IDOK);
    };
    QTimer::singleShot(0, *work);
    return dlg.DoModal();
  };
  frame->SendMessage(WM_COMMAND, CSListView::ID_DELETE_GROUP);
  EXPECT_FALSE(plates.IfExistName(wp::ToCodePage("甲组").c_str()));
  EXPECT_EQ(view->GetLoadedListType(), 38);
  EXPECT_EQ(view->GetDomainName(), CString("乙组"));
  shell.groupName = "乙组";
  std::vector<std::string> deleting = {"乙组"};
  shell.deleteGroup = [&](CWnd*) -> INT_PTR {
    plates.RemoveDomain(wp::ToCodePage(deleting.front()).c_str());
    deleting.erase(deleting.begin());
    return IDOK;
  };
  frame->SendMessage(WM_COMMAND, CSListView::ID_DELETE_GROUP);
  EXPECT_EQ(view->GetLoadedListType(), 3);
  EXPECT_EQ(view->GetDomainName(), CString("自选股"));

  // A group that is still there (letters compared without case) stays.
  plates.AddDomainStock("abc", "SHHQ600001", TRUE);
  plates.AddDomainStock("xyz", "SHHQ600002", TRUE);
  view->ShowList(38, "ABC", -1, TRUE);
  shell.groupName = "ABC";
  shell.deleteGroup = [&](CWnd*) -> INT_PTR {
    plates.RemoveDomain("xyz");
    return IDOK;
  };
  frame->SendMessage(WM_COMMAND, CSListView::ID_DELETE_GROUP);
  EXPECT_EQ(view->GetDomainName(), CString("ABC"));
  shell.deleteGroup = [&](CWnd*) -> INT_PTR { return IDCANCEL; };
  plates.RemoveDomain("abc");
  frame->SendMessage(WM_COMMAND, CSListView::ID_DELETE_GROUP);
  EXPECT_EQ(view->GetLoadedListType(), 38) << "a cancelled dialog changes nothing";
}

TEST_F(SListView, TheStateIsSavedAndRestoredWithTheColumnsAndTheirDays) {
  FeedQuotedMarket();
  CStProfile& profile = AfxGetProfile();
  CSPDWordArray& columns = profile.GetSListColumnsShow();
  ASSERT_GE(ColumnOf(11), 1);
  profile.SetScopeDays(7);
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  ClickHeader(view, ColumnOf(3));
  ClickHeader(view, ColumnOf(3));
  view->Grid().SetTopRow(6);
  std::vector<BYTE> buffer(4096);
  const int n = view->SaveState(buffer.data(), int(buffer.size()));
  ASSERT_GT(n, 45);
  EXPECT_EQ(view->SaveState(buffer.data(), n), -1) << "the exact size leaves no room";
  buffer.resize(size_t(n));

  // A state is checked without a window, and without being taken over.
  auto* probe = static_cast<CSListView*>(RUNTIME_CLASS(CSListView)->CreateObject());
  EXPECT_TRUE(probe->LoadState(buffer.data(), n, FALSE));
  EXPECT_EQ(probe->GetRequestedListType(), -1);
  delete probe;

  // Another list, other columns and days, then the state back.
  view->ShowList(11, "", -1, TRUE);
  view->ResetGrid();
  const DWORD saved[] = {columns[0], columns[1], columns[2]};
  columns.RemoveAll();
  for (DWORD v : {1u, 2u, 4u}) columns.Add(v);
  profile.SetScopeDays(2);
  EXPECT_TRUE(view->LoadState(buffer.data(), n, TRUE));
  EXPECT_EQ(view->GetRequestedListType(), 9);
  EXPECT_EQ(view->GetLoadedListType(), 9);
  EXPECT_EQ(profile.GetScopeDays(), 7);
  EXPECT_EQ(columns[0], saved[0]);
  EXPECT_EQ(columns[2], saved[2]);
  EXPECT_EQ(view->GetSortColumn(), ColumnOf(3));
  EXPECT_EQ(view->GetSortOrder(), 1);
  std::vector<double> v = Values(3);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  EXPECT_EQ(view->Grid().GetTopRow(), 6);
  EXPECT_EQ(view->Tabs().GetCurSel(), 2);

  // A state that breaks off changes nothing.
  profile.SetScopeDays(3);
  std::vector<BYTE> cut(buffer.begin(), buffer.end() - 1);
  EXPECT_FALSE(view->LoadState(cut.data(), int(cut.size()), TRUE));
  EXPECT_EQ(profile.GetScopeDays(), 3);

  // A board is restored with the frame's board index.
  buffer.resize(4096);
  view->ShowList(4, "地产", -1, TRUE);
  const int m = view->SaveState(buffer.data(), 4096);
  ASSERT_GT(m, 0);
  view->ShowList(9, "", -1, TRUE);
  shell.tradeDomain = -2;
  EXPECT_TRUE(view->LoadState(buffer.data(), m, TRUE));
  EXPECT_EQ(view->GetDomainName(), CString("地产"));
  EXPECT_EQ(List().GetSize(), 40);
  EXPECT_EQ(shell.tradeDomain, AfxGetTradeDomainContainer().IndexOf(wp::ToCodePage("地产").c_str()));

  // A column list without day counts leaves the profile's days alone.
  SListViewState plain;
  plain.listType = 9;
  plain.hasColumns = true;
  plain.columns = {{1, false, 0}, {11, false, 0}};
  std::vector<BYTE> bytes(512);
  const int k = EncodeSListViewState(plain, bytes.data(), int(bytes.size()));
  ASSERT_GT(k, 0);
  profile.SetScopeDays(4);
  EXPECT_TRUE(view->LoadState(bytes.data(), k, TRUE));
  EXPECT_EQ(profile.GetScopeDays(), 4);
  EXPECT_EQ(columns.GetSize(), 2);
  EXPECT_EQ(columns[1], 11u);

  // Favourites and groups are not synchronised, and the user hears it once.
  MessageBoxLog boxes;
  view->ShowList(3, "自选股", -1, TRUE);
  EXPECT_EQ(view->SaveState(buffer.data(), 4096), -1);
  view->ShowList(38, "我的分组", -1, TRUE);
  EXPECT_EQ(view->SaveState(buffer.data(), 4096), -1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"自选股或者自定义板块不能同步！"});
}

TEST_F(SListView, MarketTabsLoadTheirListsOrOpenTheirMenus) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(6);
  ASSERT_NE(view, nullptr);
  CScrollTabWnd& tabs = view->Tabs();
  auto clickTab = [&](int tab) {
    RECT r = tabs.GetTabScreenRect(tab);
    tabs.ScreenToClient(&r);
    PostMouse(tabs, WM_LBUTTONUP, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Pump();
  };
  const std::pair<int, int> lists[] = {{1, 6}, {2, 9}, {3, 10}, {4, 11}, {5, 12}, {6, 7}, {7, 8}};
  for (auto [tab, type] : lists) {
    clickTab(tab);
    EXPECT_EQ(view->GetLoadedListType(), type) << tab;
    EXPECT_EQ(tabs.GetCurSel(), tab);
  }
  clickTab(8);
  EXPECT_EQ(view->GetLoadedListType(), 3);
  EXPECT_EQ(view->GetDomainName(), CString("自选股"));
  EXPECT_EQ(tabs.GetCurSel(), 8) << "the favourites' tab stays chosen";
  view->ShowList(3, "自选股", -1, FALSE);
  EXPECT_EQ(tabs.GetCurSel(), 8) << "an unchanged request selects nothing";
  view->ShowList(3, "我的", -1, FALSE);
  EXPECT_EQ(tabs.GetCurSel(), 0) << "a deferred group list selects the first tab";

  // The classes tab opens its menu upwards for the main frame.
  std::vector<QString> shown;
  ChooseInNextMenu("所有股票", &shown);
  clickTab(0);
  Pump(10);
  EXPECT_EQ(shown, (std::vector<QString>{"所有股票", "上证A股"}));
  EXPECT_EQ(frame->commands, std::vector<UINT>{ID_CLASS_ALL});
  shown.clear();
  ChooseInNextMenu("", &shown);
  clickTab(10);
  Pump(10);
  EXPECT_EQ(shown, std::vector<QString>{"银行"});

  view->SelectMarketTab(5);
  EXPECT_EQ(tabs.GetCurSel(), 5);
  view->SelectMarketTab(11);
  EXPECT_EQ(tabs.GetCurSel(), 5);
}

TEST_F(SListView, AChangedBoardReloadsTheListThatShowsIt) {
  FeedQuotedMarket();
  CSListView* view = OpenLoaded(4, "银行");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(List().GetSize(), 3);
  AfxGetTradeDomainContainer().AddDomainStock(wp::ToCodePage("银行").c_str(), "SHHQ600020", FALSE);
  const UINT changed = RegisterWindowMessage("STKUI_BOARD_STK_CHANGED");
  view->SendMessage(changed, 0, LPARAM("地产"));
  EXPECT_EQ(List().GetSize(), 3);
  view->SendMessage(changed, 0, LPARAM("银行"));
  EXPECT_EQ(List().GetSize(), 4);
}

TEST_F(SListView, ActivationPutsTheSortHintInTheStatusBar) {
  CSListView* view = OpenList();
  ASSERT_NE(view, nullptr);
  view->OnActivateView(TRUE, view, nullptr);
  EXPECT_EQ(frame->status.GetPaneText(0), CString("点击列表头可以排序。"));
  view->OnActivateView(FALSE, nullptr, view);
  EXPECT_EQ(frame->status.GetPaneText(0), CString("就绪"));
}

// ---- the indicator sort ----

class IndicatorSort : public SListView {
 protected:
  void SetUp() override {
    SListView::SetUp();
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/lists.db").c_str(), error, sizeof error)) << error;
  }
  void TearDown() override {
    AfxReleaseDB();
    SListView::TearDown();
  }
  // Day bars 20240102 + i of the stock with close base + i * step.
  static void StoreDays(const std::string& code, int n, float base, float step) {
    std::vector<kdata_t> bars;
    for (int i = 0; i < n; ++i) {
      kdata_t b{};
      SetStockKey(b.m_szCode, code);
      b.m_date = DWORD(20240102 + i);
      b.m_fClose = base + step * float(i);
      b.m_fOpen = b.m_fClose - 0.1f;
      b.m_fHigh = b.m_fClose + 0.2f;
      b.m_fLow = b.m_fClose - 0.3f;
      b.m_fVolume = 1000;
      bars.push_back(b);
    }
    std::vector<uint8_t> packet = RecordPacket<kdata_t>(DATAKIND_KDATA, bars, code.c_str());
    ASSERT_GT(AfxGetDB()->StoreRcvDataPacket(AsPacket(packet)), 0) << code;
  }
  bool Finished(CSListView* view, int ms = 20000) {
    return RunUntil([&] { return !view->IsIndicatorSortRunning(); }, ms);
  }
};

TEST_F(IndicatorSort, ItComputesTheNDayColumnsFromTheDatabaseAndSorts) {
  FeedQuotedMarket(12, 0);
  host->Receiver().SetTradeDate(20240120);
  // Stock k closed at 20 - k and went up by 0.15 k a day: five days ago
  // it stood at 20 + 0.5 k, so its 5-day change falls with k while its
  // change of the day rises with it.
  for (int k = 0; k < 12; ++k) {
    char code[16];
    std::snprintf(code, sizeof code, "SHHQ%06d", 600000 + k);
    StoreDays(code, 15, 20.0f - float(k), 0.15f * float(k));
  }
  AfxGetProfile().SetDiffDays(5);
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  view->SortByGridColumn(ColumnOf(5), TRUE);
  ASSERT_EQ(CodeAt(0), "SHHQ600011") << "by the change of the day";

  frame->SendMessage(WM_COMMAND, ID_INDICATOR_SORT);
  EXPECT_TRUE(view->SortDialog().IsWindowVisible());
  int lower = -1, upper = -1;
  view->SortDialog().Progress().GetRange(lower, upper);
  EXPECT_EQ(upper, 12);
  ASSERT_TRUE(Finished(view));
  Pump();
  EXPECT_FALSE(view->SortDialog().IsWindowVisible());
  CString text;
  view->SortDialog().GetDlgItemText(CIndicatorSortDlg::IDC_STOCK, text);
  EXPECT_EQ(text.Left(19), CString("正在计算：6000"));

  // The bars run to 20240116, before the trade date: today's bar would be
  // bar 15, so N = 5 takes bar 10.
  for (int i = 0; i < List().GetSize(); ++i) {
    List().Lock();
    const CStockInfo s = List().ElementAt(i);
    List().UnLock();
    const int k = int(s.GetStkID()) - 1000;
    if (k < 0 || k >= 12) continue;
    EXPECT_NEAR(s.m_fRefDiffClose, 20.0f + 0.5f * float(k), 1e-4) << s.GetStockCode();
  }
  // Sorted by the 5-day change, highest first.
  std::vector<double> v = Values(5);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), std::greater<double>()));
  EXPECT_EQ(CodeAt(0), "SHHQ600000");
  EXPECT_EQ(frame->commands, std::vector<UINT>{ID_INDICATOR_SORT});
}

// A stock object lent by a source that keeps none: once its last reference
// is let go, what is read of it is no longer its own.
class LentStock : public qn_test::StockDouble {
 public:
  using StockDouble::StockDouble;
  ULONG AddRef() override { return ULONG(++held); }
  ULONG Release() override { return ULONG(--held); }
  const char* GetStockCode() override { return Read() ? StockDouble::GetStockCode() : "------"; }
  const char* GetStockName() override { return Read() ? StockDouble::GetStockName() : "------"; }
  std::atomic<int> held{0};
  std::atomic<int> readsAfterRelease{0};

 private:
  bool Read() {
    if (held.load() > 0) return true;
    ++readsAfterRelease;
    return false;
  }
};

// The quote list's stocks, each handed out with a reference of its own.
class LendingSource : public ReceiverStub {
 public:
  void Add(const CStockInfo& info) {
    stocks[info.GetStkID()] =
        std::make_unique<LentStock>(info.GetStkID(), info.GetStockMarketCode(), info.GetStockName());
  }
  IStockObject* GetStockById(uint32_t id) override {
    auto it = stocks.find(id);
    if (it == stocks.end()) return nullptr;
    it->second->AddRef();
    last = id;
    return it->second.get();
  }
  std::map<uint32_t, std::unique_ptr<LentStock>> stocks;
  std::atomic<uint32_t> last{0};
};

TEST_F(IndicatorSort, TheDialogNamesTheStockAsTheWorkerReadItWhileItHeldIt) {
  FeedQuotedMarket(12, 0);
  CSListView* view = OpenLoaded(9);
  ASSERT_NE(view, nullptr);
  LendingSource source;
  List().Lock();
  for (int i = 0; i < List().GetSize(); ++i) source.Add(List().ElementAt(i));
  List().UnLock();
  ASSERT_EQ(source.stocks.size(), 12u);
  view->SetSortSource(&source);
  view->StartIndicatorSort();
  // The worker runs to its end before this thread serves a posted notice:
  // the waits here serve only what is sent (the dialog's cancel).
  while (view->IsIndicatorSortRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (const auto& [id, stock] : source.stocks) ASSERT_EQ(stock->held.load(), 0) << "the worker let " << id << " go";
  Pump();
  // The last stock the worker computed, as the list holds it.
  CStockInfo last;
  ASSERT_TRUE(List().GetStockInfoByStkID(source.last.load(), &last));
  CString text;
  view->SortDialog().GetDlgItemText(CIndicatorSortDlg::IDC_STOCK, text);
  EXPECT_EQ(std::string(text.GetString()), std::string("正在计算：") + last.GetStockCode() + " " +
                                               wp::FromCodePage(last.GetStockName()));
  int late = 0;
  for (const auto& [id, stock] : source.stocks) {
    late += stock->readsAfterRelease.load();
    EXPECT_EQ(stock->held.load(), 0) << "nothing keeps " << id;
  }
  EXPECT_EQ(late, 0) << "no stock was read after the worker let it go";
  view->SetSortSource(nullptr);
}

TEST_F(IndicatorSort, CancelStopsTheWorkerWhichStillWritesBackAndSorts) {
  FeedQuotedMarket(1500, 1500);
  host->Receiver().SetTradeDate(20240120);
  AfxGetProfile().SetDiffDays(5);
  CSListView* view = OpenLoaded(6);
  ASSERT_NE(view, nullptr);
  view->SortByGridColumn(ColumnOf(1), TRUE);  // by code, descending
  view->SortByGridColumn(ColumnOf(1), TRUE);  // ascending
  List().Sort(1, 0);  // turned round behind the list's back
  view->StartIndicatorSort();
  ASSERT_TRUE(view->IsIndicatorSortRunning());
  view->StartIndicatorSort();  // one worker at a time
  // The dialog's Cancel button.
  view->SortDialog().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(view->SortDialog().IsWindowVisible());
  ASSERT_TRUE(Finished(view));
  EXPECT_EQ(CodeAt(0), "SZHQ000001") << "the worker sorted the list at its end";
  view->StartIndicatorSort();
  EXPECT_TRUE(view->SortDialog().IsWindowVisible()) << "the dialog is used again";
  ASSERT_TRUE(Finished(view));
}

TEST_F(IndicatorSort, ClosingTheListJoinsTheWorkerAndServesItsLastMessage) {
  FeedQuotedMarket(1500, 1500);
  host->Receiver().SetTradeDate(20240120);
  CSListView* view = OpenLoaded(6);
  ASSERT_NE(view, nullptr);
  view->SortByGridColumn(ColumnOf(1), TRUE);
  view->SortByGridColumn(ColumnOf(1), TRUE);
  List().Sort(1, 0);
  view->StartIndicatorSort();
  ASSERT_TRUE(view->IsIndicatorSortRunning());
  const HWND dialog = view->SortDialog().m_hWnd;
  // The worker still runs and will send its dialog the cancel: the window
  // goes only after the worker has ended, its last sort included.
  FrameOf(view)->DestroyWindow();
  EXPECT_FALSE(::IsWindow(dialog));
  EXPECT_EQ(CodeAt(0), "SZHQ000001");
  Pump();
}

}  // namespace
