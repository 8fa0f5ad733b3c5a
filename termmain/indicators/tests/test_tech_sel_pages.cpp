// The indicator selection pages in the sheets the charts build, in their
// order: ticks by clicks on boxes and list rows, the ticks the pages pass
// to each other, what OK leaves in the maps and what Cancel leaves.
#include <gtest/gtest.h>

#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "names.h"
#include "tech_sel_pages.h"
#include "ui_test_util.h"
#include "xf_property_sheet_ex.h"

using uitest::Pump;
using uitest::WidgetOf;

namespace {

// The K-line indicator sheet's pages, added in their order.
struct IndicatorSheet {
  CTechSelL1Page special;
  CTechSelOstrelPage ostrel;
  CTechSelBasePage base;
  CTechSelTrendPage trend;
  CTechSelVOLPage volume;
  CTechSelSwingPage swing;
  // Declared after the pages so that it is destroyed before them: the sheet is given pointers to
  // these members, and members go in reverse order.
  CXFPropertySheetEx sheet{IDS_TECH_SELECT};

  IndicatorSheet() {
    // This order fixes the page indexes. The kTechSel...Pos constants must agree with it, and the
    // tests that call Show(sheet, 1) rely on ostrel standing second.
    for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{&special, &ostrel, &base, &trend, &volume, &swing})
      sheet.AddPage(p);
  }
};

// Runs a sheet modally; script drives it and ends it.
INT_PTR RunSheet(CPropertySheet& sheet, std::function<void(CPropertySheet&)> script) {
  // Set before the script runs, because the script pumps events: if the poll were entered again
  // meanwhile, it must not start the script a second time.
  bool ran = false;
  // The poll is set up before DoModal, which blocks until the sheet closes. Until the sheet's
  // window exists and is visible the callback returns false and is tried again.
  uitest::RetryUntil([&] {
    if (!::IsWindow(sheet.m_hWnd) || !sheet.IsWindowVisible()) return false;
    if (!ran) {
      ran = true;
      Pump(2);
      script(sheet);
    }
    return true;
  });
  // Returns once the script has closed the sheet with PressOK or PressCancel, so each script has
  // to end with one of them. The result is the id of that button.
  return sheet.DoModal();
}

// ASSERT macros need a function that returns void, and a failure leaves this helper alone: the
// calling script carries on.
void Show(CPropertySheet& sheet, int page) {
  ASSERT_TRUE(sheet.SetActivePage(page));
  Pump(2);
}

void ClickBox(CWnd* page, int id) {
  CWnd* b = page->GetDlgItem(id);
  ASSERT_NE(b, nullptr) << id;
  // A real mouse click on the Qt widget behind the control makes the page's own click handling
  // run, which is what passes ticks on. Setting the check state directly would not exercise that.
  // The point lies near the top left corner.
  QTest::mouseClick(WidgetOf(*b), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  Pump(3);
}

// Reads the control and not the page's map, so a test can compare what is displayed with what is
// stored. It serves radio buttons as well.
bool Ticked(CWnd* page, int id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }

CListCtrl* ListOf(CWnd* page, int id) { return static_cast<CListCtrl*>(page->GetDlgItem(id)); }

// The control's widget may be the tree itself or a wrapper around it. Returns null when neither
// yields a tree.
QTreeWidget* ViewOf(CListCtrl* list) {
  QWidget* w = WidgetOf(*list);
  if (auto* view = qobject_cast<QTreeWidget*>(w)) return view;
  return w ? w->findChild<QTreeWidget*>() : nullptr;
}

// A click on a row: on its text, or on its tick box.
void ClickRow(CListCtrl* list, int row, bool onBox = false) {
  QTreeWidget* view = ViewOf(list);
  ASSERT_NE(view, nullptr);
  QRect r = view->visualItemRect(view->topLevelItem(row));
  // With an indicator 13 pixels wide the box click lands 13 / 2 + 3 = 9 pixels right of the row's
  // left edge. The text click lands 10 pixels inside the right edge, well away from the box.
  QPoint at = onBox ? QPoint(r.left() + view->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 3, r.center().y())
                    : QPoint(r.right() - 10, r.center().y());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  Pump(4);
}

std::vector<std::string> RowTexts(CListCtrl* list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0).GetString());
  return rows;
}

