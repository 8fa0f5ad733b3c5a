// The client's side of the quote protocol for the server's tests: a log-in
// with a signature block such as the sign centre issues, and the server's
// bytes cut into packets and decompressed, with the readers of the shared
// protocol library and the client's record decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link_compress.h"
#include "packet_cutter.h"
#include "quote_server.h"
#include "quote_packets.h"
#include "record_decoder.h"
#include "reply_packets.h"
#include "sign_message.h"

namespace quill::quoteserver::testing {

using Bytes = std::vector<uint8_t>;

// The market of the session tests: 300 shares of seed 11 open on
// 2024-05-20, the clock held at 10:00:00, reply parts of 100 records.
inline ServerConfig TestConfig() {
  ServerConfig c;
  c.seed = 11;
  c.shareCount = 300;
  c.openDate = 20240520;
  c.clockStart = 100000;
  c.speed = 0;
  c.pushRate = 10;
  c.partRecords = 100;
  return c;
}

inline Bytes SignatureBlock(uint32_t personId = 10001) {
  sign::SignatureInfo info;
  info.personId = personId;
  info.hhmmss = 100000;
  info.yyyymmdd = 20240520;
  info.servers.push_back({7709, "127.0.0.1", "loopback"});
  info.trailerPayload = Bytes(32, 0x51);
  Bytes first, trailer;
  sign::BuildSignatureBlock(info, first, trailer);
  first.insert(first.end(), trailer.begin(), trailer.end());
  return first;
}

inline Bytes LoginPacket() {
  const Bytes signature = SignatureBlock();
  return proto::BuildLogin(signature.data(), signature.size());
}

// Packets as the client's dispatcher sees them: whole and decompressed.
// A packet that does not decompress comes back as it arrived.
inline std::vector<Bytes> Packets(const Bytes& stream, bool* cutOk = nullptr) {
  link::CPacketCutter cutter;
  cutter.Feed(stream.data(), stream.size());
  std::vector<Bytes> out;
  const auto r = cutter.Cut([&](const uint8_t* p, size_t n) {
    Bytes packet(p, p + n);
    proto::PacketHeader h;
    const size_t head = proto::CompressedHeaderLength(p[0]);
    if (p[0] >= 33 && proto::ReadPacketHeader(p, n, h) && h.compression && head && h.raw >= head &&
        h.raw < (64u << 20)) {
      Bytes raw(h.raw);
      std::copy(p, p + head, raw.begin());
      if (link::LinkDecompress(h.compression, p + head, int(n - head), raw.data() + head, int(h.raw - head)) == 0) {
        // As if it had come uncompressed.
        raw[1] = 0;
        StoreU32LE(raw.data() + 2, h.raw);
        packet = std::move(raw);
      }
    }
    out.push_back(std::move(packet));
    return true;
  });
  if (cutOk) *cutOk = r.ok;
  return out;
}

inline std::vector<Bytes> OfId(const std::vector<Bytes>& packets, uint8_t id) {
  std::vector<Bytes> out;
  for (const Bytes& p : packets)
    if (!p.empty() && p[0] == id) out.push_back(p);
  return out;
}

// The records of reply parts, decoded part by part and joined.
inline codec::DecodedRecords DecodeParts(const std::vector<Bytes>& parts, std::string* why = nullptr) {
  codec::CRecordDecoder decoder;
  codec::DecodedRecords all;
  for (const Bytes& part : parts) {
    proto::ReplyPartHeader h;
    if (!proto::ParseReplyPart(part.data(), part.size(), h, why)) return {};
    if (h.recordCount == 0) continue;
    codec::DecodedRecords one;
    if (!decoder.DecodeListRecords(h.dynId, part.data() + proto::kReplyPartHeaderSize,
                                   uint32_t(part.size() - proto::kReplyPartHeaderSize), int(h.recordCount), &one)) {
      if (why) *why = "part " + std::to_string(h.partIndex) + " does not decode";
      return {};
    }
    all.dynId = one.dynId;
    all.recordSize = one.recordSize;
    all.count += one.count;
    all.bytes.insert(all.bytes.end(), one.bytes.begin(), one.bytes.end());
  }
  return all;
}

template <class Record>
Record RecordAt(const codec::DecodedRecords& r, int i) {
  Record out;
  std::memcpy(static_cast<void*>(&out), r.Record(i), sizeof out);
  return out;
}

}  // namespace quill::quoteserver::testing
