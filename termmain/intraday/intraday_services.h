// What the intraday windows need of the terminal around them, and the
// dialogs and windows of other subsystems that they open, each behind a
// replaceable function: the shell installs the terminal's answers, the
// subsystems that build the dialogs fill theirs in, and tests replace them
// to see what the windows hand over. Until one is filled in, its caller
// does what it can without it.
#pragma once

#include <functional>
#include <vector>

#include "ui_types.h"

class CStock;
class CView;
class CWnd;
class CRlineMineIndex;
struct IRedrawSink;
struct IStockObject;

// The interval selection of a minute chart as the minute statistics
// dialogs take it; the range is in trading minutes.
struct MinuteStatContext {
  CStock* stock = nullptr;
  IRedrawSink* sink = nullptr;
  int rangeStart = -1;
  int rangeEnd = -1;
};

// The information-mine tip window of an intraday chart: it reads its items
// from the chart's index.
class IMineTipWnd {
 public:
  virtual ~IMineTipWnd() = default;
  virtual void SelectMine(int item) = 0;
  virtual SIZE CalcTipSize() = 0;
  // Takes over the text (UTF-8).
  virtual void SetTipText(const char* text) = 0;
  // The window, made on first use as a child of the parent with the id.
  virtual CWnd* Window() = 0;
  virtual BOOL CreateTip(CWnd* parent, UINT id) = 0;
};

// The embeddable chart window that the pop-up minute chart shows
// (intraday mode, one past day).
class IPopupChartWindow {
 public:
  virtual ~IPopupChartWindow() = default;
  virtual CWnd* Window() = 0;
  virtual BOOL CreateChart(CWnd* parent, UINT id) = 0;
  virtual void SetChartMode(int mode) = 0;
  virtual void SetMinuteOption(int yyyymmdd) = 0;
  virtual void SetStock(IStockObject* stock) = 0;
};

struct IntradayServices {
  // ---- the terminal ----
  // The document's active view, or null.
  std::function<CView*()> activeView;
  // Makes the K-line view show (and focuses it); whether one exists after.
  std::function<BOOL()> showKLineView;
  // The document's UpdateAllViews with the hint, from no view.
  std::function<void(LPARAM hint)> updateAllViews;
  // The quick-search box selects the current stock.
  std::function<void()> selectCurrentStock;

  // ---- dialogs of other subsystems ----
  // The minute statistics, modal: 1000 区域统计 (resource 466), 1001
  // 主力资金统计 (464), 1002 供求资金统计 (465). The dialogs' buttons move
  // the chart's own interval bounds.
  std::function<INT_PTR(int command, MinuteStatContext& context, CWnd* parent)> minuteStatistics;
  // The indicator note (IDD 330 "指标说明") of an intraday pane id, modal.
  std::function<INT_PTR(int indicatorId, BOOL kLineIds, CWnd* parent)> indicatorNote;
  // The indicator selection sheet: captioned by the string, one level-1
  // page (IDD 421) filled with the group, the ids checked on it, its first
  // page active when asked. TRUE after OK, with the ids checked then, in
  // the page's order.
  std::function<BOOL(CWnd* parent, UINT captionId, int group, BOOL activateFirst, std::vector<DWORD>& ids)>
      selectIndicators;
  // The tip window of an intraday chart's mines, over its index.
  std::function<IMineTipWnd*(CRlineMineIndex* index)> makeMineTip;
  // The embeddable chart window named chartName, owned by the caller.
  std::function<IPopupChartWindow*(CWnd* owner, const char* chartName, int techListFlag)> makePopupChart;
};

// The functions in use (never null); ResetIntradayServices puts back the
// defaults: the framework's active view, nothing else.
IntradayServices& GetIntradayServices();
void ResetIntradayServices();
