// The yyyymmdd date of a tool's date picker, and setting it; 0 for a picker
// without a window or a valid date (setting 0 changes nothing).
#pragma once

#include <cstdint>

#include "datetime_picker.h"

inline uint32_t PickerDateOf(const CDateTimeCtrl* picker) {
  SYSTEMTIME t{};
  if (!picker || !picker->m_hWnd || picker->GetTime(&t) != GDT_VALID) return 0;
  return uint32_t(t.wYear) * 10000 + uint32_t(t.wMonth) * 100 + t.wDay;
}

inline void SetPickerDateOf(CDateTimeCtrl* picker, uint32_t date) {
  if (!picker || !picker->m_hWnd || date == 0) return;
  SYSTEMTIME t{};
  t.wYear = WORD(date / 10000);
  t.wMonth = WORD(date / 100 % 100);
  t.wDay = WORD(date % 100);
  picker->SetTime(&t);
}
