// CW: the chip distribution (筹码分布), how the tradable shares are spread
// over the prices they last changed hands at. Every bar takes its
// turnover's share of the older chips off and spreads its volume evenly
// over its own price range.
#pragma once

#include "tech_base.h"

class CStockInfo;

class STKBASE_API CCW : public CTechnique {
  QUILL_TECH_CLASS(CCW)
  // The chips after the bars nStart..nEnd (nEnd -1: the last bar) on a
  // price grid of dStep from the window's lowest low: adwPrice gets the
  // levels holding chips in thousandths of a price unit, adwVolume their
  // chips in lots of 100 shares. pdVolSum gets the total, pdVolMax the
  // largest level, pdCostAvg the average cost, pdProfitPercent the share
  // of chips at or below the last close; each may be null. FALSE without
  // bars or without the tradable shares the turnover needs (indices).
  // The shares come from the K-data; pInfo is not needed for them.
  BOOL CalculatePastCW(int nEnd, int nStart, const CStockInfo* pInfo, double dStep,
                       CSPDWordArray& adwPrice, CSPDWordArray& adwVolume, double* pdVolSum,
                       double* pdVolMax, double* pdCostAvg, double* pdProfitPercent);

  // Turnover weight: 1 takes off exactly the bar's turnover of the old
  // chips; above 1 old chips fade faster.
  double m_dChangeHand;

 protected:
  bool NeedsShares() const override { return true; }
};
