// The property sheet of the chart's indicator pages: captioned by a string
// of the tables, its pages shown in the order they were added, run modally
// with OK and Cancel (the pages are read after the run, so the sheet has no
// Apply button).
#pragma once

#include "propsheet.h"
#include "uihelp_export.h"

class UIHELP_API CXFPropertySheetEx : public CPropertySheet {
 public:
  explicit CXFPropertySheetEx(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CXFPropertySheetEx(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
};
