// The common controls (report list, tree, tab strip, progress bar, spin
// buttons, tool tips, image lists) and property sheets and wizards.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <algorithm>
#include <set>
#include <vector>

#include "commctrl.h"
#include "datetime_picker.h"
#include "trackbar.h"
#include "propsheet.h"
#include "ui_test_util.h"

using uitest::Grab;
using uitest::Host;
using uitest::Pump;
using uitest::WidgetOf;

// Exercises the common controls, property sheets, date-time picker and slider, checking what they
// report, paint and tell their parent. The control tests create a Host window as parent, put the
// control in it, then act through its methods or through simulated Qt mouse and key events, with
// Pump letting pending events run. They clear host.notices just before an action where an earlier
// notice could otherwise satisfy Saw. The property sheet tests have no Host: they queue their
// steps on a timer, because DoModal does not return until the sheet closes.
TEST(CommonControls, ReportListsHoldColumnsRowsDataChecksAndSelection) {
  Host host;
  ASSERT_TRUE(host.Make(400, 300));
  CListCtrl list;
  ASSERT_TRUE(list.Create(LVS_REPORT | LVS_SINGLESEL | WS_VISIBLE | WS_BORDER, CRect(0, 0, 400, 300), &host, 1348));
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
  EXPECT_EQ(list.InsertColumn(0, "时间", LVCFMT_LEFT, 160), 0);
  EXPECT_EQ(list.InsertColumn(1, "标题", LVCFMT_LEFT, 200), 1);
  EXPECT_EQ(list.GetColumnWidth(0), 160);
  // The rows get data 100, 101 and 102, which identifies them later when inserting and sorting
  // change their indexes.
  for (int i = 0; i < 3; ++i) {
    CString t;
    t.Format("09:3%d", i);
    int at = list.InsertItem(i, t);
    list.SetItemText(at, 1, i == 1 ? "公告" : "新闻");
    list.SetItemData(at, DWORD_PTR(100 + i));
  }
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(1, 1), CString("公告"));
  EXPECT_EQ(list.GetItemData(2), DWORD_PTR(102));
  // Inserting before shifts the rest.
  list.InsertItem(0, "09:29");
  EXPECT_EQ(list.GetItemText(1, 0), CString("09:30"));
  EXPECT_EQ(list.GetItemData(1), DWORD_PTR(100));
  host.notices.clear();
  // The second argument holds the new values and the third the mask of bits to change; a bit
  // outside the mask would be left alone.
  list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1348, LVN_ITEMCHANGED));
  EXPECT_FALSE(list.GetCheck(3));
  list.SetCheck(3, TRUE);
  EXPECT_TRUE(list.GetCheck(3));
  // A click on a row selects it and tells the parent.
  Pump();
  CRect row;
  ASSERT_TRUE(list.GetItemRect(0, &row, 0));
  auto* view = WidgetOf(list)->findChild<QTreeWidget*>();
  ASSERT_NE(view, nullptr);
  host.notices.clear();
  // visualItemRect gives viewport coordinates, so the click below goes to the viewport and not to
  // the view around it.
  QPoint p = view->visualItemRect(view->topLevelItem(0)).center() + QPoint(40, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
  Pump();
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1348, NM_CLICK));
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1348, LVN_ITEMCHANGED));
  EXPECT_EQ(list.HitTest(CPoint(row.left + 50, row.top + row.Height() / 2)), 0);
  // A single-selection list selects one row when the program selects another.
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
  // Sorting by the data keeps texts and data together.
  list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return int(b - a); }, 0);
  EXPECT_EQ(list.GetItemData(0), DWORD_PTR(102));
  EXPECT_EQ(list.GetItemText(0, 1), CString("新闻"));
  list.DeleteItem(0);
  EXPECT_EQ(list.GetItemCount(), 3);
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
}

// A list made in list view shows its items' texts in one column, without
// a header and without columns of its own.
TEST(CommonControls, ListViewListsShowTheirTextsWithoutColumns) {
  Host host;
  ASSERT_TRUE(host.Make(200, 200));
  CListCtrl list;
  ASSERT_TRUE(list.Create(LVS_LIST | WS_VISIBLE, CRect(0, 0, 200, 200), &host, 1338));
  list.SetExtendedStyle(LVS_EX_CHECKBOXES);
  EXPECT_EQ(list.InsertItem(0, "能量潮指标(OBV)"), 0);
  EXPECT_EQ(list.InsertItem(1, "成交量变异率(VR)"), 1);
  list.SetCheck(1, TRUE);
  // findChild looks only at descendants, so the cast that follows covers a control whose own
  // widget is the tree.
  auto* view = uitest::WidgetOf(list)->findChild<QTreeWidget*>();
  if (!view) view = qobject_cast<QTreeWidget*>(uitest::WidgetOf(list));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isHeaderHidden());
  ASSERT_EQ(view->columnCount(), 1);
  EXPECT_EQ(view->topLevelItem(1)->text(0), QString::fromUtf8("成交量变异率(VR)"));
  // The test inserts no column and so sets no width; a row of 100 pixels or less would mean the
  // single column did not open up for the texts.
  EXPECT_GT(view->visualItemRect(view->topLevelItem(0)).width(), 100);
  EXPECT_TRUE(list.GetCheck(1));
  EXPECT_FALSE(list.GetCheck(0));
}

