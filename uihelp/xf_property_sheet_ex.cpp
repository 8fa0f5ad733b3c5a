/*
 * Passes the caption, parent and first page to CPropertySheet and sets PSH_NOAPPLYNOW in both
 * constructors, before a window exists.
 */
#include "xf_property_sheet_ex.h"

CXFPropertySheetEx::CXFPropertySheetEx(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

CXFPropertySheetEx::CXFPropertySheetEx(const char* caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
}