// The base and trend maps hold TechBoxTick values while the other maps hold plain numbers. This
// pair of overloads lets one generic lambda read both kinds.
UINT TickOf(UINT tick) { return tick; }
UINT TickOf(const TechBoxTick& tick) { return tick.checked; }

void PressOK(CPropertySheet& sheet) { sheet.PressButton(IDOK); }
void PressCancel(CPropertySheet& sheet) { sheet.PressButton(IDCANCEL); }

// The K-line sheet's six tabs, 摆动类指标 the last, show their captions
// whole inside the sheet: they stack in rows over the page, which starts
// below them.
TEST(TechSelPages, EveryTabOfTheSheetShowsItsCaptionWholeAboveThePage) {
  IndicatorSheet s;
  // A failed ASSERT inside the script returns from the lambda and not from the test, so the count
  // checked at the end proves that the loop reached all six tabs.
  int looked = 0;
  RunSheet(s.sheet, [&](CPropertySheet& sheet) {
    CTabCtrl* tabs = sheet.GetTabControl();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetItemCount(), 6);
    RECT client{};
    tabs->GetClientRect(&client);
    CClientDC dc(tabs);
    // Text must be measured in the font the tabs draw with, or the widths would not compare. The
    // old font goes back before the device context is destroyed.
    CFont* old = dc.SelectObject(tabs->GetFont());
    int lowest = 0;
    for (int i = 0; i < tabs->GetItemCount(); ++i) {
      char caption[64] = {};
      TCITEM item{};
      item.mask = TCIF_TEXT;
      item.pszText = caption;
      item.cchTextMax = sizeof caption;
      ASSERT_TRUE(tabs->GetItem(i, &item));
      SCOPED_TRACE(caption);
      CRect r;
      ASSERT_TRUE(tabs->GetItemRect(i, &r));
      EXPECT_GE(r.left, client.left);
      EXPECT_LE(r.right, client.right);
      // The tab must leave 6 pixels beyond its text: a caption 60 pixels wide needs a tab of at
      // least 66.
      EXPECT_GE(r.Width(), dc.GetTextExtent(caption).cx + 6);
      // Tabs may stand in several rows, so the page is compared with the lowest bottom edge of
      // them all and not with that of the last tab.
      lowest = std::max(lowest, int(r.bottom));
      ++looked;
    }
    dc.SelectObject(old);
    CRect page, ok;
    sheet.GetActivePage()->GetWindowRect(&page);
    sheet.GetDlgItem(IDOK)->GetWindowRect(&ok);
    EXPECT_LE(page.bottom, ok.top) << "the page stands above the buttons";
    // GetWindowRect gives screen coordinates, which suit the comparison with the OK button. The
    // tab rectangles are in the tab control's client coordinates, so the page is converted only
    // after that check.
    tabs->ScreenToClient(&page);
    EXPECT_GE(page.top, lowest) << "the page starts below the tabs";
    PressCancel(sheet);
  });
  EXPECT_EQ(looked, 6);
}

