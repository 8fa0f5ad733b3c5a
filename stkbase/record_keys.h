// What the library reads of a record of any data kind it keeps: the stock
// key it carries (or none), the date it belongs to, and its order key in
// the series. One table for the database and the series alike.
#pragma once

#include <cstdint>
#include <string>

#include "packet_records.h"
#include "sp_types.h"
#include "stkbase_export.h"

namespace stkrec {

// Offset of the stock key text inside a record, or -1 when the kind keeps
// the key in the packet header.
int KeyOffsetOfKind(unsigned kind);
// TRUE for the kinds whose records begin with a u32 stock id.
bool KindStartsWithStockId(unsigned kind);
// TRUE for the kinds the library stores and loads as series.
STKBASE_API bool IsSeriesKind(unsigned kind);
// TRUE for the intraday kinds, of which only one day is kept.
bool IsIntradayKind(unsigned kind);

// The order key of a record (0 for a record without a valid key) and the
// date (YYYYMMDD, or the packed minute form for kinds 66 and 67) it falls
// on. rec must hold RecordSizeOfKind(kind) bytes.
STKBASE_API uint64_t OrderKey(unsigned kind, const uint8_t* rec);
STKBASE_API DWORD DateOf(unsigned kind, const uint8_t* rec);
// The stored block a record of the kind falls into, by its date: a day of
// the intraday kinds and of minute bars, a month of the day series, and one
// block for the whole series of the kinds that come a few times a year
// (ex-rights, quarterly reports, the paid data). Blocks follow each other
// as the records' order keys do; at most kMaxSpan.
constexpr uint32_t kMaxSpan = (1u << 27) - 1;
uint32_t SpanOf(unsigned kind, DWORD date);

// The stock key text in a record of a kind that carries one (upper case,
// at most 10 characters), else "".
std::string RecordStockKey(unsigned kind, const uint8_t* rec);

}  // namespace stkrec
