// The sector trade-analysis page in its frame: two heading tables, the
// groups and headings laid out by their weights, the drop-downs of the
// headings with choices, the lines drawn where the layout puts them, and
// nothing asked of the market-data service.
#include <gtest/gtest.h>

#include <algorithm>

#include "cut_text_check.h"

#include "fake_collector.h"
#include "flat_combo_box.h"
#include "list_fixture.h"
#include "profile.h"
#include "trade_analysis_view.h"
#include "ui_test_util.h"
#include "view_messages.h"

using namespace listtest;

namespace {

COLORREF PixelAt(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

class TradeAnalysis : public ListWindowTest {
 protected:
  CTradeAnalysisView* Open(int w, int h) {
    auto* view = dynamic_cast<CTradeAnalysisView*>(OpenView(RUNTIME_CLASS(CTradeAnalysisView)));
    if (!view) return nullptr;
    // The view's client area is w x h, inside its edge.
    view->MoveWindow(0, 0, w, h);
    RECT client{};
    view->GetClientRect(&client);
    view->MoveWindow(0, 0, 2 * w - client.right, 2 * h - client.bottom);
    Pump();
    return view;
  }
};

TEST_F(TradeAnalysis, TwoTablesOnlyTheUpperWithTitlesSplitTheHeightWithAGap) {
  CTradeAnalysisView* view = Open(760, 600);
  ASSERT_NE(view, nullptr);
  const RECT upper = RectIn(view->GetPanel(0), view), lower = RectIn(view->GetPanel(1), view);
  EXPECT_EQ(upper.top, 0);
  EXPECT_EQ(upper.bottom, 297);
  EXPECT_EQ(lower.top, 303);
  EXPECT_EQ(lower.bottom, 600);
  EXPECT_EQ(upper.right - upper.left, 760);

  const char* titles[] = {"基本面", "大户", "资金多空", "趋势"};
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(view->GetPanel(p)->GetGroupCount(), 4);
    for (int g = 0; g < 4; ++g)
      EXPECT_STREQ(view->GetPanel(p)->GetGroup(g)->GetTitle().GetString(), p == 0 ? titles[g] : "") << p << " " << g;
  }
}

TEST_F(TradeAnalysis, GroupsAndHeadingsTakeTheirWeightsOfTheWidth) {
  CTradeAnalysisView* view = Open(760, 600);
  ASSERT_NE(view, nullptr);
  CTradeAnalysisWnd* panel = view->GetPanel(0);
  const int groupWidths[] = {180, 200, 200, 180};
  int left = 0;
  for (int g = 0; g < 4; ++g) {
    const RECT r = RectIn(panel->GetGroup(g), panel);
    EXPECT_EQ(r.left, left) << g;
    EXPECT_EQ(r.right - r.left, groupWidths[g]) << g;
    left = r.right;
  }
  CTradeAnalysisCtrl* trend = panel->GetGroup(3);
  ASSERT_EQ(trend->GetHeadingCount(), 3);
  const int trendWidths[] = {54, 54, 72};
  for (int h = 0; h < 3; ++h) {
    const RECT r = RectIn(trend->GetHeading(h), trend);
    EXPECT_EQ(r.right - r.left, trendWidths[h]) << h;
    EXPECT_EQ(r.top, CTradeAnalysisCtrl::kTitleBand) << "below the title band";
  }
  const RECT untitled = RectIn(view->GetPanel(1)->GetGroup(3)->GetHeading(0), view->GetPanel(1)->GetGroup(3));
  EXPECT_EQ(untitled.top, 0) << "without a title the headings start at the top";
}

TEST_F(TradeAnalysis, HeadingsWithChoicesCarryADropDownAtTheirRightTheOthersNone) {
  CTradeAnalysisView* view = Open(760, 600);
  ASSERT_NE(view, nullptr);
  struct Expect {
    int group, heading;
    const char* title;
    std::vector<std::string> options;
  };
  const Expect cases[] = {
      {0, 0, "序号", {}},           {0, 1, "代码", {}},
      {0, 2, "板块名称", {}},       {0, 3, "业绩", {}},
      {1, 0, "队列", {"主买", "主卖"}}, {1, 1, "成交", {"主买", "主卖"}},
      {1, 2, "主系", {"主买", "主卖"}}, {2, 0, "特单", {"主买", "主卖"}},
      {2, 1, "活跃度", {}},         {2, 2, "资金", {"流入率", "流出率"}},
      {3, 0, "短", {}},             {3, 1, "中", {}},
      {3, 2, "长", {}},
  };
  for (int p = 0; p < 2; ++p)
    for (const Expect& e : cases) {
      CHeadCtrl* head = view->GetPanel(p)->GetGroup(e.group)->GetHeading(e.heading);
      EXPECT_STREQ(head->GetTitle().GetString(), e.title);
      CFlatComboBox* combo = head->GetCombo();
      if (e.options.empty()) {
        EXPECT_EQ(combo, nullptr) << e.title;
        continue;
      }
      ASSERT_NE(combo, nullptr) << e.title;
      EXPECT_EQ(combo->GetDlgCtrlID(), int(CHeadCtrl::kComboId));
      EXPECT_EQ(combo->GetBorderColour(), AfxGetProfile().GetColor(24));
      ASSERT_EQ(int(combo->SendMessage(CB_GETCOUNT, 0, 0)), int(e.options.size()));
      for (size_t i = 0; i < e.options.size(); ++i) {
        char text[64] = {};
        combo->SendMessage(CB_GETLBTEXT, i, LPARAM(text));
        EXPECT_EQ(std::string(text), e.options[i]);
      }
      EXPECT_EQ(combo->SendMessage(CB_GETCURSEL, 0, 0), 0) << "the first choice is selected";
      RECT client{};
      head->GetClientRect(&client);
      const RECT r = RectIn(combo, head);
      // 2 px in from the right, 56 wide unless a choice needs more.
      EXPECT_EQ(r.right, client.right - 2) << e.title;
      EXPECT_EQ(r.right - r.left, std::max(56, combo->WidthToShowItems())) << e.title;
      EXPECT_EQ(r.top, 2) << e.title;
    }
}

// Every choice of every drop-down shows whole in its text area: the ink
// of the choice as the control draws it is the ink of the choice drawn
// whole in the control's font (流入率 and 流出率 among them).
TEST_F(TradeAnalysis, EachChoiceOfADropDownShowsWhole) {
  CTradeAnalysisView* view = Open(760, 600);
  ASSERT_NE(view, nullptr);
  int looked = 0;
  for (int g = 0; g < 4; ++g)
    for (int h = 0; h < view->GetPanel(0)->GetGroup(g)->GetHeadingCount(); ++h) {
      CFlatComboBox* combo = view->GetPanel(0)->GetGroup(g)->GetHeading(h)->GetCombo();
      if (!combo) continue;
      for (int i = 0; i < combo->GetCount(); ++i) {
        CString choice;
        combo->GetLBText(i, choice);
        SCOPED_TRACE(choice.GetString());
        combo->SetCurSel(i);
        combo->Invalidate();
        Pump();
        const QImage shot = uitest::Grab(*combo);
        RECT client{};
        combo->GetClientRect(&client);
        // The text area: inside the frames, left of the button.
        const RECT area{client.left + 2, client.top + 2, client.right - 3 - ::GetSystemMetrics(SM_CXHTHUMB),
                        client.bottom - 1};
        const auto shown = uitest::InkColumns(shot, area, qRgb(0, 0, 0));
        // The same choice drawn whole, on a strip wide enough for it.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, 200, area.bottom - area.top);
        CBitmap* oldBitmap = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 200, area.bottom - area.top, RGB(0, 0, 0));
        CFont* oldFont = dc.SelectObject(combo->TextFont());
        dc.SetTextColor(combo->GetBorderColour());
        dc.SetBkMode(TRANSPARENT);
        RECT strip{0, 0, 200, area.bottom - area.top};
        dc.DrawText(choice, &strip, DT_SINGLELINE | DT_VCENTER);
        dc.SelectObject(oldFont);
        dc.SelectObject(oldBitmap);
        const auto whole = uitest::InkColumns(wp::ui::ImageOfBitmap(bitmap), strip, qRgb(0, 0, 0));
        ASSERT_FALSE(whole.empty());
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.size(), whole.size()) << "ink columns";
        EXPECT_EQ(shown.back().first - shown.front().first, whole.back().first - whole.front().first);
        EXPECT_LT(shown.back().first, area.right - 1) << "clear of the area's right edge";
        ++looked;
      }
    }
  EXPECT_EQ(looked, 10);
}

