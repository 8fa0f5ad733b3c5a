// The ranking tables the server sorts for the lists (MktData): for a field
// and a market, one entry per listed stock of the market (per board for
// "BARD") with its value at the second, the one its pushed quote carries,
// in StkID order. A value is a mantissa and a scale code s: mantissa x 10^(2 - s).
//
// Fields 120-152 are the list columns the terminal sorts on the server,
// 190-222 their twins for level-2 markets (the same values here); 129
// turnover, 160/161 the 5- and 15-minute forecasts, 162-165 leader indices,
// 166-169 and 185 fund behaviour and money, 170 a board's change of the day
// (and the Shanghai composite's, the one index in a table) and 230 the
// technical decision value serve the decision tools.
#pragma once

#include <cstdint>
#include <vector>

#include "item_coding.h"
#include "market.h"

namespace quill::quoteserver {

const std::vector<uint16_t>& MktDataFields();
bool IsMktDataField(uint16_t field);

// False for a field or market without a table.
bool BuildMktDataTable(const market::CMarket& market, uint16_t field, uint32_t marketCode, int second,
                       std::vector<codec::MktDataEntry>& out);

// The MD5 of the entries as decoded: 13 bytes each, little-endian.
std::array<uint8_t, 16> MktDataDigest(const std::vector<codec::MktDataEntry>& entries);

}  // namespace quill::quoteserver
