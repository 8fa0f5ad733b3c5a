/*
 * Runs the chart engine in a real window over a database in the test's work folder. SetUp opens
 * the database and empties the indicator lists, the store helpers fill it with packets, and Show
 * then opens a window, binds the stock, prepares the data and lays the chart out. KLineWindow
 * passes paints, keys, pointer moves and data packets on to its graph, while PaintChart draws a
 * graph into a picture without any window.
 */
#include "kline_fixture.h"

#include <QApplication>

#include <cstring>

#include "dc.h"
#include "messages.h"
#include "quotenet_api.h"
#include "sp_time.h"
#include "ui_qt.h"

namespace klinetest {

// Each round serves both the Qt events and the message queue, since handling one can put work into
// the other.
void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

KLineWindow::~KLineWindow() {
  // Destroyed here while graph and the overrides still exist; the base destructor would run after
  // they are gone.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

bool KLineWindow::Open(int width, int height) {
  if (!CreateEx(0, AfxRegisterWndClass(0), "kline", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0))
    return false;
  graph.Attach(this);
  return true;
}

void KLineWindow::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  graph.DrawTo(&dc, client);
  ++paints;
}

void KLineWindow::OnKeyDown(UINT key, UINT, UINT) {
  const BOOL shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const BOOL ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool view = keys_ == Keys::kView;
  switch (key) {
    case VK_END: graph.CursorEnd(0); break;
    case VK_HOME: graph.CursorHome(0); break;
    case VK_LEFT:
      // Ctrl pages with either key set, Shift only with the view's: Shift+Left calls PageLeft in
      // the view but CursorLeft(TRUE) in the embedded chart.
      if (ctrl || (view && shift))
        graph.PageLeft(shift);
      else
        graph.CursorLeft(shift);
      break;
    case VK_RIGHT:
      // In the view Shift has already led to paging, so CursorRight gets a nonzero value only with
      // the embedded keys.
      if (ctrl || (view && shift))
        graph.PageRight(shift);
      else
        graph.CursorRight(view ? 0 : shift);
      break;
    case VK_UP: graph.ZoomIn(shift); break;
    case VK_DOWN: graph.ZoomOut(shift); break;
    case VK_ADD:
      if (view) graph.ZoomIn(shift);
      break;
    case VK_SUBTRACT:
      if (view) graph.ZoomOut(shift);
      break;
    default: break;
  }
}

void KLineWindow::OnMouseMove(UINT, CPoint point) { graph.SetPointer(POINT{point.x, point.y}); }

LRESULT KLineWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT data = RegisterWindowMessage(kStkReceiverDataMessage);
  if (message == data) {
    auto* packet = reinterpret_cast<RcvDataPacket*>(lParam);
    // Replies to requests of another window are not the chart's.
    if (!packet || packet->m_nRequestId == 0 || graph.IsPendingRequest(packet->m_nRequestId)) {
      // Counts by kind only the packets handed on, not those dropped by the test above.
      ++packets[int(wParam)];
      graph.OnData(int(wParam), packet);
    }
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

QImage PaintChart(CKLineGraphBase& graph, const RECT& chart) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  // Sized to the right and bottom edges, so the chart keeps its own coordinates: a chart of {10,
  // 20, 110, 80} gives a 110 by 80 picture drawn from (10, 20).
  bitmap.CreateCompatibleBitmap(&dc, chart.right, chart.bottom);
  CGdiObject* old = dc.SelectObject(&bitmap);
  // An unusual colour, so that pixels the chart leaves untouched can be told apart.
  dc.FillSolidRect(0, 0, chart.right, chart.bottom, RGB(1, 2, 3));
  graph.DrawTo(&dc, chart);
  dc.SelectObject(old);
  QImage image = wp::ui::ImageOfBitmap(bitmap);
  if (const char* keep = getenv("KLINE_SAVE_PICTURES")) {
    static int n = 0;
    image.save(QString("%1/chart-%2.png").arg(keep).arg(n++));
  }
  return image;
}

COLORREF PixelAt(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

std::vector<DWORD> Dates(int count) {
  std::vector<DWORD> dates;
  DWORD d = 20240102;
  for (int i = 0; i < count; ++i) {
    // The start date itself comes first, so a count of 1 gives just 20240102 and 0 gives an empty
    // list.
    dates.push_back(d);
    d = CSPTime::GetStockTimeNext(d, CKData::ktypeDay);
  }
  return dates;
}

kdata_t Bar(const char* key, DWORD date, float open, float high, float low, float close, float volume) {
  kdata_t b{};
  SetStockKey(b.m_szCode, key);
  b.m_date = date;
  b.m_fOpen = open;
  b.m_fHigh = high;
  b.m_fLow = low;
  b.m_fClose = close;
  b.m_fVolume = volume;
  // The whole volume is valued at the close: 1000 at 10.5 gives 10500.
  b.m_fAmount = volume * close;
  return b;
}

void KLineTest::SetUp() {
  // The base goes first because the database path lies in its work folder.
  WorkFolderTest::SetUp();
  AfxGetProfile().SetDefaults();
  char error[256] = {};
  ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/kline.db").c_str(), error, sizeof error)) << error;
  ClearLists();
}

void KLineTest::TearDown() {
  // The window and its queued messages go before the database that its chart reads, and the work
  // folder goes last.
  window.reset();
  Pump();
  AfxReleaseDB();
  AfxGetProfile().SetDefaults();
  WorkFolderTest::TearDown();
}

void KLineTest::ClearLists(const char* chart) {
  AfxGetProfile().GetGraphTechsKLine(chart).RemoveAll();
  AfxGetProfile().GetGraphTechsShow(chart).RemoveAll();
  AfxGetProfile().GetGraphTechsKLine(chart, FALSE).RemoveAll();
  AfxGetProfile().GetGraphTechsShow(chart, FALSE).RemoveAll();
}

void KLineTest::AddStock(const char* marketCode, DWORD stkId, const char* name) {
  CStockInfo info;
  info.SetMarketStkCode(marketCode);
  info.ResolveTypeAndMarket();
  info.SetStkID(stkId);
  info.SetStockName(name);
  AfxGetStockContainer().SetStock(info);
}

namespace {

template <class Record>
void Store(unsigned kind, const std::vector<Record>& records) {
  CPacketBuffer buffer;
  RcvDataPacket* p = buffer.MakePacket(kind, unsigned(records.size()));
  p->m_nFlag = 1;
  // The bytes are copied unchecked, so Record must be the structure that kind stands for.
  if (!records.empty()) std::memcpy(p->m_pRecords, records.data(), records.size() * sizeof(Record));
  ASSERT_GT(AfxGetDB()->StoreRcvDataPacket(p), 0);
}

}  // namespace

void KLineTest::StoreBars(const std::vector<kdata_t>& bars, unsigned kind) { Store(kind, bars); }

void KLineTest::StoreExRights(const std::vector<drdata_t>& records) { Store(DATAKIND_EXRIGHTS, records); }

KLineWindow& KLineTest::Show(const char* marketCode, int width, int height, KLineWindow::Keys keys) {
  // A second call replaces the earlier window, so a reference returned before is then dead.
  window = std::make_unique<KLineWindow>(keys);
  EXPECT_TRUE(window->Open(width, height));
  EXPECT_TRUE(window->graph.SetStockByCode(marketCode));
  window->graph.PrepareData(1, 0);
  window->graph.Layout(RECT{0, 0, width, height}, 0);
  return *window;
}

}  // namespace klinetest