TEST(CommonControls, TreesNestItemsWithStableHandlesAndReportSelection) {
  Host host;
  ASSERT_TRUE(host.Make(300, 300));
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_VISIBLE,
                          CRect(0, 0, 300, 300), &host, 1201));
  HTREEITEM kline = tree.InsertItem("K线指标");
  HTREEITEM ma = tree.InsertItem("MA", kline);
  HTREEITEM macd = tree.InsertItem("MACD", kline);
  // The third argument names the sibling to insert after, so the order becomes MA, BOLL, MACD
  // although BOLL was added last. The sibling checks below walk exactly that chain.
  HTREEITEM boll = tree.InsertItem("BOLL", kline, ma);  // after MA
  tree.SetItemData(macd, 34080);
  EXPECT_EQ(tree.GetChildItem(kline), ma);
  EXPECT_EQ(tree.GetNextSiblingItem(ma), boll);
  EXPECT_EQ(tree.GetNextSiblingItem(boll), macd);
  EXPECT_EQ(tree.GetParentItem(macd), kline);
  EXPECT_EQ(tree.GetItemData(macd), DWORD_PTR(34080));
  EXPECT_EQ(tree.GetItemText(boll), CString("BOLL"));
  EXPECT_EQ(tree.GetCount(), 4u);
  EXPECT_TRUE(tree.ItemHasChildren(kline));
  host.notices.clear();
  tree.SelectItem(macd);
  EXPECT_EQ(tree.GetSelectedItem(), macd);
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1201, TVN_SELCHANGED));
  tree.Expand(kline, TVE_EXPAND);
  EXPECT_TRUE(tree.GetItemState(kline, TVIS_EXPANDED));
  // A deleted item's handle finds nothing afterwards.
  tree.DeleteItem(ma);
  // The dead handle is used on purpose: the control has to notice that the item is gone and answer
  // with an empty text.
  EXPECT_EQ(tree.GetItemText(ma), CString());
  EXPECT_EQ(tree.GetChildItem(kline), boll);
  // Deleting a parent takes its children along. K线指标, BOLL and MACD are the three items left, so
  // the count drops to 0 and the handle of BOLL goes dead without being deleted itself.
  tree.DeleteItem(kline);
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetItemText(boll), CString());
}

