// The small windows of the interval statistics: the auto-repeat "<" and
// ">" buttons, the 主力/散户 figure of an interval, the six behaviour
// classes as bars with their balance, and the behaviour wheel of one
// record. Plain child windows made and deleted by their dialog.
#pragma once

#include "button_st.h"
#include "fund_figures.h"
#include "gdi.h"
#include "packet_records.h"
#include "wnd.h"

// Held down, it sends its command after 300 ms and every 100 ms after,
// then the click on release.
class CRepeatButton : public CButtonST {
 public:
  static constexpr UINT_PTR kRepeatTimer = 1001;

 protected:
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnTimer(UINT_PTR id) override;
};

// A chart window painted through a back buffer by Paint.
class CStatChartWnd : public CWnd {
 public:
  BOOL CreateChart(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  virtual void Paint(CDC* dc, const RECT& client) = 0;

 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
};

class CFundPieWnd : public CStatChartWnd {
 public:
  CFundPieWnd();
  void SetData(const SWav2CjData& record);
  void SetBase(const SWav2CjData& record) { base_ = record; }
  void SetSubtractBase(BOOL subtract) { subtractBase_ = subtract; }
  void Paint(CDC* dc, const RECT& client) override;

  // The two groups as drawn: current less base when asked.
  void Sums(FundFlowEntry& main, FundFlowEntry& retail) const;
  const SWav2CjData& Current() const { return current_; }
  BOOL SubtractsBase() const { return subtractBase_; }

 private:
  SWav2CjData current_{};
  SWav2CjData base_{};
  BOOL subtractBase_ = FALSE;
  CFont font_;
};

class CFundActionBarWnd : public CStatChartWnd {
 public:
  // Bitmaps of the net arrow's body and of the six bars.
  enum : UINT { IDB_NET_UP = 477, IDB_NET_DOWN = 478 };
  static const UINT kBarBitmaps[6];

  CFundActionBarWnd();
  void SetData(const float values[6]);
  void SetScale(float scale) { scale_ = scale; }
  void Paint(CDC* dc, const RECT& client) override;

  float Hi() const { return hi_; }
  float Lo() const { return lo_; }
  float Scale() const { return scale_; }
  const float* Values() const { return values_; }
  const RECT& Plot() const { return plot_; }
  int BarWidth() const { return barWidth_; }
  int TextHeight() const { return textHeight_; }
  // y of a value in the last plot: over [-scale, scale] when fixed, else
  // over the bars' range.
  int ValueY(float value, bool fixedScale) const;
  // Left edge of column 0 (the net arrow) to 3.
  int ColumnX(int k) const;

 private:
  void DrawNetArrow(CDC* dc);

  float values_[6] = {};
  float scale_ = 100.0f;
  int textHeight_ = -1;
  int barWidth_ = -1;
  float hi_ = -1, lo_ = -1;
  RECT plot_{};
  CFont font_;
};

class CRangePieWnd : public CStatChartWnd {
 public:
  CRangePieWnd();
  void SetRecord(const SQuillCjData& record);
  void Paint(CDC* dc, const RECT& client) override;
  const SQuillCjData& Record() const { return record_; }

 private:
  const float* weights_;
  SQuillCjData record_{};
};
