// Swing and momentum indicators: KDJ, W%R (R), RSI, BIAS, MTM, ROC, CCI
// (class CCCI), CV, ARBR, CR, OSC, UOS, REI, DMKI, PCNT, HLC, ASI, ATR,
// CYO, DCYO, DPER and PSY.
#pragma once

#include "tech_base.h"

// KDJ with the Chinese smoothing: RSV over N bars, K = SMA(RSV,M1,1),
// D = SMA(K,M2,1), both seeded with 50; J = 3K - 2D (or 3D - 2K).
class STKBASE_API CKDJ : public CTechnique {
  QUILL_TECH_CLASS(CKDJ)
  enum { mode3K2D = 1, mode3D2K = 2 };
  int m_nRSVDays, m_nKDays, m_nDDays;
  int m_nJMode;
  int m_itsGoldenFork, m_itsDeadFork;
};

// R: Williams' %R, (HHV(H,N) - C) / (HHV(H,N) - LLV(L,N)) x 100.
class STKBASE_API CR : public CTechnique {
  QUILL_TECH_CLASS(CR)
  int m_nDays;
};

// RSI, one line per entry of the day list, with the Chinese SMA(N,1) of
// the gains and of the moves (Wilder's smoothing, seeded with the first
// change rather than an N-bar mean).
class STKBASE_API CRSI : public CTechnique {
  QUILL_TECH_CLASS(CRSI)
  using CTechnique::Calculate;
  BOOL Calculate(double* pValue, int nIndex, int nDays, BOOL bUseLast);
  int m_itsOversold, m_itsGoldenFork, m_itsDeadFork;
  CSPDWordArray m_adwDays;

 protected:
  Series ComputePeriodLine(const TechBars& bars, int kind, int days) const override;
};

// BIAS: the close's distance from its N-bar average, in percent.
class STKBASE_API CBIAS : public CTechnique {
  QUILL_TECH_CLASS(CBIAS)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// MTM: C - REF(C,N), and its average.
class STKBASE_API CMTM : public CTechnique {
  QUILL_TECH_CLASS(CMTM)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// ROC: the close's rate of change over N bars in percent, and its average.
class STKBASE_API CROC : public CTechnique {
  QUILL_TECH_CLASS(CROC)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// CCI: (TYP - MA(TYP,N)) / (k x AVEDEV(TYP,N)), and its average.
class STKBASE_API CCCI : public CTechnique {
  QUILL_TECH_CLASS(CCCI)
  int m_nDays;
  double m_dQuotiety;
  int m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// CV: Chaikin's volatility, the rate of change over m_nCVDays of the
// EMA(m_nMAHLDays) of the bar range, in percent.
class STKBASE_API CCV : public CTechnique {
  QUILL_TECH_CLASS(CCV)
  int m_nMAHLDays, m_nCVDays;
  int m_itsGoldenFork, m_itsDeadFork;

 protected:
  bool RangeHasZero() const override { return true; }
};

// ARBR: AR (popularity) and BR (willingness) over N bars, in percent.
class STKBASE_API CARBR : public CTechnique {
  QUILL_TECH_CLASS(CARBR)
  int m_nDays;
  int m_itsLong, m_itsShort, m_itsGoldenFork, m_itsDeadFork;
};

// CR: the energy line against the previous bar's middle price, with three
// averages each shifted back by M / 2.5 + 1 bars.
class STKBASE_API CCR : public CTechnique {
  QUILL_TECH_CLASS(CCR)
  int m_nDays;
  int m_nMADaysA, m_nMADaysB, m_nMADaysC;
  int m_itsGoldenFork, m_itsDeadFork;
};

// OSC: 100 x (C - MA(C,N)), and its EMA.
class STKBASE_API COSC : public CTechnique {
  QUILL_TECH_CLASS(COSC)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// UOS: the ultimate oscillator over three periods, and its EMA.
class STKBASE_API CUOS : public CTechnique {
  QUILL_TECH_CLASS(CUOS)
  int m_nDays1, m_nDays2, m_nDays3, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// REI: DeMark's range expansion index over N bars, in percent.
class STKBASE_API CREI : public CTechnique {
  QUILL_TECH_CLASS(CREI)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// DMKI: DeMarker, the share of the highs' advances among the highs'
// advances and the lows' declines over N bars (0 to 1).
class STKBASE_API CDMKI : public CTechnique {
  QUILL_TECH_CLASS(CDMKI)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// PCNT: the change from the previous close in percent of the close, and
// its EMA.
class STKBASE_API CPCNT : public CTechnique {
  QUILL_TECH_CLASS(CPCNT)
  int m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// HLC: where the closes lay in their bars over N bars, from -1 (at the
// lows) to 1 (at the highs), and its average.
class STKBASE_API CHLC : public CTechnique {
  QUILL_TECH_CLASS(CHLC)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// ASI: Wilder's swing index summed over N bars.
class STKBASE_API CASI : public CTechnique {
  QUILL_TECH_CLASS(CASI)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// ATR: the N-bar average of the true range.
class STKBASE_API CATR : public CTechnique {
  QUILL_TECH_CLASS(CATR)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// CYO: the close's distance from its averages of three periods, weighted
// 4 : 2 : 1, in percent; and its average.
class STKBASE_API CCYO : public CTechnique {
  QUILL_TECH_CLASS(CCYO)
  int m_nDays1, m_nDays2, m_nDays3, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// DCYO: CYO less its N-bar average of N/2 + 1 bars ago, and its average.
class STKBASE_API CDCYO : public CTechnique {
  QUILL_TECH_CLASS(CDCYO)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// DPER: the close's distance in percent from its N-bar average of N/2 + 1
// bars ago, and its average.
class STKBASE_API CDPER : public CTechnique {
  QUILL_TECH_CLASS(CDPER)
  int m_nDays, m_nMADays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// PSY: the share of rising closes among the last N, in percent.
class STKBASE_API CPSY : public CTechnique {
  QUILL_TECH_CLASS(CPSY)
  int m_nDays;
  int m_itsGoldenFork, m_itsDeadFork;
};

// The cycle oscillator shared by CYO and DCYO.
STKBASE_API quill::tech::Series CycleOscillator(const TechBars& bars, int days1, int days2, int days3);
// RSI of a series in the terminals' form.
STKBASE_API quill::tech::Series RelativeStrengthOf(const quill::tech::Series& x, int days);
