// Decoded records (the servers' view) into record packets of a data kind
// (the terminal's): the packet kind by dynamic id, prices scaled into
// currency floats, calendar times made of dates and clock times, and the
// stock's key text and name looked up through the host's receiver.
#pragma once

#include <cstdint>

#include "decoded_records.h"
#include "packet_records.h"
#include "record_decoder.h"
#include "security_index.h"

namespace quill::qn {

// The order queues of the L2 OQ Ex data set, which arrive as operations on
// the queue of one stock: one buy and one sell record of the stock last
// seen. A record of another stock clears both sides.
class COrderQueueSides {
 public:
  // Applies the record to the side (1 buy, 2 sell); false when the record
  // continues a side that was never set.
  bool Apply(const codec::OrderQueueExRecord& record, int side);
  // Applies, then copies the side's record when it has orders.
  bool GetSide(const codec::OrderQueueExRecord* record, top50bs_t* out, int side);
  const top50bs_t& Side(int side) const { return side == 1 ? buy_ : sell_; }
  uint32_t StkId() const { return stkId_; }

 private:
  uint32_t stkId_ = 0;
  top50bs_t buy_{};
  top50bs_t sell_{};
};

// What a conversion reads and writes besides the records.
struct ConversionContext {
  const CSecurityIndex* index = nullptr;  // stock lookups (its receiver may be null)
  COrderQueueSides* sides = nullptr;
  CPacketBuffer* buffer = nullptr;  // where the packet is made
};

// r / 10^(p - 2), p the price code of the record's price word.
float ScalePrice(int32_t raw, uint16_t priceWord);

// With kind 3 and code 10, 11 or 12, out becomes 0, 1 or 2 and the result
// is 1; anything else leaves out alone and returns 0.
int MapTickDirection(int kind, uint8_t code, uint8_t* out);
int ConvertOrderQueueRecord(const codec::OrderQueueRecord* record, top50bs_t* out, uint8_t side);
// The ex-rights packet record of a decoded record; 0 when the receiver does
// not know the stock.
int ExRightsToRecord(const CSecurityIndex& index, const codec::ExRightsRecord* decoded, drdata_t* out);

// One packet of the dynamic id's kind with the records of every part, in
// part order. 1 for a dynamic id that converts (also with no records); 0
// and no packet otherwise.
int ConvertListRecords(const ConversionContext& ctx, uint8_t dynId, const codec::DecodedRecords* parts,
                       int partCount, int totalCount, RcvDataPacket** out, uint32_t requestId);
// A packet of the one pushed record.
int ConvertPushRecord(const ConversionContext& ctx, uint8_t dynId, const uint8_t* record, int count,
                      RcvDataPacket** out);

}  // namespace quill::qn
