// Every packet a quote server sends, by id: the service's tables kept up to
// date from log-in replies and announcements, list replies assembled from
// their parts, pushes decoded against the previous record of the same stock
// and data set, and each record set converted and delivered. A protocol
// violation ends the connection of that service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "record_decoder.h"
#include "reply_assembler.h"
#include "reply_packets.h"

namespace quill::qn {

class CQuotenet;

// The largest packet a decompression may produce; a stated raw length
// above it is refused before anything is allocated for it.
constexpr uint32_t kMaxRawPacketLength = 64u * 1024 * 1024;
// Deflate, inside a zlib stream or a gzip member, expands at most this much
// (a 258-byte match in under two bits); a raw length beyond it could never
// come out of the bytes received.
constexpr uint64_t kMaxDeflateRatio = 1032;

class CReplyDispatcher {
 public:
  explicit CReplyDispatcher(CQuotenet& core);

  void DispatchLarge(int serviceId, const uint8_t* packet, size_t length);
  void DispatchSmall(int serviceId, const uint8_t* packet, size_t length);

  // Frees the held parts of a request (cancel).
  size_t DropQueuedParts(uint32_t requestId);
  // The static-data request made from a service's log-in reply (empty when
  // none is prepared).
  const std::vector<uint8_t>& PreparedStaticRequest(int serviceId) const;
  uint32_t NewestOpenDate() const { return newestOpenDate_; }
  size_t HeldParts() const { return assembler_.HeldParts(); }
  codec::CRecordDecoder& Decoder() { return decoder_; }

 private:
  // The packet as read: its own bytes, or its decompressed copy.
  struct Unpacked {
    const uint8_t* data = nullptr;
    size_t length = 0;
    std::vector<uint8_t> copy;
  };
  int Decompress(const uint8_t* packet, size_t length, size_t header, Unpacked& out);
  void DropService(int serviceId, const std::string& text);
  void Record(const uint8_t* packet, size_t length);
  void RefuseContents(int serviceId, const uint8_t* packet, size_t length, const std::string& why);

  void OnError(int serviceId, const uint8_t* p, size_t n);
  void OnLoginFailure(int serviceId, uint16_t result, const std::string& reason);
  void OnLoginReply(int serviceId, const uint8_t* p, size_t n);
  void OnDynInfo(int serviceId, const uint8_t* p, size_t n);
  void OnMarketInfo(int serviceId, const uint8_t* p, size_t n);
  void OnStaticData(int serviceId, const uint8_t* p, size_t n);
  void OnMktData(int serviceId, const uint8_t* p, size_t n);
  void OnPush(int serviceId, uint8_t id, uint8_t dynId, const uint8_t* coded, uint32_t codedLength,
              uint32_t statedLength, bool small);
  void OnReplyPart(int serviceId, const uint8_t* p, size_t n);
  void OnF10Reply(int serviceId, const uint8_t* p, size_t n);
  void TakeF10Login(int serviceId);
  void DeliverBatchPart(uint32_t requestId, const proto::ReplyPartHeader& h, const uint8_t* p, size_t n);
  void AssembleListReply(uint32_t requestId);
  void RaiseNewestOpenDate(const std::vector<proto::MarketOpenEntry>& opens);

  CQuotenet& core_;
  codec::CRecordDecoder decoder_;
  proto::CReplyAssembler assembler_;
  // Last decoded push record per (dynamic id, stock).
  std::unordered_map<uint64_t, std::vector<uint8_t>> previous_;
  std::unordered_map<int, std::vector<uint8_t>> preparedStatic_;
  uint32_t newestOpenDate_ = 0;
  uint8_t lastPacketId_ = 0;
  uint32_t lastPacketLength_ = 0;
};

}  // namespace quill::qn
