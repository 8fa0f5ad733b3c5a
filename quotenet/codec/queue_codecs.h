// Order-queue codecs: the orders waiting at the best price of one side,
// as a whole queue per record (委托队列, 期货委托队列) or as operations on a
// queue the service keeps (L2 OQ Ex).
#pragma once

#include "record_coding.h"

namespace quill::codec {

// The volumes of a queue: the count is stored and used at most cap, so a
// longer queue decodes as its first cap orders.
template <class C>
bool CodeQueueVolumes(C& c, uint32_t countOff, uint32_t volumesOff, int32_t cap) {
  if (!c.Count(countOff, c.PrevI32(countOff), kLenMode2, kP, kS, cap)) return false;
  const int32_t n = c.CurI32(countOff);
  for (int32_t j = 0; j < n && j < cap; ++j)
    if (!c.D64x(volumesOff + 8 * uint32_t(j), 0, kLenMode2, kP, kSQ)) return false;
  return true;
}

struct OrderQueueCodec {
  using Record = OrderQueueRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "委托队列";
  static constexpr const char* kPushName = "委托队列";
  template <class C>
  static bool Fields(C& c) {
    return c.D32(18, c.PrevI32(18), kLenMode1, kP, kS) && c.D32(14, c.PrevI32(14), kLenMode2, kP, kS) &&
           CodeQueueVolumes(c, 22, 26, 50);
  }
};

struct FutOrderQueueCodec {
  using Record = FutOrderQueueRecord;
  static constexpr int kTimeMode = 2;
  static constexpr const char* kListName = "期货委托队列";
  static constexpr const char* kPushName = "期货委托队列";
  template <class C>
  static bool Fields(C& c) {
    return c.D32(14, c.PrevI32(14), kLenMode1, kP, kS) && CodeQueueVolumes(c, 18, 22, 10);
  }
};

// One operation at off: its type (or the type of the operation before),
// its price against the one before, then what the type needs.
template <class C>
bool CodeQueueOp(C& c, uint32_t off, uint32_t prevType, int32_t prevPrice) {
  bool explicitType;
  if (!c.Choice(explicitType, [&] { return (c.CurU32(off) & 7) != prevType; })) return false;
  if (explicitType ? !c.RawBits(off, 4, 0, 3) : !c.SetBits(off, 4, 0, 3, prevType)) return false;
  if (!c.D32(off + 4, prevPrice, kLenMode1, kP, kS)) return false;
  switch (c.CurU32(off) & 7) {
    case kOqOpSetLevel: return c.D32Bits(off, 4, 12, 20, kLenMode2, kU);  // number of orders
    case kOqOpAppend: return c.D64x(off + 8, 0, kLenMode2, kA, kU);
    case kOqOpReplace:
      return c.D32Bits(off, 4, 3, 9, kLenMode2, kU) && c.D64x(off + 8, 0, kLenMode2, kA, kU);
    case kOqOpRemove: return c.D32Bits(off, 4, 3, 9, kLenMode2, kU);  // position
    default: return true;  // clear, or no operation
  }
}

// The reset flag (only in a record that stands alone), the operation count,
// the sequence number against the previous one + 1, then the operations.
// A count beyond the record's 420 operations is refused.
struct OrderQueueExCodec {
  using Record = OrderQueueExRecord;
  static constexpr int kTimeMode = 0;
  static constexpr const char* kListName = "委托队列";
  static constexpr const char* kPushName = "L2 OQ Ex";
  template <class C>
  static bool Fields(C& c) {
    if (c.Cont() ? !c.SetBits(18, 2, 0, 1, 0) : !c.RawBits(18, 2, 0, 1)) return false;
    if (!c.OpCount(18, kOrderQueueExMaxOps)) return false;
    const int32_t seqBase = c.HasPrev() ? int32_t(uint32_t(c.PrevI32(14)) + 1) : 1;
    if (!c.D32(14, seqBase, kLenMode1, kP, kSQ)) return false;
    const uint32_t n = uint32_t(c.CurU16(18) >> 1) & 0x1FF;
    uint32_t prevType = 0;
    int32_t prevPrice = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t off = 20 + 16 * i;
      if (!CodeQueueOp(c, off, prevType, prevPrice)) return false;
      prevType = c.CurU32(off) & 7;
      prevPrice = c.CurI32(off + 4);
    }
    return true;
  }
};

int DecodeOrderQueueList(const uint8_t* data, uint32_t len, OrderQueueRecord* out, int count);
int DecodeOrderQueuePush(const uint8_t* data, uint32_t len, OrderQueueRecord* out,
                         const OrderQueueRecord* prev);
int DecodeFutOrderQueueList(const uint8_t* data, uint32_t len, FutOrderQueueRecord* out, int count);
int DecodeFutOrderQueuePush(const uint8_t* data, uint32_t len, FutOrderQueueRecord* out,
                            const FutOrderQueueRecord* prev);
int DecodeOrderQueueExList(const uint8_t* data, uint32_t len, OrderQueueExRecord* out, int count);
int DecodeOrderQueueExPush(const uint8_t* data, uint32_t len, OrderQueueExRecord* out,
                           const OrderQueueExRecord* prev);

// Made once, in queue_codecs.cpp.
QUILL_LIST_DECODERS_OF(extern, OrderQueueCodec);
QUILL_PUSH_DECODER_OF(extern, OrderQueueCodec);
QUILL_LIST_DECODERS_OF(extern, FutOrderQueueCodec);
QUILL_PUSH_DECODER_OF(extern, FutOrderQueueCodec);
QUILL_LIST_DECODERS_OF(extern, OrderQueueExCodec);
QUILL_PUSH_DECODER_OF(extern, OrderQueueExCodec);

}  // namespace quill::codec