TEST(TechSelPages, TheyStartWithTheirIndicatorsUnticked) {
  IndicatorSheet s;
  // Checks that each tick is zero and returns the ids sorted, so the expected lists do not depend
  // on the map's own order.
  auto keys = [](const auto& map) {
    std::vector<UINT> ids;
    for (const auto& [id, tick] : map) {
      EXPECT_EQ(TickOf(tick), 0u) << id;
      ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(keys(s.base.m_mapChecked), (std::vector<UINT>{9, 10, 15, 24}));
  EXPECT_EQ(keys(s.trend.m_mapChecked), (std::vector<UINT>{9, 10, 11}));
  EXPECT_EQ(keys(s.volume.m_mapChecked), (std::vector<UINT>{13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(keys(s.swing.m_mapChecked), (std::vector<UINT>{24, 25, 26, 27, 29, 30, 31, 33}));
  EXPECT_EQ(keys(s.ostrel.m_mapChecked), (std::vector<UINT>{71, 72, 73, 74, 75, 76, 77, 78, 79, 80}));
  EXPECT_TRUE(s.special.m_mapChecked.empty());
  CTechSelKLinePage kline;
  EXPECT_EQ(keys(kline.m_mapChecked), (std::vector<UINT>{1, 2, 3, 4, 5, 7, 8, 83, 84, 85}));
  CTechSelVolParaPage volumePara;
  EXPECT_EQ(volumePara.m_nMeasure, 1u);
  CTechSelRadioPage shape;
  EXPECT_EQ(shape.m_nShape, -1);
}

TEST(TechSelPages, MacdIsSharedBetweenTheCommonAndTheTrendPageBothWays) {
  IndicatorSheet s;
  EXPECT_EQ(RunSheet(s.sheet,
                     [&](CPropertySheet& sheet) {
                       Show(sheet, kTechSelBasePos);
                       ClickBox(&s.base, 1325);
                       Show(sheet, kTechSelTrendPos);
                       EXPECT_TRUE(Ticked(&s.trend, 1325));
                       ClickBox(&s.trend, 1325);
                       Show(sheet, kTechSelBasePos);
                       EXPECT_FALSE(Ticked(&s.base, 1325));
                       ClickBox(&s.base, 1329);  // MIKE goes the same way
                       PressOK(sheet);
                     }),
            IDOK);
  // The two clicks on 1325, one on each page, cancel out, so id 9 ends at 0 in both maps. The
  // single click on 1329 leaves id 10 at 1 in both, although the trend page is not opened after
  // it.
  EXPECT_EQ(s.base.m_mapChecked[9].checked, 0u);
  EXPECT_EQ(s.trend.m_mapChecked[9].checked, 0u);
  EXPECT_EQ(s.base.m_mapChecked[10].checked, 1u);
  EXPECT_EQ(s.trend.m_mapChecked[10].checked, 1u);
}

TEST(TechSelPages, RowZeroOfTheVolumePageTicksObvOnTheCommonPageAtOnce) {
  for (bool onBox : {false, true}) {
    SCOPED_TRACE(onBox ? "on its box" : "on its text");
    IndicatorSheet s;
    RunSheet(s.sheet, [&](CPropertySheet& sheet) {
      // A property page gets its window when it is first shown. Visiting the common page first
      // gives it a box 1327 that can be read while the volume page is active.
      Show(sheet, kTechSelBasePos);
      Show(sheet, kTechSelVolPos);
      CListCtrl* list = ListOf(&s.volume, 1338);
      ClickRow(list, 0, onBox);
      // If the box and the row both reacted to the same click, the tick would flip twice and end
      // up off.
      EXPECT_TRUE(list->GetCheck(0)) << "one click, one tick";
      EXPECT_TRUE(Ticked(&s.base, 1327));
      EXPECT_EQ(s.base.m_mapChecked[15].checked, 1u);
      EXPECT_EQ(s.volume.m_mapChecked[15], 1u);
      // And back from the common page.
      Show(sheet, kTechSelBasePos);
      ClickBox(&s.base, 1327);
      Show(sheet, kTechSelVolPos);
      EXPECT_FALSE(list->GetCheck(0));
      PressOK(sheet);
    });
    EXPECT_EQ(s.volume.m_mapChecked[15], 0u);
  }
}

TEST(TechSelPages, ATickOffRowZeroOfTheSwingPageReturnsWhenTheUserComesBack) {
  {
    IndicatorSheet s;
    RunSheet(s.sheet, [&](CPropertySheet& sheet) {
      Show(sheet, kTechSelSwingPos);
      CListCtrl* list = ListOf(&s.swing, 1346);
      // The item data holds the indicator id. The rest of the test relies on row 3 being id 27,
      // hence an ASSERT.
      ASSERT_EQ(list->GetItemData(3), DWORD_PTR(27));
      ClickRow(list, 3);
      EXPECT_TRUE(list->GetCheck(3));
      Show(sheet, kTechSelBasePos);
      Show(sheet, kTechSelSwingPos);
      // The row's tick had not reached the map, so showing the page again loads the stored 0 over
      // it.
      EXPECT_FALSE(list->GetCheck(3));
      PressOK(sheet);
    });
    EXPECT_EQ(s.swing.m_mapChecked[27], 0u);
  }
  {
    // The same click, but the page is not shown again before OK. Its list still holds the tick,
    // and OK writes it to the map.
    IndicatorSheet s;
    RunSheet(s.sheet, [&](CPropertySheet& sheet) {
      Show(sheet, kTechSelSwingPos);
      ClickRow(ListOf(&s.swing, 1346), 3);
      Show(sheet, kTechSelBasePos);
      PressOK(sheet);
    });
    EXPECT_EQ(s.swing.m_mapChecked[27], 1u) << "OK stores every page that was shown";
  }
}

TEST(TechSelPages, TicksForIdsOffAPageChangeNothing) {
  IndicatorSheet s;
  SetTechSelPageChecked(&s.swing, 28, TRUE);
  SetTechSelPageChecked(&s.swing, 32, TRUE);
  // Uses count because operator[] would insert the missing id and so hide the result.
  EXPECT_EQ(s.swing.m_mapChecked.count(28), 0u);
  s.base.SetChecked(28, TRUE);
  s.trend.SetChecked(24, TRUE);
  EXPECT_EQ(s.base.m_mapChecked.count(28), 0u);
  EXPECT_EQ(s.trend.m_mapChecked.count(24), 0u);
  SetTechSelPageChecked(&s.swing, 26, TRUE);  // one of its own: kept
  RunSheet(s.sheet, [&](CPropertySheet& sheet) {
    Show(sheet, kTechSelSwingPos);
    CListCtrl* list = ListOf(&s.swing, 1346);
    // The page has eight ids of its own, so eight rows mean that neither 28 nor 32 added one.
    EXPECT_EQ(list->GetItemCount(), 8);
    for (int row = 0; row < list->GetItemCount(); ++row) {
      EXPECT_EQ(list->GetItemText(row, 0), CString(AfxGetSTTFullName(DWORD(list->GetItemData(row))).c_str()));
      EXPECT_EQ(list->GetCheck(row), list->GetItemData(row) == 26) << row;
    }
    PressCancel(sheet);
  });
}

TEST(TechSelPages, TheSpecialPageShowsOnlyWhatItsGroupEnters) {
  {
    CTechSelL1Page page;
    page.FillTechList(1);
    CXFPropertySheetEx sheet(IDS_TECH_SELECT);
    sheet.AddPage(&page);
    RunSheet(sheet, [&](CPropertySheet& sh) {
      EXPECT_EQ(RowTexts(ListOf(&page, 1427)), std::vector<std::string>{AfxGetRlineSTTName(1).c_str()});
      PressOK(sh);
    });
    EXPECT_EQ(page.m_nListKind, 1u);
  }
  {
    IndicatorSheet s;
    // 70 goes in before 66, yet the rows are expected in id order: row 0 is 66, already ticked,
    // and row 1 is 70, which the click below ticks.
    s.special.m_mapChecked[70] = 0;
    s.special.m_mapChecked[66] = 1;
    RunSheet(s.sheet, [&](CPropertySheet& sheet) {
      CListCtrl* list = ListOf(&s.special, 1427);
      EXPECT_EQ(RowTexts(list),
                (std::vector<std::string>{AfxGetSTTName(66).c_str(), AfxGetSTTName(70).c_str()}));
      EXPECT_TRUE(list->GetCheck(0));
      ClickRow(list, 1);
      PressOK(sheet);
    });
    // The size is checked first, since operator[] in the next lines would add an id that was
    // missing.
    EXPECT_EQ(s.special.m_mapChecked.size(), 2u);
    EXPECT_EQ(s.special.m_mapChecked[70], 1u);
    EXPECT_EQ(s.special.m_mapChecked[66], 1u);
  }
}

TEST(TechSelPages, TheOstrelPageListsSeventyNineFirstAndEightyLast) {
  IndicatorSheet s;
  RunSheet(s.sheet, [&](CPropertySheet& sheet) {
    Show(sheet, 1);
    CListCtrl* list = ListOf(&s.ostrel, 1427);
    std::vector<std::string> expected;
    // The order is not numeric throughout: it runs down from 79 to 71 and then ends with 80. Row 0
    // is therefore id 79, which the Cancel test relies on.
    for (UINT id : {79u, 78u, 77u, 76u, 75u, 74u, 73u, 72u, 71u, 80u}) expected.push_back(AfxGetSTTName(id).c_str());
    EXPECT_EQ(RowTexts(list), expected);
    PressCancel(sheet);
  });
}

TEST(TechSelPages, TheKLinePageShowsItsOverlaysInOrderWithTheSheetsTicks) {
  CTechSelKLinePage page;
  page.m_mapChecked[3] = 1;
  CXFPropertySheetEx sheet("K线设置");
  sheet.AddPage(&page);
  RunSheet(sheet, [&](CPropertySheet& sh) {
    CListCtrl* list = ListOf(&page, 1535);
    std::vector<std::string> expected;
    for (UINT id : {84u, 85u, 83u, 1u, 3u, 4u, 5u, 2u, 7u, 8u}) expected.push_back(AfxGetSTTFullName(id).c_str());
    EXPECT_EQ(RowTexts(list), expected);
    // Id 3 stands fifth in the expected order, so its preset tick shows in row 4. The clicks then
    // turn on id 84 in row 0 and turn id 3 off.
    EXPECT_TRUE(list->GetCheck(4));
    ClickRow(list, 0);
    ClickRow(list, 4);
    PressOK(sh);
  });
  EXPECT_EQ(page.m_mapChecked[84], 1u);
  EXPECT_EQ(page.m_mapChecked[3], 0u);
}

TEST(TechSelPages, TheVolumeMeasurePageOffersThreeMeasures) {
  CTechSelVolParaPage page;
  page.m_nMeasure = 3;
  CXFPropertySheetEx sheet(IDS_TECH_PARAM_SHEET);
  sheet.AddPage(&page);
  EXPECT_EQ(RunSheet(sheet,
                     [&](CPropertySheet& sh) {
                       EXPECT_TRUE(Ticked(&page, 1341));
                       EXPECT_FALSE(Ticked(&page, 1339));
                       // Control 1342 still exists on the page, but it must be both hidden and
                       // disabled.
                       EXPECT_FALSE(page.GetDlgItem(1342)->IsWindowVisible());
                       EXPECT_FALSE(page.GetDlgItem(1342)->IsWindowEnabled());
                       EXPECT_EQ(sh.GetWindowTextString(), CString("参数设置"));
                       ClickBox(&page, 1340);
                       // The choice reaches the member on the click itself, without waiting for OK
                       // as the ticks in list rows do.
                       EXPECT_EQ(page.m_nMeasure, 2u) << "at once";
                       PressOK(sh);
                     }),
            IDOK);
  EXPECT_EQ(page.m_nMeasure, 2u);
}

TEST(TechSelPages, TheShapePageNeverShowsTheThreeSpirits) {
  CTechSelRadioPage shape;
  shape.m_nShape = 1;
  CTechSelKLinePage kline;
  CXFPropertySheetEx sheet("K线设置");
  sheet.AddPage(&shape);
  sheet.AddPage(&kline);
  RunSheet(sheet, [&](CPropertySheet& sh) {
    EXPECT_TRUE(Ticked(&shape, 1522));
    for (int id : {1524, 1525, 1526}) EXPECT_FALSE(shape.GetDlgItem(id)->IsWindowVisible()) << id;
    // IsWindowVisible is also false for children of a hidden page. Finding these three visible
    // shows that the page is up and that the others are hidden in their own right.
    for (int id : {1491, 1522, 1523}) EXPECT_TRUE(shape.GetDlgItem(id)->IsWindowVisible()) << id;
    ClickBox(&shape, 1523);
    PressOK(sh);
  });
  EXPECT_EQ(shape.m_nShape, 2);
}

TEST(TechSelPages, CancelKeepsTheMapsButTheTicksPassedBetweenPages) {
  IndicatorSheet s;
  EXPECT_EQ(RunSheet(s.sheet,
                     [&](CPropertySheet& sheet) {
                       EXPECT_EQ(sheet.GetWindowTextString(), CString("选择指标"));
                       Show(sheet, kTechSelBasePos);
                       ClickBox(&s.base, 1328);  // KDJ, passed to the swing page
                       Show(sheet, kTechSelSwingPos);
                       CListCtrl* list = ListOf(&s.swing, 1346);
                       EXPECT_TRUE(list->GetCheck(0));
                       ClickRow(list, 2);
                       Show(sheet, 1);
                       ClickRow(ListOf(&s.ostrel, 1427), 0);
                       PressCancel(sheet);
                     }),
            IDCANCEL);
  // A tick passed between pages is written to both maps at the click, so id 24 survives Cancel.
  // The clicks on row 2 of the swing page, id 26, and row 0 of the ostrel page, id 79, would be
  // stored by OK and are dropped.
  EXPECT_EQ(s.base.m_mapChecked[24].checked, 1u);
  EXPECT_EQ(s.swing.m_mapChecked[24], 1u);
  EXPECT_EQ(s.swing.m_mapChecked[26], 0u);
  EXPECT_EQ(s.ostrel.m_mapChecked[79], 0u);
}

}  // namespace
