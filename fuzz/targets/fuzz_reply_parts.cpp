// A stream of reply parts, in any order and with any headers, through the
// assembly: a reply comes out only when each of its indexes arrived once,
// in index order, and every part's records are then decoded by their data
// set's list codec. The first byte of each chunk is its length.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "record_decoder.h"
#include "reply_assembler.h"
#include "reply_packets.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  proto::CReplyAssembler assembler;
  codec::CRecordDecoder decoder;
  size_t pos = 0, held = 0;
  while (pos < size) {
    const size_t n = std::min<size_t>(data[pos], size - pos - 1);
    ++pos;
    // A part header in front of the chunk: request id, part count and
    // index, dynamic id and record count come from its first bytes.
    std::vector<uint8_t> part(proto::kReplyPartHeaderSize + n, 0);
    std::copy(data + pos, data + pos + n, part.begin() + 10);
    pos += n;
    part[0] = PKT_LIST;
    StoreU32LE(part.data() + 2, uint32_t(part.size()));
    StoreU32LE(part.data() + 6, uint32_t(part.size()));
    part[10] &= 3;  // a few request ids, so that replies complete
    for (int i = 11; i < 14; ++i) part[size_t(i)] = 0;
    proto::ReplyPartHeader h;
    if (!proto::ParseReplyPart(part.data(), part.size(), h)) continue;
    auto r = assembler.Add(h, part.data(), part.size());
    if (r == proto::CReplyAssembler::AddResult::kHeld) held += part.size();
    if (r != proto::CReplyAssembler::AddResult::kComplete) continue;
    std::vector<std::vector<uint8_t>> parts = assembler.Take(h.requestId);
    if (parts.size() != h.partCount) __builtin_trap();
    std::set<uint16_t> seen;
    for (const std::vector<uint8_t>& p : parts) {
      proto::ReplyPartHeader ph;
      if (!proto::ParseReplyPart(p.data(), p.size(), ph)) __builtin_trap();
      if (!seen.insert(ph.partIndex).second || (!seen.empty() && ph.partIndex != *seen.rbegin())) __builtin_trap();
      if (ph.recordCount == 0) continue;
      codec::DecodedRecords records;
      if (decoder.DecodeListRecords(ph.dynId, p.data() + proto::kReplyPartHeaderSize,
                                    uint32_t(p.size() - proto::kReplyPartHeaderSize), int(ph.recordCount), &records) &&
          records.bytes.size() != size_t(records.count) * records.recordSize)
        __builtin_trap();
    }
  }
  (void)held;
  for (uint32_t id = 0; id < 4; ++id) assembler.Drop(id);
  if (assembler.HeldBytes() != 0 || assembler.HeldParts() != 0) __builtin_trap();
  return 0;
}
