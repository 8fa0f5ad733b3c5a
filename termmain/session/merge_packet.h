// Folding a record set that the market-data service delivered into the
// stkbase stock a window shows: by data kind, the records that belong to
// that stock go into its series through the series' sorted insert, so that
// replies in parts, out of order or twice build one ordered series.
#pragma once

#include "packet_records.h"
#include "stock.h"

// 1 when at least one record changed the stock. The packet's kind must
// equal the kind that came with the message.
BOOL MergePacketIntoStock(CStock* stock, int kind, const RcvDataPacket* packet);

// Whether a record's stock key (the market as a u32, then the code) names
// the stock.
bool StockKeyMatches(const CStock& stock, const char* key);