// A parent that refuses TVN_SELCHANGING keeps the selection where it is,
// whether the move comes from the program, a click or the arrow keys.
TEST(CommonControls, TreesAskBeforeTheSelectionMovesAndKeepItWhenRefused) {
  // Answers TVN_SELCHANGING with 1 to refuse the move or 0 to allow it, and notes the data of the
  // items at both ends. The items carry 1, 9 and 24, so the numbers tell which move was asked
  // about.
  struct Refusing : Host {
    bool refuse = false;
    int asked = 0;
    DWORD_PTR askedFrom = 0, askedTo = 0;
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override {
      // The base goes first, so the answer written to *result below is the one that stands.
      Host::OnNotify(w, l, result);
      // A notification structure begins with an NMHDR, so the code can be read through this cast
      // whatever the notice is; itemOld and itemNew are read only once the code shows they are
      // there.
      auto* nm = reinterpret_cast<NMTREEVIEW*>(l);
      if (nm->hdr.code == TVN_SELCHANGING) {
        ++asked;
        askedFrom = nm->itemOld.lParam;
        askedTo = nm->itemNew.lParam;
        *result = refuse ? 1 : 0;
      }
      return TRUE;
    }
  } host;
  ASSERT_TRUE(host.Make(300, 300));
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_VISIBLE,
                          CRect(0, 0, 300, 300), &host, 1201));
  HTREEITEM a = tree.InsertItem("MA");
  HTREEITEM b = tree.InsertItem("MACD");
  HTREEITEM c = tree.InsertItem("KDJ");
  tree.SetItemData(a, 1);
  tree.SetItemData(b, 9);
  tree.SetItemData(c, 24);
  tree.SelectItem(a);
  ASSERT_EQ(tree.GetSelectedItem(), a);
  EXPECT_EQ(host.askedTo, DWORD_PTR(1));

  host.refuse = true;
  host.notices.clear();
  tree.SelectItem(b);
  EXPECT_EQ(tree.GetSelectedItem(), a);
  EXPECT_FALSE(host.Saw(WM_NOTIFY, 1201, TVN_SELCHANGED));
  EXPECT_EQ(host.askedFrom, DWORD_PTR(1));
  EXPECT_EQ(host.askedTo, DWORD_PTR(9));

  QWidget* w = uitest::WidgetOf(tree);
  auto* view = w->findChild<QTreeWidget*>();
  ASSERT_NE(view, nullptr);
  uitest::Pump();
  QPoint at = view->visualItemRect(view->topLevelItem(2)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  uitest::Pump();
  EXPECT_EQ(tree.GetSelectedItem(), a);
  // Qt keeps the current item and the selected items apart, so a refused click could restore one
  // and leave the other moved. Both are checked, on the old item and on the clicked one.
  EXPECT_TRUE(tree.GetItemState(a, TVIS_SELECTED));
  EXPECT_FALSE(tree.GetItemState(c, TVIS_SELECTED)) << "the refused click selects nothing";
  // Down would go from MA to MACD. Keys are sent to the view itself, while the mouse clicks go to
  // its viewport.
  QTest::keyClick(view, Qt::Key_Down);
  uitest::Pump();
  EXPECT_EQ(tree.GetSelectedItem(), a);

  host.refuse = false;
  // The same click at the same point now gets through, which shows that the refusal held the
  // selection earlier and not a click that missed.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  uitest::Pump();
  EXPECT_EQ(tree.GetSelectedItem(), c);
  EXPECT_TRUE(tree.GetItemState(c, TVIS_SELECTED));
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1201, TVN_SELCHANGED));
}

TEST(CommonControls, TabStripsSwitchByClickAndAnswerTheirMessages) {
  Host host;
  ASSERT_TRUE(host.Make(300, 100));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(0, 0, 300, 100), &host, 1000));
  // The mask says which fields count: here the text and lParam, so the image of -1 is not read.
  // The structure is reused for the second tab with both of those fields replaced.
  TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<char*>("行情"), 0, -1, 34001};
  tabs.InsertItem(0, &item);
  item.pszText = const_cast<char*>("分时");
  item.lParam = 34002;
  tabs.InsertItem(1, &item);
  // Nothing has selected a tab yet; the first one inserted becomes the current one.
  EXPECT_EQ(tabs.GetCurSel(), 0);
  QImage first = Grab(tabs);
  CRect second;
  ASSERT_TRUE(tabs.GetItemRect(1, &second));
  host.notices.clear();
  QTest::mouseClick(WidgetOf(tabs), Qt::LeftButton, Qt::NoModifier, QPoint(second.CenterPoint().x, second.CenterPoint().y));
  Pump();
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1000, TCN_SELCHANGING));
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1000, TCN_SELCHANGE));
  EXPECT_NE(Grab(tabs), first);
  // The raw messages the child frames read.
  TCITEM out{TCIF_PARAM, 0, 0, nullptr, 0, 0, 0};
  // Only TCIF_PARAM is asked for, so the null text pointer is never needed. After the click
  // TCM_GETCURSEL gives 1, and that tab was inserted with 34002.
  ASSERT_TRUE(tabs.SendMessage(TCM_GETITEM, WPARAM(tabs.SendMessage(TCM_GETCURSEL)), reinterpret_cast<LPARAM>(&out)));
  EXPECT_EQ(out.lParam, 34002);
  CRect display(0, 0, 300, 100);
  // FALSE turns the window rectangle into the area left for a page, so the top has to move down
  // past the tabs.
  tabs.AdjustRect(FALSE, &display);
  EXPECT_GT(display.top, 0);
  EXPECT_LT(display.Height(), 100);
}

