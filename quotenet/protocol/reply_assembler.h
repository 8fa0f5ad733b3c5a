// The parts of list replies, held until every part of a request is there.
// Parts may arrive in any order; a reply is complete when each index from 1
// to the part count has arrived once, and its parts are then handed out in
// index order. Memory follows the bytes received: nothing is sized by a
// count the server states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "reply_packets.h"

namespace quill::proto {

class CReplyAssembler {
 public:
  enum class AddResult {
    kHeld,       // kept; the reply is still missing parts
    kComplete,   // the last missing part: Take the reply now
    kDuplicate,  // an index that already arrived; the part is dropped
    kMismatch,   // a part count that differs from the reply's first part; dropped
  };

  // Keeps a copy of one part (the whole packet, header included).
  AddResult Add(const ReplyPartHeader& header, const uint8_t* packet, size_t length);
  // The parts of a complete (or any held) reply in index order, removed.
  std::vector<std::vector<uint8_t>> Take(uint32_t requestId);
  // Frees the held parts of a request; the number freed.
  size_t Drop(uint32_t requestId);

  size_t HeldParts() const;
  size_t HeldBytes() const { return bytes_; }
  bool Holds(uint32_t requestId) const { return replies_.count(requestId) != 0; }

 private:
  struct Reply {
    uint16_t partCount = 0;
    std::map<uint16_t, std::vector<uint8_t>> parts;  // by part index
  };
  std::unordered_map<uint32_t, Reply> replies_;
  size_t bytes_ = 0;
};

}  // namespace quill::proto
