// The live quote entries of 板块轮值表 and 资金流向 from pushed packets:
// reports (kind 7), server-sort items (kind 24), intraday fund flow (kind
// 32, 板块轮值表 only) and fund behaviour (kind 48). 板块轮值表 also keeps the
// boards' pushed change (field 170) in its live-change map, taken under the
// lock once per packet; 资金流向 maps the price fields 123 and 127 instead.
#pragma once

#include "packet_records.h"
#include "plate_duty.h"
#include "pool_records.h"

struct IStkReceiver;

enum class FundFlowTool { kPlateDuty, kFundFlow };

// Merges the packet's records; true when the lists are to be refreshed
// from the map (a kind the tool reads, and for kind 24 a packet with items),
// the caller then checking the dates and the worker.
bool MergeFundFlowPacket(FundFlowTool tool, unsigned kind, const RcvDataPacket* packet, IStkReceiver* receiver,
                         StockMap<FundFlowQuote>& quotes, LiveChanges* live);