// A multi-line strip too narrow for its tabs wraps them into rows within
// its width, each caption whole; the selected tab's row stands next to the
// body, and a click on a tab of another row brings that row there. A strip
// of one line keeps its tabs in one row whatever its width.
TEST(CommonControls, MultiLineTabStripsWrapTheirTabsIntoRowsWithEveryCaptionWhole) {
  const char* captions[] = {"特色指标", "Ostrel特色指标", "常用指标", "趋势指标", "能量类指标", "摆动类指标"};
  // The two passes differ only in TCS_MULTILINE, so any difference in layout comes from that
  // style.
  for (DWORD style : {DWORD(TCS_MULTILINE), DWORD(0)}) {
    SCOPED_TRACE(style ? "multi-line" : "one line");
    Host host;
    ASSERT_TRUE(host.Make(360, 200));
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE | style, CRect(0, 0, 340, 180), &host, 1000));
    for (int i = 0; i < 6; ++i) tabs.InsertItem(i, captions[i]);
    Pump();
    CClientDC dc(&tabs);
    // Captions must be measured in the font of the strip, or the width check would compare against
    // other glyphs. The old font is put back on both ways out of the loop body, before dc is
    // destroyed.
    CFont* old = dc.SelectObject(tabs.GetFont());
    auto rects = [&] {
      std::vector<CRect> out(6);
      for (int i = 0; i < 6; ++i) EXPECT_TRUE(tabs.GetItemRect(i, &out[size_t(i)]));
      return out;
    };
    std::vector<CRect> r = rects();
    // Tabs of one row share a top, so the number of distinct tops is the number of rows.
    std::set<int> tops;
    for (int i = 0; i < 6; ++i) tops.insert(r[size_t(i)].top);
    if (!style) {
      EXPECT_EQ(tops.size(), 1u);
      EXPECT_GT(r[5].right, 340) << "the last tab runs past the edge";
      dc.SelectObject(old);
      continue;
    }
    ASSERT_GE(tops.size(), 2u);
    int lowest = 0;
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(captions[i]);
      EXPECT_GE(r[size_t(i)].left, 0);
      EXPECT_LE(r[size_t(i)].right, 340);
      EXPECT_GE(r[size_t(i)].Width(), dc.GetTextExtent(captions[i]).cx + 6) << "the caption whole, with a margin";
      // With j below i each pair is tested once, 15 pairs for the six tabs. IntersectRect returns
      // FALSE when two rectangles share no area.
      for (int j = 0; j < i; ++j) {
        CRect both;
        EXPECT_FALSE(both.IntersectRect(&r[size_t(i)], &r[size_t(j)])) << captions[j];
      }
      lowest = std::max(lowest, int(r[size_t(i)].bottom));
    }
    // No tab has been chosen so far, so tab 0 is the selected one and its row must be the bottom
    // one.
    EXPECT_EQ(r[0].bottom, lowest) << "the selected tab's row is next to the body";
    CRect body(0, 0, 340, 180);
    tabs.AdjustRect(FALSE, &body);
    EXPECT_GE(body.top, lowest) << "the body starts below every row";
    // A click on the last tab, in a row away from the body.
    ASSERT_LT(r[5].bottom, lowest);
    QTest::mouseClick(WidgetOf(tabs), Qt::LeftButton, Qt::NoModifier, QPoint(r[5].CenterPoint().x, r[5].CenterPoint().y));
    Pump();
    EXPECT_EQ(tabs.GetCurSel(), 5);
    // The rectangles are read again because the click rearranges the rows. The value of lowest is
    // kept from before, so the checks also require the strip to keep its height.
    r = rects();
    EXPECT_EQ(r[5].bottom, lowest) << "its row came next to the body";
    EXPECT_LT(r[0].bottom, lowest);
    dc.SelectObject(old);
  }
}

TEST(CommonControls, ProgressBarsFillTheirShareAndAnEmptyRangeDrawsNothing) {
  Host host;
  ASSERT_TRUE(host.Make(300, 100));
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 200, 20), &host, 1524));
  bar.SetRange32(0, 10000);
  bar.SetPos(6666);
  EXPECT_EQ(bar.GetPos(), 6666);
  QImage two = Grab(bar);
  QColor hl(GetRValue(GetSysColor(COLOR_HIGHLIGHT)), GetGValue(GetSysColor(COLOR_HIGHLIGHT)),
            GetBValue(GetSysColor(COLOR_HIGHLIGHT)));
  // 6666 of 10000 fills about 133 of the 200 pixels, so x = 100 lies inside the bar and x = 180
  // beyond it.
  EXPECT_EQ(two.pixelColor(100, 10), hl);
  EXPECT_NE(two.pixelColor(180, 10), hl);
  bar.SetPos(20000);  // clamped to the range
  EXPECT_EQ(bar.GetPos(), 10000);
  // A range from 5 to 5 has no length to take a share of; the bar must paint no fill instead of
  // dividing by zero.
  bar.SetRange32(5, 5);
  QImage empty = Grab(bar);
  EXPECT_NE(empty.pixelColor(100, 10), hl);
}

