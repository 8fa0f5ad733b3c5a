/*
 * Gives four parameter records their default values, range checks and visiting order. The
 * constructors call SetDefaultParameters, so a record never starts unset, and a visitor receives
 * the fields by position, without names.
 */
#include "tech_records.h"

void CCYCPara::SetDefaultParameters() {
  m_nDays1 = 5;
  m_nDays2 = 13;
  m_nDays3 = 34;
  m_nDays4 = 0;
}

BOOL CCYCPara::IsValidParameters() const {
  // A period of 0 passes, since it switches its line off. The fields are unsigned, so a negative
  // number stored in one turns huge and fails here.
  for (UINT d : {m_nDays1, m_nDays2, m_nDays3, m_nDays4})
    if (d > UINT(kTechMaxDays)) return FALSE;
  return TRUE;
}

void CCYCPara::VisitParameters(CTechParamVisitor& v) {
  v.UInt(m_nDays1);
  v.UInt(m_nDays2);
  v.UInt(m_nDays3);
  v.UInt(m_nDays4);
}

void CLTZSPara::SetDefaultParameters() { m_nDays = 5; }
BOOL CLTZSPara::IsValidParameters() const { return m_nDays >= 0 && m_nDays <= kTechMaxDays; }
void CLTZSPara::VisitParameters(CTechParamVisitor& v) { v.Int(m_nDays); }

void CGQZJPara::SetDefaultParameters() {
  for (float& w : m_afWeights) w = 1.0f;
  m_nMADays = 5;
}

BOOL CGQZJPara::IsValidParameters() const {
  // Written as a negated range test so that a NaN weight, for which both comparisons are false, is
  // refused too.
  for (float w : m_afWeights)
    if (!(w >= 0.0f && w <= 1.0f)) return FALSE;
  return m_nMADays >= 0 && m_nMADays <= kTechMaxDays;
}

void CGQZJPara::VisitParameters(CTechParamVisitor& v) {
  for (float& w : m_afWeights) v.Float(w);
  v.Int(m_nMADays);
}

void CTvArgGoup::SetDefaultParameters() {
  m_anDays[0] = 5;
  m_anDays[1] = 10;
  m_anDays[2] = 20;
  m_anDays[3] = 60;
}

BOOL CTvArgGoup::IsValidParameters() const {
  for (int d : m_anDays)
    if (d < 0 || d > kTechMaxDays) return FALSE;
  return TRUE;
}

void CTvArgGoup::VisitParameters(CTechParamVisitor& v) {
  for (int& d : m_anDays) v.Int(d);
}
