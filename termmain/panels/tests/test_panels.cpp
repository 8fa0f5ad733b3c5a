/*
 * Exercises the panel windows inside a test frame: single panels that draw, a plate that lays out
 * its children, and panels that draw through a painter or read a stock. The tests create the
 * windows, let queued messages run with Pump where needed, then compare rectangles, pixels or
 * logged calls. A plate gets its layout and children first, and CreateChild then gives the
 * children their windows and places. Children, layouts and painters are handed over with new, and
 * the tests do not delete them.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "back_buffer_dc.h"
#include "container_wnd.h"
#include "panel_fixture.h"
#include "split_layout.h"
#include "ui_qt.h"

using namespace paneltest;

namespace {

TEST(BaseWnd, PanelsOfOneClassShareTheirWindowClass) {
  Frame frame;
  ColourPanel a(RGB(255, 0, 0)), b(RGB(0, 0, 255));
  // Reading the next id uses it up, so the two panels get the ids after it, before + 1 and before
  // + 2.
  const UINT before = NextPanelId();
  ASSERT_TRUE(a.CreateAuto(&frame.wnd, TRUE));
  ASSERT_TRUE(b.CreateAuto(&frame.wnd, TRUE));
  EXPECT_EQ(UINT(a.GetDlgCtrlID()), before + 1);
  EXPECT_EQ(UINT(b.GetDlgCtrlID()), before + 2);
  EXPECT_EQ(a.GetClassNameString(), CString("QuillTestColourPanel"));
  EXPECT_EQ(b.GetClassNameString(), CString("QuillTestColourPanel"));
  // This panel has no state to save and reports that as -1, not 0; loading is refused with FALSE.
  EXPECT_EQ(a.SaveState(nullptr, 0), -1);
  EXPECT_FALSE(a.LoadState(nullptr, 0, TRUE));
}

TEST(BaseWnd, EmptyPanelPaintsNothingAndRedrawGoesThroughTheBuffer) {
  Frame frame;
  ColourPanel panel(RGB(0, 200, 0));
  // Left and right are both 10, so the window exists but its client area has no width.
  ASSERT_TRUE(panel.CreateChild(RECT{10, 10, 10, 50}, &frame.wnd, NextPanelId(), TRUE));
  Pump();
  panel.RedrawNow(0);
  EXPECT_EQ(panel.draws, 0);  // no client area, no Draw
  panel.MoveWindow(10, 10, 40, 40);
  Pump();
  // The resize may already have drawn the panel, so the count is taken after Pump. RedrawNow must
  // then draw before it returns, as no Pump follows it.
  const int before = panel.draws;
  panel.RedrawNow(0);
  EXPECT_EQ(panel.draws, before + 1);
  QImage image = wp::ui::GrabWindow(panel.m_hWnd);
  EXPECT_EQ(image.pixelColor(20, 20), QColor(0, 200, 0));
}

TEST(BaseWnd, FlushCopiesWhateverTheRasterOperation) {
  Frame frame;
  CClientDC target(&frame.wnd);
  target.FillSolidRect(0, 0, 50, 50, RGB(10, 10, 10));
  CBackBufferDC buffer(&target);
  ASSERT_TRUE(buffer.Begin(RECT{5, 5, 25, 25}));
  buffer.GetMemDC()->FillSolidRect(0, 0, 20, 20, RGB(200, 100, 0));
  // Combining with OR would give RGB(202, 110, 10) over the grey target. The unmixed colour below
  // shows that the pixels were copied instead.
  EXPECT_TRUE(buffer.Flush(0x00EE0086 /* SRCPAINT */));
  buffer.End();
  EXPECT_EQ(target.GetPixel(5, 5), RGB(200, 100, 0));  // drawn at (0, 0), shown at the rectangle
  EXPECT_EQ(target.GetPixel(4, 4), RGB(10, 10, 10));
  EXPECT_FALSE(buffer.Flush(SRCCOPY));  // inactive after End
}

TEST(Plate, WithoutLayoutOneChildFillsIt) {
  Frame frame;
  auto* plate = new CBaseWndPlate;
  auto* child = new ColourPanel(RGB(1, 2, 3));
  plate->AddChild(child);
  ASSERT_TRUE(plate->CreateChild(RECT{0, 0, 200, 100}, &frame.wnd, NextPanelId(), TRUE));
  Pump();
  EXPECT_PRED2(SameRect, child->Rect(), (RECT{0, 0, 200, 100}));
  delete plate;
}

