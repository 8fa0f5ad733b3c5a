/*
 * Copies parts into an ordered map per request until the count fixed by the first part is reached,
 * while bytes_ rises and falls with each part kept, taken or dropped.
 */
#include "reply_assembler.h"

namespace quill::proto {

CReplyAssembler::AddResult CReplyAssembler::Add(const ReplyPartHeader& header, const uint8_t* packet,
                                                size_t length) {
  Reply& reply = replies_[header.requestId];
  // An empty map means the entry was just made, so the first part fixes the count and cannot
  // itself mismatch.
  if (reply.parts.empty()) reply.partCount = header.partCount;
  if (header.partCount != reply.partCount) return AddResult::kMismatch;
  if (reply.parts.count(header.partIndex)) return AddResult::kDuplicate;
  reply.parts.emplace(header.partIndex, std::vector<uint8_t>(packet, packet + length));
  bytes_ += length;
  // Counting is enough only while indexes lie in 1 to partCount, which ParseReplyPart checks;
  // duplicates have already returned above.
  return reply.parts.size() == reply.partCount ? AddResult::kComplete : AddResult::kHeld;
}

std::vector<std::vector<uint8_t>> CReplyAssembler::Take(uint32_t requestId) {
  std::vector<std::vector<uint8_t>> out;
  auto it = replies_.find(requestId);
  if (it == replies_.end()) return out;
  out.reserve(it->second.parts.size());
  for (auto& [index, bytes] : it->second.parts) {
    // The size must be subtracted before the move empties the vector.
    bytes_ -= bytes.size();
    out.push_back(std::move(bytes));
  }
  replies_.erase(it);
  return out;
}

size_t CReplyAssembler::Drop(uint32_t requestId) {
  auto it = replies_.find(requestId);
  if (it == replies_.end()) return 0;
  size_t n = it->second.parts.size();
  for (auto& [index, bytes] : it->second.parts) bytes_ -= bytes.size();
  replies_.erase(it);
  return n;
}

size_t CReplyAssembler::HeldParts() const {
  size_t n = 0;
  for (const auto& [id, reply] : replies_) n += reply.parts.size();
  return n;
}

}  // namespace quill::proto
