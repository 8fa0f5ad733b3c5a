// The sheets, dialogs and windows that the K-line chart opens and that come
// from other modules: the indicator selection pages, the parameter tree,
// the indicator notes, the interval statistics and the day's minute chart.
// Each stands behind a replaceable function; until one is plugged in, the
// chart does without it (the sheet counts as cancelled). What the chart
// hands a sheet and reads back from it is here: the ticks of each page in
// the page's display order, the start page, the first position.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kline_records.h"

class CKLineGraphBase;
class CMineDialog;
class CMineIndex;
class CWnd;

// One tick of a selection page.
struct TechChoice {
  unsigned id = 0;
  BOOL checked = FALSE;
};

// The ids a page offers, in display order, with their ticks.
struct TechChoicePage {
  std::vector<TechChoice> items;
  // Ticks an id the page offers; others are ignored (nothing is added).
  void SetChecked(unsigned id, BOOL checked);
  BOOL IsChecked(unsigned id) const;
  BOOL Offers(unsigned id) const;
  // The page lists the id from now on, unticked, when it did not.
  void AddItem(unsigned id);
  std::vector<unsigned> CheckedIds() const;
};

// The indicator sheet "选择指标", its pages in the sheet's order.
struct TechSelectSheetState {
  enum Page { kSpecial = 0, kOstrel, kBase, kTrend, kVolume, kSwing, kPageCount };
  std::string caption;
  RECT initialRect{};
  TechChoicePage pages[kPageCount];
  int startPage = -1;  // -1: the sheet's own first page
  TechSelectSheetState();
};

// The K-line settings sheet "快捷选择": the shape page and the overlay page.
struct KLineSettingsSheetState {
  std::string caption;
  RECT initialRect{};
  int shapeIndex = 0;  // 0 蜡烛K线 .. 5 价值精灵
  TechChoicePage overlays;
  KLineSettingsSheetState();
};

// The statistics of a selected interval.
enum class KLineStatDialog { kRange, kMainFund, kSupplyDemand };

// The pop-up minute chart of one day: a modeless dialog made once, shown
// and hidden by the chart, deleted with it.
class CKLineDayDialog {
 public:
  virtual ~CKLineDayDialog() = default;
  virtual CWnd* Window() = 0;
  virtual void SetDate(int yyyymmdd) = 0;
  virtual void SetStock(int stkId) = 0;
};

struct KLineChartDialogs {
  // The sheets, run modally: their DoModal result (IDOK reads them back).
  std::function<INT_PTR(CWnd* parent, TechSelectSheetState& sheet)> techSelectSheet;
  std::function<INT_PTR(CWnd* parent, KLineSettingsSheetState& sheet)> klineSettingsSheet;
  // The volume pane's "参数设置" sheet with its one page: the measure 1..4.
  std::function<INT_PTR(CWnd* parent, const std::string& caption, int& measure)> volumeSheet;
  // The parameter tree of every indicator, opened on one.
  std::function<INT_PTR(CWnd* parent, int initialTech)> techParamTree;
  // The note "指标说明" of an indicator id of the K-line family; a text
  // the chart has (a special indicator's own) is shown instead of the
  // file's note when not null.
  std::function<void(int id, BOOL klineIds, const char* text)> indicatorNote;
  std::function<INT_PTR(KLineStatDialog which, KLineIntervalContext& interval, CWnd* parent)> intervalStat;
  // The day's minute chart, created modeless and hidden; null for none.
  std::function<CKLineDayDialog*(CWnd* owner)> dayDialog;
  // The drawing lines' colour ("画线颜色设置") and the thick lines' width
  // ("画线工具设置"), modal: they start from the value and set it on IDOK.
  std::function<INT_PTR(CWnd* parent, COLORREF& colour)> lineColour;
  std::function<INT_PTR(CWnd* parent, int& width)> thickLineWidth;
  // The information-mine dialog ("信息地雷") over the index, on the item,
  // created modeless with the parent; null for none.
  std::function<CMineDialog*(CMineIndex* index, int item, CWnd* parent)> mineDialog;
};

// The functions in use; ResetKLineChartDialogs puts back the defaults.
KLineChartDialogs& KLineDialogs();
void ResetKLineChartDialogs();

// What the chart asks of the program around it once the indicator
// parameters changed (the K-line view reloads them and every view takes
// the new ones) and after a loaded chart state (the K-line view lays out
// again). Until the program says, the chart reloads its own parameters
// and does nothing else.
struct KLineProgramHooks {
  std::function<void(CKLineGraphBase* chart)> techParametersChanged;
  std::function<void()> relayoutKLineView;
};
KLineProgramHooks& KLineHooks();