TEST_F(TradeAnalysis, TheLinesOfColourTwentyStandWhereTheLayoutPutsThem) {
  CTradeAnalysisView* view = Open(760, 600);
  ASSERT_NE(view, nullptr);
  view->UpdateWindow();
  Pump();
  const QImage image = uitest::Grab(*view);
  if (const char* keep = getenv("LIST_SAVE_PICTURES")) image.save(QString(keep) + "/trade-analysis.png");
  // The grab holds the view's edge around its client area.
  const int edge = (image.width() - 760) / 2;
  ASSERT_GE(edge, 0);
  auto at = [&](int x, int y) { return PixelAt(image, x + edge, y + edge); };
  const COLORREF line = AfxGetProfile().GetColor(20), back = AfxGetProfile().GetColor(15);
  ASSERT_NE(line, back);
  // The upper table: the title band's line at 28, the heading band's at 56,
  // the vertical lines between 短, 中 and 长 (趋势 starts at 580).
  EXPECT_EQ(at(100, 28), line);
  EXPECT_EQ(at(300, 56), line);
  EXPECT_EQ(at(580 + 54, 40), line);
  EXPECT_EQ(at(580 + 108, 40), line);
  EXPECT_EQ(at(580 + 30, 120), back) << "inside a heading column below the band";
  EXPECT_EQ(at(580 + 54, 10), back) << "no heading line crosses the title band";
  // The lower table has no title band: its heading band's line at 28.
  EXPECT_EQ(at(100, 303 + 28), line);
  EXPECT_EQ(at(580 + 54, 303 + 10), line);
  EXPECT_EQ(at(100, 303 + 56), back);
  // The gap between the tables shows the view's own fill.
  EXPECT_EQ(at(100, 300), back);
}

TEST_F(TradeAnalysis, ThePageAnswersTheFramesQuestionsAndSubscribesNothing) {
  CTradeAnalysisView* view = Open(760, 600);
  ASSERT_NE(view, nullptr);
  char title[32] = {};
  EXPECT_EQ(view->SendMessage(WM_VIEW_GETTITLE, sizeof title, LPARAM(title)), LRESULT(strlen("行业分析")));
  EXPECT_STREQ(title, "行业分析");
  int id = 0;
  view->SendMessage(WM_VIEW_GETCOMMANDID, 0, LPARAM(&id));
  EXPECT_EQ(id, 34714);

  void* face = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IDataSubscription, &face), S_OK);
  FakeCollector collector;
  static_cast<IDataSubscription*>(face)->SubscribeData(&collector, 1);
  EXPECT_TRUE(collector.keys.empty());
  EXPECT_EQ(view->QueryInterface(IID_IPersistState, &face), E_NOINTERFACE);
}

}  // namespace
