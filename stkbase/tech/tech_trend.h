// Trend indicators: the price overlays of the K-line chart (MA, BBI, BOLL,
// PV, SAR, the overlaid index DJ) and the trend panes (MACD and VMACD,
// MIKE, DMI, MAOSC, 3-6 BIAS, DPO, KST, CDP).
//
// Signal codes (m_its...) are settings the parameter dialogs write with
// fixed values and the decision tools read; the lines do not use them.
#pragma once

#include "tech_base.h"

// MA: one moving average of the close per entry of the day list.
class STKBASE_API CMA : public CTechnique {
  QUILL_TECH_CLASS(CMA)
  enum { typeMA = 1, typeEXPMA = 2 };
  using CTechnique::Calculate;
  // The average of nDays at nIndex, whether or not nDays is in the list.
  BOOL Calculate(double* pValue, int nIndex, int nDays, BOOL bUseLast);

  int m_nType;  // typeMA: simple; typeEXPMA: exponential
  int m_itsLong, m_itsShort, m_itsGoldenFork, m_itsDeadFork;
  CSPDWordArray m_adwMADays;

 protected:
  Series ComputePeriodLine(const TechBars& bars, int kind, int days) const override;
};

// BBI: the mean of four moving averages of the close.
class STKBASE_API CBBI : public CTechnique {
  QUILL_TECH_CLASS(CBBI)
  int m_nMA1Days, m_nMA2Days, m_nMA3Days, m_nMA4Days;
  int m_itsGoldenFork, m_itsDeadFork;
};

// BOLL: lines MB, UP, DOWN; MB = MA(C,N), UP/DOWN = MB +/- k * STD(C,N).
class STKBASE_API CBOLL : public CTechnique {
  QUILL_TECH_CLASS(CBOLL)
  double m_dMultiUp, m_dMultiDown;
  int m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// PV: the bar's average trade price, amount / volume (volumes counted in
// lots of 100 shares are recognised by the size of the quotient).
class STKBASE_API CPV : public CTechnique {
  QUILL_TECH_CLASS(CPV)
};

// SAR: the parabolic stop and reverse; its first point and every turn take
// the extreme of the last m_nInitDays bars.
class STKBASE_API CSAR : public CTechnique {
  QUILL_TECH_CLASS(CSAR)
  int m_nInitDays;
  int m_bFirstUp;  // 1: start from the recent low (rising), 0: from the recent high
  double m_dAFStep, m_dAFMax;
  int m_itsGoldenFork, m_itsDeadFork;
};

// DJ: the close of another series (an index) overlaid on the chart's
// prices, matched by date and scaled to the chart's close at the first
// date both have.
class STKBASE_API CDJ : public CTechnique {
  QUILL_TECH_CLASS(CDJ)
  void SetOverlayKData(const CKData* pOverlay);

 private:
  std::shared_ptr<const std::vector<std::pair<DWORD, double>>> m_overlay;
};

// MACD: values EMA1 (fast), EMA2 (slow), DIF = EMA1 - EMA2, DEA = EMA(DIF);
// the histogram 2 * (DIF - DEA) is the painter's. The range covers DIF,
// DEA, the histogram and 0.
class STKBASE_API CMACD : public CTechnique {
  QUILL_TECH_CLASS(CMACD)
  BOOL GetMinMaxInfo(int nStart, int nEnd, double* pdMin, double* pdMax) override;
  int m_nEMA2Days;  // 慢速EMA天数, the slow average
  int m_nEMA1Days;  // 快速EMA天数, the fast average
  int m_nDIFDays;
  int m_itsLong, m_itsShort, m_itsGoldenFork, m_itsDeadFork;

 protected:
  virtual const Series& Source(const TechBars& bars) const { return bars.close; }
};

// VMACD: MACD of the volume, with the MACD parameters.
class STKBASE_API CVMACD : public CMACD {
 public:
  explicit CVMACD(CKData* pKData = nullptr);

 protected:
  const Series& Source(const TechBars& bars) const override { return bars.volume; }
};

// MIKE: weak, medium and strong resistance, then weak, medium and strong
// support, from the typical price and the N-bar extremes.
class STKBASE_API CMIKE : public CTechnique {
  QUILL_TECH_CLASS(CMIKE)
  BOOL CalculateMIKE(double* pWR, double* pMR, double* pSR, double* pWS, double* pMS,
                     double* pSS, int nIndex);
  int m_nDays;
};

// DMI: +DI, -DI, ADX, ADXR from N-bar sums of the directional moves and
// the true range (the terminals' sums, not Wilder's smoothing).
class STKBASE_API CDMI : public CTechnique {
  QUILL_TECH_CLASS(CDMI)
  int m_itsGoldenFork, m_itsDeadFork;
  int m_nADXDays;  // smoothing of ADX and the lag of ADXR
  int m_nDays;
};

// MAOSC: difference of two moving averages and its average.
class STKBASE_API CMAOSC : public CTechnique {
  QUILL_TECH_CLASS(CMAOSC)
  int m_nDays1, m_nDays2, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// 3-6 BIAS: MA3 - MA6, MA6 - MA12 and the average of the first.
class STKBASE_API C36BIAS : public CTechnique {
  QUILL_TECH_CLASS(C36BIAS)
  int m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// DPO: the close less its average of N/2 + 1 bars ago, and its average.
class STKBASE_API CDPO : public CTechnique {
  QUILL_TECH_CLASS(CDPO)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// KST: weighted sum of four smoothed rates of change (10/10, 15/10, 20/10,
// 30/15) and its average.
class STKBASE_API CKST : public CTechnique {
  QUILL_TECH_CLASS(CKST)
  int m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// CDP: the day's pivot from the previous bar and the lines AH, NH, AL, NL.
class STKBASE_API CCDP : public CTechnique {
  QUILL_TECH_CLASS(CCDP)
};
