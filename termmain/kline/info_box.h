// The values of the K-line information box: the cursor bar's, or those of
// the marked bars taken together, against the reference price of the bar
// before, and the texts the box writes them in.
#pragma once

#include <string>

#include "kdata.h"
#include "sp_array.h"

struct InfoBoxValues {
  DWORD date = 0;
  double open = 0, high = 0, low = 0, close = 0;
  double volume = 0, amount = 0;
  double reference = 0;  // the close before, the own open for the first bar
  double average = 0;    // amount / volume, 0 below one share
  double shares = 0;     // tradable shares on the date
  double turnover = 0;   // volume in percent of the shares
  double change = 0;     // against the reference, in percent
};

// FALSE when neither marked bars nor a cursor bar give values. A series of
// one bar measures the change against the previous close of the stock.
BOOL ComputeInfoBox(const CKData& kdata, const CSPDWordArray& marked, int cursor, double previousClose,
                    InfoBoxValues* out);

// 1.23亿 from 100,000,000, 5.43万 from 10,000, else the value followed by
// the unit of small values ("" for volumes, "元" for amounts, "股" for shares).
std::string FormatInfoQuantity(double value, const char* smallUnit);
