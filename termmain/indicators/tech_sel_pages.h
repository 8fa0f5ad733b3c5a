// The pages of the charts' indicator sheets. Each indicator page shows a
// fixed set of indicator ids with a tick each and keeps a public state map
// from id to tick: the sheet may tick indicators before it opens and reads
// the ticks after OK. Two pages hold a single choice: the volume pane's
// measure and the K-line shape.
//
// The K-line indicator sheet adds its pages in this order, by which the
// pages that share indicators reach each other: 0 特色指标, 1 Ostrel特色指标,
// 2 常用指标, 3 趋势指标, 4 能量类指标, 5 摆动类指标.
#pragma once

#include <unordered_map>
#include <vector>

#include "commctrl.h"
#include "propsheet.h"

enum : UINT {
  IDS_TECH_SELECT = 61205,      // "选择指标"
  IDS_TECH_PARAM_SHEET = 61206, // "参数设置"
};

// The sheet positions of the pages that share indicators.
enum : int { kTechSelBasePos = 2, kTechSelTrendPos = 3, kTechSelVolPos = 4, kTechSelSwingPos = 5 };

// The tick of an id, and the check box that shows it on the check-box pages.
struct TechBoxTick {
  UINT checked = 0;
  UINT box = 0;
};
using TechBoxTickMap = std::unordered_map<UINT, TechBoxTick>;
using TechTickMap = std::unordered_map<UINT, UINT>;

// ---- the check-box pages ------------------------------------------------------

class CTechSelBoxPage : public CPropertyPageEx {
 public:
  TechBoxTickMap m_mapChecked;

  BOOL OnSetActive() override;
  void OnOK() override;

 protected:
  CTechSelBoxPage(UINT templateId, std::initializer_list<std::pair<UINT, UINT>> boxes);
  void StoreBoxes();
  // Reads box's state, hands it on, and keeps it.
  void OnBoxClicked(UINT box);
  virtual void PassOn(UINT id, BOOL ticked) = 0;
};

// 常用指标: MACD, KDJ, OBV and MIKE.
class CTechSelBasePage : public CTechSelBoxPage {
 public:
  enum { IDD = 317 };
  CTechSelBasePage();
  // Ticks an id of the page, and its box when the page is made.
  void SetChecked(UINT id, BOOL ticked);
  BOOL OnApply() override;

 protected:
  void PassOn(UINT id, BOOL ticked) override;
};

// 趋势指标: MACD, MIKE and PSY.
class CTechSelTrendPage : public CTechSelBoxPage {
 public:
  enum { IDD = 320 };
  CTechSelTrendPage();
  // Ticks an id of the page (and its box, when the page is made).
  void SetChecked(UINT id, BOOL ticked);

 protected:
  void PassOn(UINT id, BOOL ticked) override;
};

// ---- the check-list pages -----------------------------------------------------

class CTechSelListPage : public CPropertyPageEx {
 public:
  TechTickMap m_mapChecked;

  void OnOK() override;

 protected:
  CTechSelListPage(UINT templateId, UINT listId);
  BOOL OnInitDialog() override;
  // The ids of the rows, in display order (creating the map entries of
  // fixed rows that are missing).
  virtual std::vector<UINT> RowIds() = 0;
  virtual CString RowText(UINT id) const;
  // A click changed the tick of a row.
  virtual void OnRowTicked(int row, BOOL ticked);
  // The rows' ticks from the map again.
  void ApplyMapToRows();

  CListCtrl m_list;

 private:
  void OnClick(NMHDR* header, LRESULT* result);
  void OnItemChanged(NMHDR* header);
  void SetRowTick(int row, BOOL ticked);

  UINT listId_;
  bool settingTick_ = false;
  int toggledRow_ = -1;  // a row the list ticked itself on this click
};

// Stores a tick for an id of a check-list page; never adds an entry and
// never touches the list.
void SetTechSelPageChecked(CTechSelListPage* page, UINT id, BOOL ticked);

// 能量类指标: its row 0 (OBV) shared with 常用指标.
class CTechSelVOLPage : public CTechSelListPage {
 public:
  enum { IDD = 321 };
  CTechSelVOLPage();
  BOOL OnSetActive() override;

 protected:
  std::vector<UINT> RowIds() override;
  void OnRowTicked(int row, BOOL ticked) override;
};

// 摆动类指标: its row 0 (KDJ) shared with 常用指标.
class CTechSelSwingPage : public CTechSelListPage {
 public:
  enum { IDD = 325 };
  CTechSelSwingPage();
  BOOL OnSetActive() override;

 protected:
  std::vector<UINT> RowIds() override;
  void OnRowTicked(int row, BOOL ticked) override;
};

// 特色指标: group 0 the K-line chart's own indicators (only those the sheet
// enters), group 1 the intraday chart's lines.
class CTechSelL1Page : public CTechSelListPage {
 public:
  enum { IDD = 421 };
  CTechSelL1Page();
  void FillTechList(int group);

  std::vector<UINT> m_order;
  UINT m_nListKind = 0;

 protected:
  std::vector<UINT> RowIds() override;
  CString RowText(UINT id) const override;
};

// Ostrel特色指标.
class CTechSelOstrelPage : public CTechSelListPage {
 public:
  enum { IDD = 427 };
  CTechSelOstrelPage();

  UINT m_nListKind = 0;

 protected:
  std::vector<UINT> RowIds() override;
  CString RowText(UINT id) const override;
};

// K线指标: the overlays of the price pane.
class CTechSelKLinePage : public CTechSelListPage {
 public:
  enum { IDD = 318 };
  CTechSelKLinePage();
  void FillTechList(int group);

  std::vector<UINT> m_order;
  UINT m_nListKind = 0;

 protected:
  std::vector<UINT> RowIds() override;
};

// ---- the single-choice pages --------------------------------------------------

// 参数设置: the measure of the volume pane, 1 成交量, 2 成交额, 3 换手率,
// 4 流通盘 (never offered).
class CTechSelVolParaPage : public CPropertyPageEx {
 public:
  enum { IDD = 324 };
  CTechSelVolParaPage();

  UINT m_nMeasure = 0;

 protected:
  BOOL OnInitDialog() override;
};

// K线形态: the shape of the bars, 0 蜡烛K线, 1 美国线, 2 宝塔线 (3 to 5 are
// never offered).
class CTechSelRadioPage : public CPropertyPageEx {
 public:
  enum { IDD = 433 };
  CTechSelRadioPage();

  int m_nShape = -1;

  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
};

// The pages' templates and the sheets' captions (once).
void RegisterTechSelResources();
