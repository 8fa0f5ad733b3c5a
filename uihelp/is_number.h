// Whether a text typed into a field is a number: an optional sign, digits
// with at most one decimal point (at least one digit), blanks only around
// it. With integersOnly set the decimal point is refused too.
#pragma once

#include "uihelp_export.h"
#include "win_string.h"

UIHELP_API BOOL IsNumber(const CString& text, int integersOnly);
