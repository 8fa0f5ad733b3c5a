// The sector trade-analysis page (行业分析): two tables of column headings
// for a sector analysis in four groups, 基本面, 大户, 资金多空 and 趋势, some
// headings with a drop-down of the side they show. The page holds no rows
// and takes no market data.
#pragma once

#include <memory>
#include <vector>

#include "base_wnd.h"
#include "doc_view.h"
#include "gdi.h"
#include "plugin_api.h"
#include "win_string.h"

class CFlatComboBox;

// One heading: its title, the choices of its drop-down (none: no drop-
// down) and its share of the group's width.
struct TradeColumnDef {
  CString title;
  std::vector<CString> options;
  int weight = 1;
};

// One heading of a group, with its drop-down.
class CHeadCtrl : public CBaseWnd {
 public:
  static constexpr UINT kComboId = 223;

  explicit CHeadCtrl(const TradeColumnDef& def);
  ~CHeadCtrl() override;

  const CString& GetTitle() const { return title_; }
  int GetWeight() const { return weight_; }
  const std::vector<CString>& GetOptions() const { return options_; }
  // Null for a heading without options (or before its window exists).
  CFlatComboBox* GetCombo() const { return combo_.get(); }

  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CHeadCtrl"; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void PlaceCombo();

  CString title_;
  int weight_;
  std::unique_ptr<CFlatComboBox> combo_;
  std::vector<CString> options_;
  CFont font_;
};

// One group: its title over its headings side by side.
class CTradeAnalysisCtrl : public CBaseWnd {
 public:
  static constexpr int kTitleBand = 28;
  static constexpr int kHeadingBand = 28;

  CTradeAnalysisCtrl(const CString& title, const std::vector<TradeColumnDef>& columns, int weight);
  ~CTradeAnalysisCtrl() override;

  const CString& GetTitle() const { return title_; }
  int GetWeight() const { return weight_; }
  int GetHeadingCount() const { return int(headings_.size()); }
  CHeadCtrl* GetHeading(int i) const { return headings_[size_t(i)].get(); }

  // The headings' rectangles in a client rectangle: below the title band
  // when there is a title, each its weight's share of the width.
  void CalcLayout(const RECT& client, CRectArray& out) override;
  void CreateChildren(const CRectArray& rects) override;
  void Draw(CDC* dc) override;
  // What the group shows under a heading (its fill, frame, title and
  // lines), drawn in the group's coordinates.
  void DrawBackground(CDC* dc);
  const char* GetClassName() override { return "CTradeAnalysisCtrl"; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void PlaceHeadings();

  CString title_;
  std::vector<std::unique_ptr<CHeadCtrl>> headings_;
  int weight_;
};

// One heading table: the four groups side by side.
class CTradeAnalysisWnd : public CBaseWnd {
 public:
  explicit CTradeAnalysisWnd(BOOL withTitles);
  ~CTradeAnalysisWnd() override;

  int GetGroupCount() const { return int(groups_.size()); }
  CTradeAnalysisCtrl* GetGroup(int i) const { return groups_[size_t(i)].get(); }

  void CalcLayout(const RECT& client, CRectArray& out) override;
  void CreateChildren(const CRectArray& rects) override;
  const char* GetClassName() override { return "CTradeAnalysisWnd"; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void PlaceGroups();

  std::vector<std::unique_ptr<CTradeAnalysisCtrl>> groups_;
};

class CTradeAnalysisView : public CView, public IDataSubscription {
  DECLARE_DYNCREATE(CTradeAnalysisView)

 public:
  static constexpr UINT kCommandId = 34714;  // 行业分析
  static constexpr int kPanelCount = 2;
  static constexpr int kPanelGap = 6;

  CTradeAnalysisView();
  ~CTradeAnalysisView() override;

  CTradeAnalysisWnd* GetPanel(int i) const { return panels_[size_t(i)].get(); }
  // The panels one above the other, equally high with a gap between.
  virtual void CalcLayout(const RECT& client, CRectArray& out);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  // The page subscribes nothing.
  BOOL SubscribeData(ISubscriptionCollector*, int) override { return FALSE; }

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }

 private:
  void PlacePanels();

  std::vector<std::unique_ptr<CTradeAnalysisWnd>> panels_;
};