TEST(Plate, SplitRuleGivesTheChildrenTheirRectangles) {
  Frame frame;
  CBaseWndPlate plate;
  auto* top = new ColourPanel(RGB(255, 0, 0));
  auto* left = new ColourPanel(RGB(0, 255, 0));
  auto* right = new ColourPanel(RGB(0, 0, 255));
  auto* extra = new ColourPanel(RGB(9, 9, 9));  // more children than rectangles: not created
  plate.AddChild(top);
  plate.AddChild(nullptr);  // a null entry is skipped, but keeps its place
  plate.AddChild(left);
  plate.AddChild(right);
  plate.AddChild(extra);
  // A 120-pixel top strip; below it a quarter (sharing a line with the
  // rest) and the rest cut at 100 pixels. The null child takes the quarter.
  plate.SetLayout(new CSplitLayout(0, 0, 120, nullptr,
                                   new CSplitLayout(1, 2, 0.25f, nullptr,
                                                    new CSplitLayout(1, 0, 100, nullptr, nullptr, TRUE), FALSE),
                                   TRUE));
  ASSERT_TRUE(plate.CreateChild(RECT{0, 0, 400, 300}, &frame.wnd, NextPanelId(), TRUE));
  Pump();
  EXPECT_PRED2(SameRect, top->Rect(), (RECT{0, 0, 400, 120}));
  // A quarter of 400 ends at 100, and the shared line makes the rest start one pixel earlier, at
  // 99. The cut 100 pixels further on falls at 199.
  EXPECT_PRED2(SameRect, left->Rect(), (RECT{99, 120, 199, 300}));
  EXPECT_PRED2(SameRect, right->Rect(), (RECT{199, 120, 400, 300}));
  // The layout yields four rectangles and the null entry uses up the second, so the fifth entry
  // has none left and gets no window.
  EXPECT_FALSE(::IsWindow(extra->m_hWnd));
  // A resize lays the children out again.
  plate.MoveWindow(0, 0, 400, 200);
  Pump();
  // The top strip is fixed at 120 pixels, so the lower part takes the whole loss of height.
  EXPECT_PRED2(SameRect, right->Rect(), (RECT{199, 120, 400, 200}));
}

TEST(Plate, DoubleClickMaximisesOnlyWhenEnabled) {
  // Both passes build the same plate and send the same double click. Without EnableMaximize the
  // clicked child must stay in its half.
  for (bool enabled : {false, true}) {
    Frame frame;
    CBaseWndPlate plate;
    plate.SetLayout(new CSplitLayout(1, 2, 0.5f, nullptr, nullptr, TRUE));
    auto* a = new ColourPanel(RGB(255, 0, 0));
    auto* b = new ColourPanel(RGB(0, 0, 255));
    plate.AddChild(a);
    plate.AddChild(b);
    if (enabled) plate.EnableMaximize();
    ASSERT_TRUE(plate.CreateChild(RECT{0, 0, 200, 100}, &frame.wnd, NextPanelId(), TRUE));
    Pump();
    // The double click lands on the child, yet it is the plate that must react and rearrange its
    // children.
    b->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    Pump();
    if (!enabled) {
      EXPECT_EQ(plate.GetMaximizedChild(), nullptr);
      EXPECT_PRED2(SameRect, b->Rect(), (RECT{100, 0, 200, 100}));
      continue;
    }
    EXPECT_EQ(plate.GetMaximizedChild(), b);
    EXPECT_PRED2(SameRect, b->Rect(), (RECT{0, 0, 200, 100}));
    EXPECT_PRED2(SameRect, a->Rect(), (RECT{0, 0, 0, 0}));
    QImage image = wp::ui::GrabWindow(plate.m_hWnd);
    // x 20 lies in the first child's half of the normal layout, so blue here shows that the second
    // child now covers it.
    EXPECT_EQ(image.pixelColor(20, 50), QColor(0, 0, 255));
    b->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));  // again: back to the layout
    Pump();
    EXPECT_EQ(plate.GetMaximizedChild(), nullptr);
    EXPECT_PRED2(SameRect, a->Rect(), (RECT{0, 0, 100, 100}));
  }
}

TEST(Plate, DataGoesToVisibleChildrenOnly) {
  Frame frame;
  std::vector<std::string> log;
  CBaseWndPlate plate;
  plate.SetLayout(new CSplitLayout(1, 2, 0.5f, nullptr, nullptr, TRUE));
  auto* a = new ColourPanel(RGB(255, 0, 0), &log, "a");
  auto* b = new ColourPanel(RGB(0, 0, 255), &log, "b");
  plate.AddChild(a);
  plate.AddChild(b);
  ASSERT_TRUE(plate.CreateChild(RECT{0, 0, 200, 100}, &frame.wnd, NextPanelId(), TRUE));
  // Both panels write to one log, so a single comparison shows who was called and in which order.
  // The hidden panel must add nothing.
  b->ShowWindow(SW_HIDE);
  plate.OnStockChanged(TRUE);
  plate.OnData(7, nullptr);
  plate.OnMinuteCursor(12);
  plate.SubscribeData(nullptr, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"a:stock+", "a:data7", "a:minute12", "a:sub3"}));
}