TEST(CommonControls, SpinButtonsStepTheirBuddyAndLetTheParentRefuse) {
  // Vetoes a step by answering UDN_DELTAPOS with a nonzero result, which the control must respect
  // before it changes the position or the buddy's text.
  class Refusing : public Host {
   public:
    bool refuse = false;
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override {
      auto* nm = reinterpret_cast<NMUPDOWN*>(l);
      Host::OnNotify(w, l, result);
      if (nm->hdr.code == UDN_DELTAPOS) *result = refuse ? 1 : 0;
      return TRUE;
    }
  };
  Refusing host;
  ASSERT_TRUE(host.Make(300, 100));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 80, 32), &host, 1373));
  CSpinButtonCtrl spin;
  // UDS_AUTOBUDDY takes the window created just before as the buddy, so the edit has to be made
  // first. UDS_SETBUDDYINT writes the position into it as text, and UDS_ALIGNRIGHT places the spin
  // at its right edge.
  ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                          CRect(0, 0, 16, 22), &host, 1374));
  EXPECT_EQ(spin.GetBuddy(), &edit);
  CRect er, sr;
  edit.GetWindowRect(&er);
  spin.GetWindowRect(&sr);
  EXPECT_EQ(sr.left, er.right);  // placed against the buddy's right edge
  spin.SetRange32(1, 10);
  spin.SetPos32(3);
  EXPECT_EQ(edit.GetWindowTextString(), CString("3"));
  Pump();
  QWidget* w = WidgetOf(spin);
  // Two pixels from the top hits the up half; the later click two pixels from the bottom hits the
  // down half.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, 2));
  Pump();
  EXPECT_EQ(spin.GetPos32(), 4);
  EXPECT_EQ(edit.GetWindowTextString(), CString("4"));
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1374, UDN_DELTAPOS));
  host.refuse = true;
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() - 2));
  Pump();
  // An accepted step down would have given 3.
  EXPECT_EQ(spin.GetPos32(), 4);
  // The buddy's text is the position.
  edit.SetWindowText("9");
  EXPECT_EQ(spin.GetPos32(), 9);
}

TEST(CommonControls, ToolTipsShowTheTextOfTheToolUnderThePointer) {
  Host host;
  ASSERT_TRUE(host.Make(300, 100));
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&host));
  // A delay of one millisecond lets the 15 ms waits below be enough for the tip to appear.
  tips.SetDelayTime(1);
  CRect left(0, 0, 100, 100), right(100, 0, 200, 100);
  tips.AddTool(&host, "上证指数", &left, 1);
  // LPSTR_TEXTCALLBACK stores no text: the control asks the parent through TTN_NEEDTEXTA when it
  // needs one. The handler below fills szText, where snprintf keeps to the buffer's size and ends
  // the string.
  tips.AddTool(&host, LPSTR_TEXTCALLBACK, &right, 2);
  host.MapNotify(2, int(TTN_NEEDTEXTA), [](NMHDR* nm, LRESULT*) {
    auto* info = reinterpret_cast<NMTTDISPINFO*>(nm);
    std::snprintf(info->szText, sizeof info->szText, "%s", "深证成指");
  });
  EXPECT_EQ(tips.GetToolCount(), 2);
  Pump();
  QTest::mouseMove(WidgetOf(host), QPoint(50, 50));
  Pump();
  QTest::qWait(15);
  Pump();
  EXPECT_EQ(tips.CurrentText(), CString("上证指数"));
  QTest::mouseMove(WidgetOf(host), QPoint(150, 50));
  Pump();
  QTest::qWait(15);
  Pump();
  EXPECT_EQ(tips.CurrentText(), CString("深证成指"));
}

TEST(CommonControls, ImageListsCutStripsAndKeepTheMaskTransparent) {
  QImage strip(48, 16, QImage::Format_RGB32);
  strip.fill(QColor(0, 255, 0));  // the mask colour
  // The red square covers x 20 to 27 of the strip, which is x 4 to 11 of the second 16-pixel
  // image.
  for (int y = 4; y < 12; ++y)
    for (int x = 20; x < 28; ++x) strip.setPixelColor(x, y, QColor(200, 0, 0));
  HBITMAP bmp = wp::ui::BitmapFromImage(strip);
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1));
  // Add returns the index of the first image it made, while one call cuts the 48-pixel strip into
  // 48 / 16 = 3 images.
  EXPECT_EQ(list.Add(CBitmap::FromHandle(bmp), RGB(0, 255, 0)), 0);
  EXPECT_EQ(list.GetImageCount(), 3);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap target;
  target.CreateCompatibleBitmap(&dc, 16, 16);
  CBitmap* old = dc.SelectObject(&target);
  // A blue ground tells the outcomes apart: at (1, 1) green would mean the mask colour was
  // painted, and blue means it was left out. The point (8, 8) lies in the red square.
  dc.FillSolidRect(0, 0, 16, 16, RGB(0, 0, 255));
  list.Draw(&dc, 1, CPoint(0, 0), ILD_TRANSPARENT);
  dc.SelectObject(old);
  QImage drawn = wp::ui::ImageOfBitmap(target);
  EXPECT_EQ(drawn.pixelColor(8, 8), QColor(200, 0, 0));
  EXPECT_EQ(drawn.pixelColor(1, 1), QColor(0, 0, 255));
  DeleteObject(bmp);
}

