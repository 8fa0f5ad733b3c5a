// Volume and energy indicators: the volume band (VOLUME, its amount and
// turnover forms), turnover HSL, NVI, PVI, VR, VROC, OBV and its averages
// MOBV, MFI, WVAD, EMV, VRSI, the accumulation line AD and the cumulative
// index CI.
#pragma once

#include "tech_base.h"

class CDrTqData;
class CStockInfo;

// VOLUME: the bars' volume and its moving averages (one per entry of the
// day list); the same for the amount and the turnover (hand rate).
class STKBASE_API CVOLUME : public CTechnique {
  QUILL_TECH_CLASS(CVOLUME)
  using CTechnique::Calculate;
  // Moving averages of nDays at nIndex of the volume, the amount and the
  // turnover in percent (volume over the tradable shares of the bar's day,
  // from pDrTq when given, else from the K-data; 0 without shares).
  BOOL Calculate(double* pValue, int nIndex, int nDays, BOOL bUseLast);
  BOOL CalculateAmount(double* pValue, int nIndex, int nDays, BOOL bUseLast);
  BOOL CalculateHandRate(double* pValue, int nIndex, int nDays, BOOL bUseLast,
                         const CDrTqData* pDrTq = nullptr);
  // Ranges from 0 to the largest bar or average.
  BOOL GetMinMaxInfoAmount(int nStart, int nEnd, double* pdMin, double* pdMax);
  BOOL GetMinMaxInfoHandRate(int nStart, int nEnd, double* pdMin, double* pdMax,
                             const CDrTqData* pDrTq = nullptr);
  // The turnover of bar nIndex in percent.
  BOOL GetHandRate(double* pValue, int nIndex, const CDrTqData* pDrTq = nullptr);

  int m_itsLong, m_itsShort, m_itsGoldenFork, m_itsDeadFork;
  CSPDWordArray m_adwMADays;

 protected:
  bool RangeHasZero() const override { return true; }
  bool NeedsShares() const override { return true; }
  Series ComputePeriodLine(const TechBars& bars, int kind, int days) const override;

 private:
  Series HandRates(const TechBars& bars, const CDrTqData* pDrTq) const;
  BOOL RangeOfKind(int kind, int nStart, int nEnd, double* pdMin, double* pdMax,
                   const CDrTqData* pDrTq);
};

// HSL: turnover in percent per bar, with moving averages of any day count
// (the chart uses the volume's day list).
class STKBASE_API CHSL : public CTechnique {
  QUILL_TECH_CLASS(CHSL)
  using CTechnique::Calculate;
  BOOL Calculate(double* pValue, int nIndex, int nDays, BOOL bUseLast);
  // The security the bars belong to: its tradable shares stand in for bars
  // whose K-data knows no shares (no ex-rights records). Null forgets it.
  void SetStockInfo(const CStockInfo* pInfo);

 protected:
  bool NeedsShares() const override { return true; }
  Series ComputePeriodLine(const TechBars& bars, int kind, int days) const override;

 private:
  Series Shares(const TechBars& bars) const;
  double m_dShareFallback = 0;
};

// NVI and PVI: from 100, the close's relative change compounded on the
// days the volume fell (NVI) or rose (PVI); and their average.
class STKBASE_API CNVI : public CTechnique {
  QUILL_TECH_CLASS(CNVI)
  int m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

class STKBASE_API CPVI : public CTechnique {
  QUILL_TECH_CLASS(CPVI)
  int m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// VR: volume of rising days (plus half the unchanged) over falling days
// (plus half the unchanged), N days, in percent.
class STKBASE_API CVR : public CTechnique {
  QUILL_TECH_CLASS(CVR)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// VROC: the volume's rate of change over N days, and its average.
class STKBASE_API CVROC : public CTechnique {
  QUILL_TECH_CLASS(CVROC)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// OBV: the running total of the volume, added on rising and taken off on
// falling closes.
class STKBASE_API COBV : public CTechnique {
  QUILL_TECH_CLASS(COBV)
  int m_itsGoldenFork, m_itsDeadFork;
};

// MOBV: two moving averages of OBV.
class STKBASE_API CMOBV : public CTechnique {
  QUILL_TECH_CLASS(CMOBV)
  int m_nDays1, m_nDays2;
  int m_itsGoldenFork, m_itsDeadFork;
};

// MFI: the money flow index over N days.
class STKBASE_API CMFI : public CTechnique {
  QUILL_TECH_CLASS(CMFI)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// WVAD: N-day sum of (close - open) / (high - low) x volume, in 10^4.
class STKBASE_API CWVAD : public CTechnique {
  QUILL_TECH_CLASS(CWVAD)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// EMV: ease of movement, and its average.
class STKBASE_API CEMV : public CTechnique {
  QUILL_TECH_CLASS(CEMV)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// VRSI: the RSI of the volume.
class STKBASE_API CVRSI : public CTechnique {
  QUILL_TECH_CLASS(CVRSI)
  int m_nDays;
  int m_itsLong, m_itsShort, m_itsGoldenFork, m_itsDeadFork;
};

// AD: the accumulation/distribution line, the running total of the
// volume weighted by where the close lies in the bar.
class STKBASE_API CAD : public CTechnique {
  QUILL_TECH_CLASS(CAD)
  int m_itsGoldenFork, m_itsDeadFork;
};

// CI: the running total of the close's daily change in percent, and its
// average.
class STKBASE_API CCI : public CTechnique {
  QUILL_TECH_CLASS(CCI)
  int m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};