TEST(Plate, SettingTheSameLayoutKeepsIt) {
  CBaseWndPlate plate;
  auto* rule = new CSplitLayout(0, 0, 10, nullptr, nullptr, TRUE);
  plate.SetLayout(rule);
  // The old rule and the new one are the same object here. Deleting the old one on replacement
  // would leave the plate with a dangling pointer.
  plate.SetLayout(rule);
  EXPECT_EQ(plate.GetLayout(), rule);  // not deleted: still usable
  CRectArray out;
  rule->CalcRects(RECT{0, 0, 10, 100}, out);
  EXPECT_EQ(out.GetSize(), 2);
}

// Records what the panel hands to its painter and counts destructions. The counter is reached by
// pointer because it belongs to the test and must outlive the painter.
struct PainterLog : CPanelPainter {
  int* deleted;
  CWnd* owner = nullptr;
  RECT seen{};
  explicit PainterLog(int* d) : deleted(d) {}
  ~PainterLog() override { ++*deleted; }
  int Draw(CDC* dc, const RECT* rect) override {
    seen = *rect;
    dc->FillSolidRect(rect, RGB(0, 99, 0));
    return 1;
  }
  void SetOwner(CWnd* o) override { owner = o; }
};

TEST(StaticWnd, PaintsThroughItsPainterAndOwnsIt) {
  Frame frame;
  int deleted = 0;
  {
    // The inner block ends the panel's life before the last check, so that the deletion of the
    // second painter can be counted.
    CStaticWnd panel;
    auto* painter = new PainterLog(&deleted);
    panel.SetPainter(painter);
    ASSERT_TRUE(panel.CreateChild(RECT{0, 0, 60, 40}, &frame.wnd, NextPanelId(), TRUE));
    // Grabbing the window makes the panel draw, which fills in the painter's rectangle. The
    // painter must be read before the next SetPainter, which deletes it.
    QImage image = wp::ui::GrabWindow(panel.m_hWnd);
    EXPECT_EQ(image.pixelColor(30, 20), QColor(0, 99, 0));
    EXPECT_EQ(painter->owner, &panel);
    EXPECT_PRED2(SameRect, painter->seen, (RECT{0, 0, 60, 40}));
    panel.SetPainter(new PainterLog(&deleted));
    EXPECT_EQ(deleted, 1);
  }
  EXPECT_EQ(deleted, 2);
}

}  // namespace

#include "stock.h"
#include "stock_wnd.h"

namespace {

struct Holder : IStockHolder {
  CStock stock;
  // Counts the requests, which tells a stock fetched anew from one that the panel has kept.
  int asked = 0;
  CStock* GetStock() override {
    ++asked;
    return &stock;
  }
  const char* GetChartName() override { return "MainRline"; }
  BOOL IsHistoryMode() override { return FALSE; }
};

// The least a stock panel needs here: the inherited constructor and a window class name. The test
// creates no window, as the queries work without one.
class QueuePanel : public CStockWnd {
 public:
  using CStockWnd::CStockWnd;
  const char* GetClassName() override { return "QuillTestQueuePanel"; }
};

TEST(StockWnd, AsksItsOwnerForTheStockAtEachUse) {
  Holder holder;
  top50bs_t buy{};
  buy.m_nSide = 1;
  buy.m_nListed = 3;
  buy.m_dwVolumes[0] = 1234;
  holder.stock.GetTop50BS().SetData(buy);
  QueuePanel panel(&holder);
  EXPECT_EQ(panel.GetStock(), &holder.stock);
  OrderQueue first, second;
  EXPECT_TRUE(panel.GetOrderQueues(&first, &second));
  EXPECT_EQ(first.count, 3);
  EXPECT_EQ(first.volumes[0], 12u);
  // No sell record was set, so the second queue stays empty while the call as a whole still
  // succeeds.
  EXPECT_EQ(second.count, 0);
  // Two old series go in, to show that the call both cuts the list to one and clears the old
  // values.
  std::vector<std::vector<float>> series{{1.0f}, {2.0f}};
  EXPECT_TRUE(panel.BuildVolumeRatioSeries(series));
  EXPECT_EQ(series.size(), 1u);  // exactly one series, as long as the minutes (none)
  EXPECT_TRUE(series[0].empty());
  // GetStock, GetOrderQueues and BuildVolumeRatioSeries ask once each. A stock kept from the first
  // call would leave the count at 1.
  EXPECT_EQ(holder.asked, 3);
  const RECT area{100, 0, 340, 10};
  EXPECT_EQ(panel.XToMinuteIndex(&area, 339), 239);
}

TEST(StockWnd, ExternalIndicatorListStartsEmpty) {
  EXPECT_TRUE(GetExtTechList().empty());
  // The list is one shared object returned by reference, so both calls give the same address.
  EXPECT_EQ(&GetExtTechList(), &GetExtTechList());
}

}  // namespace