namespace {

constexpr UINT kPageA = 61001, kPageB = 61002;

// Both page constructors call this, so the flag keeps the templates from being registered again
// for every page object. The control ids 101 and 201 must match those in the DDX calls and in the
// tests.
void RegisterPages() {
  static bool done = false;
  if (done) return;
  done = true;
  DialogTemplate a;
  a.caption = "K线指标";
  a.cx = 180;
  a.cy = 100;
  a.items = {{"Edit", "", 101, 7, 7, 60, 14, WS_TABSTOP | WS_BORDER}};
  DialogTemplate b;
  b.caption = "分时指标";
  b.cx = 200;
  b.cy = 80;
  b.items = {{"Button", "显示", 201, 7, 7, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP}};
  wp::ui::RegisterDialog(nullptr, kPageA, a);
  wp::ui::RegisterDialog(nullptr, kPageB, b);
}

class PageA : public CPropertyPage {
 public:
  PageA() : CPropertyPage(kPageA) { RegisterPages(); }
  int value = 5;
  int applied = 0, shown = 0;
  // The same function loads the control from value and saves it back, depending on the direction
  // held in dx. The range check follows the DDX_Text of the same field, since a failed DDV sends
  // the user back to the control last exchanged.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 101, value);
    DDV_MinMaxInt(dx, value, 1, 99);
  }
  BOOL OnSetActive() override {
    ++shown;
    return TRUE;
  }
  BOOL OnApply() override {
    ++applied;
    return CPropertyPage::OnApply();
  }
};

class PageB : public CPropertyPage {
 public:
  PageB() : CPropertyPage(kPageB) { RegisterPages(); }
  int check = 0;
  void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 201, check); }
};

}  // namespace

TEST(PropertySheets, PagesSwitchByTabsAndAFailedPageKeepsTheSheetOnIt) {
  PageA a;
  PageB b;
  CPropertySheet sheet("指标选择");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  std::string message;
  int afterBadSwitch = -1;
  bool bMadeLate = false;
  // DoModal runs its own event loop, so the steps are queued beforehand and start once that loop
  // turns. Capturing locals by reference works because they outlive the DoModal call.
  // PressButton(IDOK) at the end is what lets the call return.
  QTimer::singleShot(0, [&] {
    bMadeLate = b.m_hWnd == 0;  // pages are made when first shown
    CTabCtrl* tabs = sheet.GetTabControl();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetItemCount(), 2);
    // A bad value on page A keeps the sheet on it.
    a.SetDlgItemText(101, "500");
    // Has to be set up before the switch: 500 fails the 1 to 99 check, and the message box opens
    // inside SetActivePage, which would otherwise wait for an answer.
    uitest::AnswerNextBox(&message);
    sheet.SetActivePage(1);
    afterBadSwitch = sheet.GetActiveIndex();
    a.SetDlgItemText(101, "42");
    sheet.SetActivePage(1);
    b.CheckDlgButton(201, BST_CHECKED);
    sheet.PressButton(IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(bMadeLate);
  EXPECT_EQ(afterBadSwitch, 0);
  EXPECT_EQ(message, "请输入一个介于 1 和 99 之间的整数。");
  EXPECT_EQ(a.value, 42);
  // OK applies the page once; the refused and the accepted switch validate it without applying.
  // The count in shown stays at 1 as well, so a refused switch must not activate the page a second
  // time.
  EXPECT_EQ(a.applied, 1);
  EXPECT_EQ(b.check, 1);
  EXPECT_EQ(a.shown, 1);
}

TEST(PropertySheets, WizardsGoNextAndBackAndEndWithFinish) {
  // Lets the test choose the page's answer to Next: -1 keeps the wizard on the page and 0 moves it
  // to the following one.
  class Step : public PageA {
   public:
    LRESULT next = 0;
    LRESULT OnWizardNext() override { return next; }
  };
  Step first;
  PageB second;
  CPropertySheet wizard("升级向导");
  wizard.AddPage(&first);
  wizard.AddPage(&second);
  wizard.SetWizardMode();
  std::vector<int> visited;
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(wizard.GetTabControl(), nullptr);
    visited.push_back(wizard.GetActiveIndex());
    first.next = -1;  // the page refuses
    wizard.PressButton(ID_WIZNEXT);
    visited.push_back(wizard.GetActiveIndex());
    first.next = 0;
    wizard.PressButton(ID_WIZNEXT);
    visited.push_back(wizard.GetActiveIndex());
    wizard.PressButton(ID_WIZBACK);
    visited.push_back(wizard.GetActiveIndex());
    wizard.PressButton(ID_WIZNEXT);
    // PSWIZB_FINISH puts Finish in the place of Next, so one of the two is hidden, as the checks
    // below require.
    wizard.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    EXPECT_TRUE(wizard.GetDlgItem(int(ID_WIZFINISH))->IsWindowVisible());
    EXPECT_FALSE(wizard.GetDlgItem(int(ID_WIZNEXT))->IsWindowVisible());
    wizard.PressButton(ID_WIZFINISH);
  });
  EXPECT_EQ(wizard.DoModal(), INT_PTR(ID_WIZFINISH));
  // The entries are the start, the refused Next, the accepted Next and Back. The last Next is not
  // recorded, and it brings the wizard to the second page for Finish.
  EXPECT_EQ(visited, (std::vector<int>{0, 0, 1, 0}));
}

