// The names the views show: technical indicators by id (1 to 85), the
// real-time indicators (1 to 12), the quote-list variants with their
// display strings and colours, the K-line periods and the keyboard
// shortcuts of the quick search.
#pragma once

#include "sp_string.h"
#include "sp_types.h"
#include "stkbase_export.h"

class CStockInfo;
class CStockContainer;

// Indicator names: the Chinese name, the short name ("MACD"), the full
// name ("指数平滑异同移动平均线(MACD)") and the class of the parameter tree.
// "" for an id without an indicator.
STKBASE_API CSPString AfxGetSTTName(DWORD id);
STKBASE_API CSPString AfxGetSTTShortName(DWORD id);
STKBASE_API CSPString AfxGetSTTFullName(DWORD id);
STKBASE_API CSPString AfxGetSTTClassName(DWORD id);
// TRUE for the indicators that have a parameter dialog.
STKBASE_API BOOL AfxGetSTTNeedParam(DWORD id);
STKBASE_API CSPString AfxGetRlineSTTName(DWORD id);

// Variants of the quote list (1 代码 ... 30 量比). With days set, the
// N-day variants carry their day count ("5日涨幅%") when it is above 1.
STKBASE_API CSPString AfxGetVariantName(DWORD variant, BOOL days);
STKBASE_API CSPString AfxGetSLHDescript(DWORD variant);
// The cell text of a variant; with units set, large volumes and amounts
// are shortened with 万 and 亿. "-" where the stock has no value.
STKBASE_API CSPString AfxGetVariantDispString(DWORD variant, const CStockInfo& info,
                                              const CStockContainer* container, BOOL units);
// Rising values in profile colour 17, falling in 18, unchanged in 20.
STKBASE_API COLORREF AfxGetVariantColor(DWORD variant, const CStockInfo& info);
constexpr DWORD kVariantCount = 30;

STKBASE_API CSPString AfxGetKTypeString(int ktype);

// Keyboard shortcut `number` (1 to 37) as its typed code padded to width
// followed by its description, "" for a number without a shortcut.
STKBASE_API CSPString AfxGetAccelerator(int number, int width);
