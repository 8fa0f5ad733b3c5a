// Parameter records of the system's own indicators, kept in the indicator
// parameter set beside the indicator classes: plain records with their
// defaults, edited in place by the parameter dialogs.
#pragma once

#include "tech_base.h"

// Cost moving averages (成本均线): four periods; 0 switches a line off.
struct STKBASE_API CCYCPara {
  CCYCPara() { SetDefaultParameters(); }
  void SetDefaultParameters();
  BOOL IsValidParameters() const;
  void AttachParameters(const CCYCPara& src) { *this = src; }
  void VisitParameters(CTechParamVisitor& v);

  UINT m_nDays1, m_nDays2, m_nDays3, m_nDays4;
};

// Leader position (龙头): the smoothing period of its curves.
struct STKBASE_API CLTZSPara {
  CLTZSPara() { SetDefaultParameters(); }
  void SetDefaultParameters();
  BOOL IsValidParameters() const;
  void AttachParameters(const CLTZSPara& src) { *this = src; }
  void VisitParameters(CTechParamVisitor& v);

  int m_nDays;
};

// Supply and demand of funds (供求资金): the weights 0 to 1 of the six
// behaviour classes and the period of the line chart's average.
struct STKBASE_API CGQZJPara {
  enum { weightRise, weightFollow, weightBottom, weightPress, weightDrop, weightSell, weightCount };
  CGQZJPara() { SetDefaultParameters(); }
  void SetDefaultParameters();
  BOOL IsValidParameters() const;
  void AttachParameters(const CGQZJPara& src) { *this = src; }
  void VisitParameters(CTechParamVisitor& v);

  float m_afWeights[weightCount];  // 拉升, 跟风, 抄底, 打压, 杀跌, 抛压
  int m_nMADays;                   // 线型图MA计算天数, 0 to 1000
};

// An argument group of the intraday lines: four day counts.
struct STKBASE_API CTvArgGoup {
  CTvArgGoup() { SetDefaultParameters(); }
  void SetDefaultParameters();
  BOOL IsValidParameters() const;
  void AttachParameters(const CTvArgGoup& src) { *this = src; }
  void VisitParameters(CTechParamVisitor& v);

  int m_anDays[4];
};