// ---- the date-time picker and the slider ----

namespace {

// Leaves wDayOfWeek at 0, so the 2 read back for 2 January 2024 has to be worked out by the
// control, counting from Sunday as 0.
SYSTEMTIME Time(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t{};
  t.wYear = WORD(year);
  t.wMonth = WORD(month);
  t.wDay = WORD(day);
  t.wHour = WORD(hour);
  t.wMinute = WORD(minute);
  t.wSecond = WORD(second);
  return t;
}

// Scroll codes the parent heard from a slider, and the notices.
class ScrollHost : public Host {
 public:
  std::vector<UINT> scrolls;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The low word of wParam is the scroll code. The message still goes on to Host, so its usual
    // handling is not lost.
    if (message == WM_HSCROLL) scrolls.push_back(LOWORD(wParam));
    return Host::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST(CommonControls, DateTimePickersKeepATimeThatArrowsKeysAndDigitsChange) {
  Host host;
  ASSERT_TRUE(host.Make(300, 100));
  CDateTimeCtrl clock;
  ASSERT_TRUE(clock.Create(WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT, CRect(10, 10, 110, 32), &host, 1500));
  SYSTEMTIME t = Time(2024, 1, 2, 9, 30, 0);
  ASSERT_TRUE(clock.SetTime(&t));
  SYSTEMTIME got{};
  ASSERT_EQ(clock.GetTime(&got), DWORD(GDT_VALID));
  EXPECT_EQ(got.wHour, 9);
  EXPECT_EQ(got.wMinute, 30);
  EXPECT_EQ(got.wDayOfWeek, 2) << "2024-01-02 was a Tuesday";
  EXPECT_EQ(clock.SendMessage(DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
  SYSTEMTIME bad = Time(2024, 2, 30, 9, 0, 0);
  EXPECT_FALSE(clock.SetTime(&bad)) << "no 30 February";
  EXPECT_FALSE(clock.SetTime(nullptr)) << "no empty time without DTS_SHOWNONE";
  const QImage before = Grab(clock);

  // The hours field is chosen first; Up wraps 23 to 0, Right moves on.
  clock.SetFocus();
  host.notices.clear();
  QWidget* w = WidgetOf(clock);
  QTest::keyClick(w, Qt::Key_Up);
  Pump();
  clock.GetTime(&got);
  EXPECT_EQ(got.wHour, 10);
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1500, DTN_DATETIMECHANGE));
  EXPECT_NE(Grab(clock), before);
  QTest::keyClick(w, Qt::Key_Right);
  // Down takes the minutes from 30 to 29, then the typed 45 replaces that value and is not
  // appended to it.
  QTest::keyClick(w, Qt::Key_Down);
  QTest::keyClicks(w, "45");
  Pump();
  clock.GetTime(&got);
  EXPECT_EQ(got.wMinute, 45) << "typed after the arrow";
  // No arrow key comes before this: the second digit completed the minutes and moved the choice to
  // the seconds, where 77 is held at 59.
  QTest::keyClicks(w, "77");
  Pump();
  clock.GetTime(&got);
  EXPECT_EQ(got.wSecond, 59) << "a typed value stops at the field's end";
  EXPECT_EQ(got.wHour, 10);

  // The date form in the long style, limited to a range.
  CDateTimeCtrl date;
  ASSERT_TRUE(date.Create(WS_VISIBLE | DTS_LONGDATEFORMAT, CRect(10, 40, 160, 62), &host, 1499));
  t = Time(2024, 1, 31, 0, 0, 0);
  date.SetTime(&t);
  SYSTEMTIME low = Time(2011, 1, 1, 0, 0, 0), high = Time(2024, 2, 29, 0, 0, 0);
  date.SetRange(&low, &high);
  date.SetFocus();
  QWidget* dw = WidgetOf(date);
  // The year is the first field, so Right reaches the month. Up turns 31 January into February,
  // whose last day in 2024 is the 29th, just on the upper limit; one more Up would pass it and is
  // not taken.
  QTest::keyClick(dw, Qt::Key_Right);
  QTest::keyClick(dw, Qt::Key_Up);
  Pump();
  date.GetTime(&got);
  EXPECT_EQ(got.wMonth, 2);
  EXPECT_EQ(got.wDay, 29) << "the day stays inside February";
  QTest::keyClick(dw, Qt::Key_Up);
  Pump();
  date.GetTime(&got);
  EXPECT_EQ(got.wMonth, 2) << "March 2024 is past the range";
  // A click on the up arrow changes the chosen field.
  QTest::keyClick(dw, Qt::Key_Home);
  QTest::mouseClick(dw, Qt::LeftButton, Qt::NoModifier, QPoint(dw->width() - 4, 3));
  Pump();
  date.GetTime(&got);
  EXPECT_EQ(got.wYear, 2024) << "2025 is past the range";
  QTest::mouseClick(dw, Qt::LeftButton, Qt::NoModifier, QPoint(dw->width() - 4, dw->height() - 3));
  Pump();
  date.GetTime(&got);
  EXPECT_EQ(got.wYear, 2023);
}

TEST(CommonControls, SlidersMoveByDragClickAndKeysAndTellTheReleaseOfTheCapture) {
  ScrollHost host;
  ASSERT_TRUE(host.Make(400, 100));
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS, CRect(0, 10, 400, 40), &host, 1504));
  slider.SetRange(1, 14401);
  slider.SetTicFreq(1);
  slider.SetPos(1);
  EXPECT_EQ(slider.GetRangeMin(), 1);
  EXPECT_EQ(slider.GetRangeMax(), 14401);
  // The range spans 14401 - 1 = 14400, and a fifth of that is 2880.
  EXPECT_EQ(slider.SendMessage(TBM_GETPAGESIZE), 2880) << "a range makes the page a fifth of it";
  slider.SetPos(20000);
  EXPECT_EQ(slider.GetPos(), 14401) << "clamped to the range";
  slider.SetPos(1);
  Pump();
  const QImage atStart = Grab(slider);

