// Arbitrary bytes from a quote server through the record decoders: the
// first byte is the dynamic id (every value, those without a codec too),
// the second the record count of a reply part, the rest the coded records.
// The same bytes go to the id's list decoder, to its push decoder (as a
// full push, then as a delta against the record just decoded or, when the
// full push failed, against a zero record), to the record-id peek and to
// the MktData entry decoder. Whatever a decoder
// accepts must be what the servers' encoders reproduce: when they can code
// the decoded records, decoding their stream gives the same bytes back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "dynamic_ids.h"
#include "item_coding.h"
#include "record_decoder.h"
#include "record_encoders.h"
#include "server_items.h"

using namespace quill::codec;

namespace {

void CheckList(CRecordDecoder& decoder, uint8_t dynId, const uint8_t* data, uint32_t len, int count) {
  DecodedRecords list;
  if (!decoder.DecodeListRecords(dynId, data, len, count, &list)) {
    if (!list.bytes.empty() || list.count) __builtin_trap();  // a failed list keeps nothing
    return;
  }
  if (list.count != count || list.recordSize != DecodedRecordSize(dynId) ||
      list.bytes.size() != size_t(count) * list.recordSize)
    __builtin_trap();
  std::vector<uint8_t> stream;
  if (!quill::encoders::EncodeListRecords(dynId, list.bytes.data(), count, {}, stream)) return;
  DecodedRecords again;
  if (!decoder.DecodeListRecords(dynId, stream.data(), uint32_t(stream.size()), count, &again) ||
      again.bytes != list.bytes)
    __builtin_trap();
}

// A push decoded against prev (empty for a full push); returns the record.
std::vector<uint8_t> CheckPush(CRecordDecoder& decoder, uint8_t dynId, const uint8_t* data, uint32_t len,
                               std::span<const uint8_t> prev) {
  const int size = decoder.DecodePushRecord(dynId, data, len, prev);
  if (size == kPushDecodeFailed) return {};
  if (size <= 0 || uint32_t(size) != DecodedRecordSize(dynId) || decoder.DecodeBuffer().size() != size_t(size))
    __builtin_trap();
  std::vector<uint8_t> record = decoder.DecodeBuffer();
  // The dispatcher keys the record by the id it peeks first.
  uint32_t peeked;
  if (!PeekRecordId(data, len, &peeked)) __builtin_trap();
  uint32_t stockId;
  std::memcpy(&stockId, record.data(), 4);
  if (peeked != stockId) __builtin_trap();
  std::vector<uint8_t> stream;
  const uint8_t* before = prev.empty() ? nullptr : prev.data();
  if (quill::encoders::EncodePushRecord(dynId, record.data(), before, false, stream)) {
    if (decoder.DecodePushRecord(dynId, stream.data(), uint32_t(stream.size()), prev) != size ||
        decoder.DecodeBuffer() != record)
      __builtin_trap();
  }
  return record;
}

void CheckMktData(const uint8_t* data, uint32_t len, int count) {
  std::vector<MktDataEntry> entries(static_cast<size_t>(count));
  if (!DecodeMktDataEntries(data, len, entries.data(), count)) return;
  for (const MktDataEntry& e : entries)
    if (e.m_nScale > 7) __builtin_trap();
  const std::vector<uint8_t> stream = quill::encoders::EncodeMktDataEntries(entries.data(), count);
  if (stream.empty()) return;
  std::vector<MktDataEntry> again(static_cast<size_t>(count));
  if (!DecodeMktDataEntries(stream.data(), uint32_t(stream.size()), again.data(), count) ||
      std::memcmp(again.data(), entries.data(), entries.size() * sizeof(MktDataEntry)) != 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  const uint8_t dynId = data[0];
  const int count = 1 + data[1];
  const uint8_t* records = data + 2;
  const auto len = uint32_t(size - 2);

  CRecordDecoder decoder;  // no reporter: failures only come back as results
  CheckList(decoder, dynId, records, len, count);
  const std::vector<uint8_t> full = CheckPush(decoder, dynId, records, len, {});
  if (!full.empty()) {
    CheckPush(decoder, dynId, records, len, full);
  } else if (const uint32_t size = DecodedRecordSize(dynId)) {
    // A push that continues needs a previous record: against a zero one,
    // the continuation forms (changed levels, unsigned and falling fields)
    // are reached too.
    CheckPush(decoder, dynId, records, len, std::vector<uint8_t>(size, 0));
  }
  CheckMktData(records, len, count);
  return 0;
}