  // A drag of the thumb from the left end to the middle.
  QWidget* w = WidgetOf(slider);
  const int y = 12;
  // At position 1 the thumb stands at the left end, so x = 7 catches it; a press on the channel
  // would move by a page instead of starting a drag.
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, y));
  QTest::mouseMove(w, QPoint(200, y));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, y));
  Pump();
  // One pixel of the roughly 400 stands for about 36 positions or a little more, so the middle
  // cannot be hit exactly; 200 allows for about five pixels.
  EXPECT_NEAR(slider.GetPos(), 7200, 200);
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1504, NM_RELEASEDCAPTURE));
  ASSERT_FALSE(host.scrolls.empty());
  EXPECT_EQ(host.scrolls.back(), TB_ENDTRACK);
  EXPECT_NE(Grab(slider), atStart);

  // A click on the channel right of the thumb moves a page.
  const int dragged = slider.GetPos();
  // Set after the range, because SetRange makes a page size of its own. The click at 380 must then
  // move by 600, not jump to the pointer.
  slider.SetPageSize(600);
  host.notices.clear();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(380, y));
  Pump();
  EXPECT_EQ(slider.GetPos(), dragged + 600);
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1504, NM_RELEASEDCAPTURE));

  // Keys move a line and the ends without releasing a capture.
  host.notices.clear();
  slider.SetFocus();
  QTest::keyClick(w, Qt::Key_Left);
  Pump();
  // One line back from dragged + 600 gives dragged + 599.
  EXPECT_EQ(slider.GetPos(), dragged + 599);
  QTest::keyClick(w, Qt::Key_End);
  Pump();
  EXPECT_EQ(slider.GetPos(), 14401);
  EXPECT_FALSE(host.Saw(WM_NOTIFY, 1504, NM_RELEASEDCAPTURE));
}
