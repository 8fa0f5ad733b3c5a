/*
 * Picks a handler for a quote server's packet by its first byte, parses it, and passes the result
 * to the core's tables, its receiver and its windows. Replies that may be compressed go through
 * Decompress first, and the parsers then work on the unpacked bytes. A push is decoded against the
 * record kept for its stock and data set, so a full push has to come before a delta. Parts of a
 * list reply count while their request id is in the core's batch table or its outstanding set.
 * Contents that do not parse are refused and the connection stays, while an unknown id or an
 * undecodable push closes the service.
 */
#include "reply_dispatcher.h"

#include <algorithm>
#include <cstring>

#include <QLoggingCategory>

#include "byte_io.h"
#include "diag.h"
#include "host_services.h"
#include "md5.h"
#include "net_errors.h"
#include "quotenet_core.h"
#include "request_object.h"
#include "text_codec.h"

namespace quill::qn {
namespace {

Q_LOGGING_CATEGORY(lcDispatch, "quotenet.dispatch")

const uint32_t kSHHQ = proto::MarketCodeValue("SHHQ");
const uint32_t kSZHQ = proto::MarketCodeValue("SZHQ");

// Server texts arrive in code page 936.
std::string ServerText(const std::string& bytes) { return wp::FromCodePage(bytes, CP_GBK); }

// The data set sits above the 32 bits of the stock id, so two pairs cannot share a key: data set 2
// with stock 5 gives 0x200000005.
uint64_t PreviousKey(uint8_t dynId, uint32_t stkId) { return (uint64_t(dynId) << 32) | stkId; }

// The size a static-data request states at its offset 2, within bounds.
size_t StatedLength(const BYTE* packet) {
  if (!packet) return 0;
  uint32_t n = LoadU32LE(packet + 2);
  // A result of 0 tells the callers not to keep or send the request. The upper bound limits how
  // many bytes the log-in handler copies out of the receiver's buffer.
  return n >= 14 && n <= proto::kHeaderSize + 4 + 5u * 0xFFFFu ? n : 0;
}

// Higher values come first, and equal values are ordered by descending stock id. Without the
// second key std::sort could leave ties in any order, since it is not stable.
bool MktDataEntryBefore(const codec::MktDataEntry& a, const codec::MktDataEntry& b) {
  if (a.m_nValue != b.m_nValue) return a.m_nValue > b.m_nValue;
  return a.m_dwStockId > b.m_dwStockId;
}

}  // namespace

// The decoder gets the core as its reporter and core_ is a reference, so the core must outlive the
// dispatcher. Reserving buckets up front avoids rehashing while the first records come in.
CReplyDispatcher::CReplyDispatcher(CQuotenet& core) : core_(core), decoder_(&core) { previous_.reserve(10039); }

// The shared empty vector lets a missing entry be returned by reference. A reference to a real
// entry ends with the service's next log-in reply, which erases it, so it must not be kept.
const std::vector<uint8_t>& CReplyDispatcher::PreparedStaticRequest(int serviceId) const {
  static const std::vector<uint8_t> kNone;
  auto it = preparedStatic_.find(serviceId);
  return it == preparedStatic_.end() ? kNone : it->second;
}

size_t CReplyDispatcher::DropQueuedParts(uint32_t requestId) { return assembler_.Drop(requestId); }

// Ends the connection after a protocol violation, where RefuseContents gives up just the one
// packet. The text goes out before the close, and without a request object the report is all that
// happens.
void CReplyDispatcher::DropService(int serviceId, const std::string& text) {
  qCWarning(lcDispatch) << "service" << serviceId << "dropped:" << text.c_str();
  core_.MessageNotice(serviceId, text, 0);
  if (CNetAsyncRequest* r = core_.Request()) r->CloseService(serviceId);
}

// Keeps what the unknown-id messages name as the previous packet. One pair serves the whole
// dispatcher, so that packet may have come from another service. Small pushes have no 32-bit
// length at offset 2, so OnPush stores theirs itself.
void CReplyDispatcher::Record(const uint8_t* packet, size_t length) {
  lastPacketId_ = packet[0];
  lastPacketLength_ = length >= proto::kHeaderSize ? LoadU32LE(packet + 2) : uint32_t(length);
}

// The packet is dropped and the connection stays open. It reads packet[0], so the caller must hold
// at least one byte.
void CReplyDispatcher::RefuseContents(int serviceId, const uint8_t* packet, size_t length, const std::string& why) {
  qCWarning(lcDispatch) << "packet" << packet[0] << "of" << length << "bytes from service" << serviceId
                        << "refused:" << why.c_str();
  core_.MessageNotice(serviceId,
                      Format("收到的数据包内容与其长度不符，已丢弃。包ID：%u，包长：%u", packet[0], unsigned(length)),
                      int(NETERR_RECEIVE));
}

// Returns 0 with out filled, or an error code that has already been reported. Callers may
// therefore return without a message of their own, as the log-in and market handlers do.
int CReplyDispatcher::Decompress(const uint8_t* packet, size_t length, size_t header, Unpacked& out) {
  const uint8_t method = packet[1];
  if (method == 0) {
    // Nothing is copied here: out.data points into the caller's packet and is valid only as long
    // as that is.
    out.data = packet;
    out.length = length;
    return 0;
  }
  const uint32_t raw = LoadU32LE(packet + 6);
  int code = 0;
  ILinklayer* layer = core_.Request() ? core_.Request()->Linklayer() : nullptr;
  // The stated raw length includes the header and is tested before anything is allocated. The
  // first two tests come first because the subtractions after them would wrap on smaller values.
  // With a header of 10 and a packet of 110 bytes, raw may be at most 10 + 100 * 1032 = 103210.
  if (length < header || raw < header || raw > kMaxRawPacketLength ||
      uint64_t(raw - header) > uint64_t(length - header) * kMaxDeflateRatio) {
    code = NETERR_RAW_LENGTH;
  } else if (!layer) {
    code = NETERR_SYSTEM;
  } else {
    out.copy.assign(raw, 0);
    // The header travels uncompressed and is put in front of the output, so the parsers find the
    // same offsets in both forms. Its length field at offset 2 still holds the compressed size.
    std::memcpy(out.copy.data(), packet, header);
    code = layer->Decompress(method, packet + header, int(length - header), out.copy.data() + header,
                             int(raw - header));
  }
  if (code != 0) {
    core_.MessageNotice(0,
                        Format("DDS回应包解压缩失败，Pid=%u Len=%u RawLen=%u Cmpr=%u\r\n\r\n错误：%s", packet[0],
                               unsigned(LoadU32LE(packet + 2)), unsigned(raw), unsigned(method),
                               GetNetErrorText(unsigned(code)).c_str()),
                        0);
    out.copy.clear();
    return code;
  }
  out.data = out.copy.data();
  out.length = out.copy.size();
  return 0;
}

void CReplyDispatcher::DispatchLarge(int serviceId, const uint8_t* packet, size_t length) {
  proto::PacketHeader h;
  // The stated total must match the bytes exactly, because the handlers below read fields at fixed
  // offsets and pass h.total on as the length.
  if (!proto::ReadPacketHeader(packet, length, h) || h.total != length) {
    RefuseContents(serviceId, packet, length, "stated length differs from the packet");
    return;
  }
  switch (h.id) {
    case PKT_ERROR: {
      bool ends = false;
      std::string text;
      if (!proto::ParseError(packet, length, ends, text)) {
        RefuseContents(serviceId, packet, length, "error packet too short");
        break;
      }
      // An error packet can end the session. The service is then closed before the sinks hear of
      // the disconnect, so they are told of a state that already holds. Otherwise the text is just
      // shown and the connection goes on.
      if (ends) {
        if (CNetAsyncRequest* r = core_.Request()) r->CloseService(serviceId);
        core_.Notify(NETNOTIFY_DISCONNECT, serviceId,
                     Format("收到错误包，断开连接。\n错误描述：%s", ServerText(text).c_str()), 0, kNotifyMessageState);
        return;
      }
      core_.MessageNotice(serviceId, Format("收到错误包。\n错误描述：%s", ServerText(text).c_str()), 0);
      break;
    }
    // These ids need no action here, but they still reach Record and so count as the previous
    // packet.
    case PKT_NOOP:
    case PKT_IGNORED:
    case PKT_HEARTBEAT:
    case PKT_SUBSCRIBE:
      break;
    case PKT_LOGINFAIL_G:
    case PKT_LOGINFAIL_I:
    case PKT_LOGINFAIL_J:
    case PKT_LOGINFAIL_K: {
      uint16_t result = 0;
      std::string reason;
      if (!proto::ParseLoginFail(packet, length, result, reason)) {
        RefuseContents(serviceId, packet, length, "log-in refusal too short");
        break;
      }
      // A refusal packet with result 0 refuses nothing, so the connection is kept.
      if (result == 0) break;
      OnLoginFailure(serviceId, result, reason);
      return;
    }
    case PKT_LOGIN: OnLoginReply(serviceId, packet, length); break;
    case PKT_DYNINFO: OnDynInfo(serviceId, packet, length); break;
    case PKT_MARKETINFO: OnMarketInfo(serviceId, packet, length); break;
    case PKT_STATICDATA: OnStaticData(serviceId, packet, length); break;
    case PKT_MKTDATA: OnMktData(serviceId, packet, length); break;
    case PKT_PUSH:
    case PKT_PUSH_DELTA: {
      proto::PushView v;
      if (!proto::ParsePush(packet, length, v)) {
        DropService(serviceId, Format("收到的推送包(大包)无法获取股票ID！DynId=%u  Len=%u，主动断开连接……",
                                      length > 10 ? packet[10] : 0u, h.total));
        return;
      }
      OnPush(serviceId, h.id, v.dynId, v.coded, v.codedLength, h.total, false);
      break;
    }
    // The three ids share one part format. OnReplyPart tells them apart by request id, not by
    // packet id.
    case PKT_FILLIN:
    case PKT_DATA:
    case PKT_LIST: OnReplyPart(serviceId, packet, length); break;
    case PKT_F10: OnF10Reply(serviceId, packet, length); break;
    default:
      DropService(serviceId, Format("包ID无法识别！包ID：%u，包长：%u，上一个包（ID：%u，包长：%u），主动中断连接……",
                                    h.id, h.total, lastPacketId_, lastPacketLength_));
      return;
  }
  // Recorded after the handler, so that a message made during handling still names the packet
  // before this one. The branches that return above skip it.
  Record(packet, length);
}

// A small packet has its id at offset 0 and a one-byte length at offset 1, and only the two push
// ids are accepted. The stated length goes into messages and the last-packet record, while parsing
// is bounded by the real length.
void CReplyDispatcher::DispatchSmall(int serviceId, const uint8_t* packet, size_t length) {
  const uint8_t id = packet[0];
  const unsigned stated = length > 1 ? packet[1] : 0;
  if (id != PKT_SMALL_PUSH && id != PKT_SMALL_PUSH_DELTA) {
    DropService(serviceId, Format("小包ID无法识别！包ID：%u，包长：%u，上一个包（ID：%u，包长：%u），主动中断连接……",
                                  id, stated, lastPacketId_, lastPacketLength_));
    return;
  }
  proto::PushView v;
  if (!proto::ParsePush(packet, length, v)) {
    DropService(serviceId, Format("收到的推送包(小包)无法获取股票ID！DynId=%u  Len=%u，主动断开连接……",
                                  length > 2 ? packet[2] : 0u, stated));
    return;
  }
  OnPush(serviceId, id, v.dynId, v.coded, v.codedLength, stated, true);
}

void CReplyDispatcher::OnPush(int serviceId, uint8_t id, uint8_t dynId, const uint8_t* coded, uint32_t codedLength,
                              uint32_t statedLength, bool small) {
  const char* size = small ? "小包" : "大包";
  uint32_t stkId = 0;
  // The stock id is read from the coded bytes before decoding, because it selects the previous
  // record that a delta is decoded against.
  if (!codec::PeekRecordId(coded, codedLength, &stkId)) {
    DropService(serviceId, Format("收到的推送包(%s)无法获取股票ID！DynId=%u  Len=%u，主动断开连接……", size, dynId,
                                  statedLength));
    return;
  }
  const bool delta = id == PKT_PUSH_DELTA || id == PKT_SMALL_PUSH_DELTA;
  const uint64_t key = PreviousKey(dynId, stkId);
  auto it = previous_.find(key);
  // A delta holds changes to an earlier record. With none kept there is nothing to apply them to,
  // so the connection is dropped.
  if (delta && it == previous_.end()) {
    DropService(serviceId,
                Format("收到的增量推送包(%s)无法获取上一笔行情，StkId=%u  DynId=%u  Len=%u，主动断开连接……", size,
                       stkId, dynId, statedLength));
    return;
  }
  std::span<const uint8_t> prev;
  // A full push is decoded with an empty span even when an older record is kept, so nothing of the
  // old record flows into it.
  if (delta) prev = it->second;
  const int decoded = decoder_.DecodePushRecord(dynId, coded, codedLength, prev);
  if (decoded < 0) {
    DropService(serviceId, Format("收到的增量推送包(%s)解码失败！主动断开连接……", size));
    return;
  }
  const std::vector<uint8_t>& buffer = decoder_.DecodeBuffer();
  // The table is touched only after decoding succeeded, so a failed push leaves the earlier record
  // as it was and adds no empty entry.
  if (it == previous_.end()) it = previous_.emplace(key, std::vector<uint8_t>()).first;
  // The record is copied out of the decoder's buffer, cut to the decoded length, and becomes the
  // base for the next delta of this stock and data set.
  it->second.assign(buffer.begin(), buffer.begin() + decoded);
  RcvDataPacket* packet = nullptr;
  // Conversion reads the stored copy. Receivers may dispatch further packets from a nested loop
  // inside Deliver, and these can rehash previous_, so the iterator must not be used after this
  // line.
  if (ConvertPushRecord(core_.Conversion(), dynId, it->second.data(), 1, &packet) && packet) core_.Deliver(packet);
  if (small) {
    lastPacketId_ = id;
    lastPacketLength_ = statedLength;
  }
}

// Result 1 comes with a reason text from the server, other results are shown as a bare number. The
// service is closed in both cases.
void CReplyDispatcher::OnLoginFailure(int serviceId, uint16_t result, const std::string& reason) {
  if (result == 1)
    core_.MessageNotice(serviceId, Format("登录服务器失败，错误原因：%s", ServerText(reason).c_str()), 1);
  else
    core_.MessageNotice(serviceId, Format("登录服务器失败，错误代码：%u", unsigned(result)), int(result));
  if (CNetAsyncRequest* r = core_.Request()) r->CloseService(serviceId);
}

// The date only ever goes up, and only the two markets named above count. A packet with older
// dates, or with neither market, leaves it unchanged.
void CReplyDispatcher::RaiseNewestOpenDate(const std::vector<proto::MarketOpenEntry>& opens) {
  for (const proto::MarketOpenEntry& e : opens)
    if ((e.market == kSHHQ || e.market == kSZHQ) && e.date > newestOpenDate_) newestOpenDate_ = e.date;
}

void CReplyDispatcher::OnLoginReply(int serviceId, const uint8_t* packet, size_t length) {
  Unpacked u;
  if (Decompress(packet, length, proto::CompressedHeaderLength(PKT_LOGIN), u) != 0) return;
  proto::LoginReply reply;
  std::string why;
  if (!proto::ParseLoginReply(u.data, u.length, reply, &why)) {
    RefuseContents(serviceId, packet, length, why);
    return;
  }
  if (reply.result != 0) {
    OnLoginFailure(serviceId, reply.result, reply.reason);
    return;
  }
  // The F10 service's reply leaves here, so the steps below that fill the index, the open dates
  // and the log-in flag are not run for it.
  if (serviceId == SERVICEID_F10) {
    TakeF10Login(serviceId);
    return;
  }
  if (CNetAsyncRequest* r = core_.Request()) {
    r->ResendSubscriptions(serviceId, 1);
    core_.FlushPendingMktData(serviceId);
  }
  // Erased before the receiver is asked, so that a log-in that yields no usable request leaves
  // PreparedStaticRequest empty instead of returning the one from an earlier log-in.
  preparedStatic_.erase(serviceId);
  IStkReceiver* receiver = core_.Receiver();
  if (receiver) {
    BYTE* request = nullptr;
    receiver->OnStaticDataList(reply.staticList.data(), int(reply.staticList.size()), &request, TRUE);
    if (request) {
      // The request is copied because its buffer goes back to the host just below. A stated length
      // out of bounds stores nothing, but the buffer is released all the same.
      if (size_t n = StatedLength(request)) preparedStatic_[serviceId].assign(request, request + n);
      if (IHostServices* host = core_.Host()) {
        void* p = request;
        host->FreeBuffer(&p);
      }
    }
  }
  core_.MessageNotice(serviceId, Format("收到 动态数据信息包，共 %u 个节点。\n|", unsigned(reply.nodes.size())), 0);
  // A node ties a market and data set to the service that announced it, while the kind entries
  // below are added without a service.
  for (const proto::DynDataNode& node : reply.nodes) core_.Index().AddNode(node.market, node.dynId, serviceId);
  core_.MessageNotice(serviceId, Format("收到 Mkt数据信息包，共 %u 个节点。\n|", unsigned(reply.kinds.size())), 0);
  for (const proto::KindMapEntry& k : reply.kinds) core_.Index().AddKind(k.market, k.kind, k.dynId);
  BOOL changed = FALSE;
  if (receiver) changed = receiver->OnMarketOpen(reply.opens.data(), int(reply.opens.size()));
  RaiseNewestOpenDate(reply.opens);
  if (changed) core_.Broadcast(DATAKIND_RESET, 0);
  // Set last, so that a wait for this log-in ends only when the index and open dates are filled. A
  // refused or failed reply returns earlier and never sets it.
  core_.Waits().loginReplied.insert(serviceId);
  core_.Wake();
}

// Adds nodes to the same index that the log-in reply fills, so a server can announce data sets
// after the log-in.
void CReplyDispatcher::OnDynInfo(int serviceId, const uint8_t* packet, size_t length) {
  Unpacked u;
  if (int code = Decompress(packet, length, proto::CompressedHeaderLength(PKT_DYNINFO), u)) {
    core_.MessageNotice(serviceId, Format("处理 动态数据信息包 失败，错误代码：%u！", unsigned(code)), 0);
    return;
  }
  std::vector<proto::DynDataNode> nodes;
  std::string why;
  if (!proto::ParseDynInfo(u.data, u.length, nodes, &why)) {
    RefuseContents(serviceId, packet, length, why);
    return;
  }
  for (const proto::DynDataNode& node : nodes) core_.Index().AddNode(node.market, node.dynId, serviceId);
}

void CReplyDispatcher::OnMarketInfo(int serviceId, const uint8_t* packet, size_t length) {
  Unpacked u;
  if (Decompress(packet, length, proto::CompressedHeaderLength(PKT_MARKETINFO), u) != 0) return;
  std::vector<proto::MarketOpenEntry> opens;
  std::string why;
  if (!proto::ParseMarketInfo(u.data, u.length, opens, &why)) {
    RefuseContents(serviceId, packet, length, why);
    return;
  }
  IStkReceiver* receiver = core_.Receiver();
  BOOL changed = FALSE;
  if (receiver) changed = receiver->OnMarketOpen(opens.data(), int(opens.size()));
  // The flag can be set only by a receiver, so the pointer needs no second test here. A request of
  // unusable length is not sent, but its buffer is still released.
  if (changed && core_.Request()) {
    if (BYTE* request = receiver->BuildStaticDataListRequest()) {
      if (StatedLength(request)) core_.Request()->SendPacket(serviceId, request);
      if (IHostServices* host = core_.Host()) {
        void* p = request;
        host->FreeBuffer(&p);
      }
    }
  }
  // Without a code table the rest is skipped: no open date is raised, no trade date set and no
  // reset broadcast. A static-data request made above has already gone out by then.
  if (!receiver || receiver->GetStockObjectCount() == 0) {
    core_.MessageNotice(serviceId, "没有沪深股市代码表信息！", 0);
    return;
  }
  RaiseNewestOpenDate(opens);
  const unsigned count = unsigned(opens.size());
  // Read from the packet as received, since the message reports the compressed and raw sizes.
  const unsigned total = LoadU32LE(packet + 2), raw = LoadU32LE(packet + 6);
  core_.MessageNotice(serviceId,
                      Format("收到 市场开盘信息 包，共 %u 个节点，压缩包长：%u，原长：%u。\r\n发送 动态数据信息 申请包", count,
                             total, raw),
                      0);
  // The trade date is set before the reset broadcast, so windows that reload on the reset find the
  // new date.
  receiver->SetTradeDate(newestOpenDate_);
  if (changed) core_.Broadcast(DATAKIND_RESET, 0);
  core_.MessageNotice(serviceId, Format("收到 市场开盘信息 包，共 %u 个节点，压缩包长：%u，原长：%u。", count, total, raw),
                      0);
}

void CReplyDispatcher::OnStaticData(int serviceId, const uint8_t* packet, size_t length) {
  Unpacked u;
  if (int code = Decompress(packet, length, proto::CompressedHeaderLength(PKT_STATICDATA), u)) {
    core_.MessageNotice(serviceId, Format("处理 静态数据包 失败，错误代码：%u。", unsigned(code)), 0);
    return;
  }
  uint32_t items = 0;
  if (!proto::ParseStaticDataReply(u.data, u.length, items)) {
    RefuseContents(serviceId, packet, length, "static data without its item count");
    return;
  }
  if (IStkReceiver* receiver = core_.Receiver()) {
    // The receiver walks the items by the total length at offset 2: it
    // gets the packet as decompressed, with that length set to the bytes.
    if (!u.copy.empty()) StoreU32LE(u.copy.data() + 2, uint32_t(u.copy.size()));
    // After decompression u.data points into u.copy, so the receiver sees the length just stored.
    // An uncompressed packet goes through as it came, its total already checked in DispatchLarge.
    receiver->OnStaticData(u.data);
    if (CNetAsyncRequest* r = core_.Request()) {
      // The service's subscriptions are taken back first and then sent again, now that the
      // receiver has the new static data. The reverse order would cancel what was just sent.
      r->UnsubscribeService(serviceId);
      r->ResendSubscriptions(serviceId, 1);
    }
  }
  // Set with or without a receiver, so a wait for static data ends either way. A refused packet
  // returns above and leaves the wait running.
  core_.Waits().staticArrived.insert(serviceId);
  core_.Wake();
  core_.MessageNotice(serviceId,
                      Format("收到 静态数据包，共 %u 个节点，压缩包长：%u，原长：%u。\r\n", items,
                             unsigned(LoadU32LE(packet + 2)), unsigned(LoadU32LE(packet + 6))),
                      0);
}

void CReplyDispatcher::OnMktData(int serviceId, const uint8_t* packet, size_t length) {
  Unpacked u;
  if (int code = Decompress(packet, length, proto::CompressedHeaderLength(PKT_MKTDATA), u)) {
    core_.MessageNotice(serviceId, Format("处理 MktData 包失败，错误代码：%u。", unsigned(code)), code);
    return;
  }
  std::vector<proto::MktDataBlock> blocks;
  std::string why;
  if (!proto::ParseMktDataReply(u.data, u.length, blocks, &why)) {
    RefuseContents(serviceId, packet, length, why);
    return;
  }
  std::vector<ServerSortRecord> records;
  std::vector<codec::MktDataEntry> entries;
  for (const proto::MktDataBlock& b : blocks) {
    // An empty block adds no records and leaves the digest kept for its market and kind alone.
    if (b.count == 0) continue;
    entries.assign(b.count, codec::MktDataEntry{});
    codec::DecodeMktDataEntries(b.coded.data(), uint32_t(b.coded.size()), entries.data(), int(b.count));
    uint8_t digest[16];
    // Taken over the entries in the order they were decoded, so it has to come before the sort
    // below.
    Md5Digest(reinterpret_cast<const uint8_t*>(entries.data()), int(b.count * sizeof(codec::MktDataEntry)), digest);
    // A digest that differs is told, and the table is still used as it
    // decoded: the server computes it over its own layout, which need not
    // be byte for byte ours. The digest kept is the block's, so that the
    // next request names the table the server last sent and is not answered
    // with the same table at every flush.
    if (std::memcmp(digest, b.digest.data(), 16) != 0)
      core_.MessageNotice(serviceId, "解码后的 MktData 哈希值不符！", 0);
    core_.Index().SetMktDataDigest(b.market, b.kind, b.digest.data());
    // Sorting is done within one block, so the records of a market and kind stay together and the
    // blocks keep the order they had in the packet.
    std::sort(entries.begin(), entries.end(), MktDataEntryBefore);
    for (const codec::MktDataEntry& e : entries) {
      ServerSortRecord r{};
      r.m_wKind = b.kind;
      StoreU32LE(reinterpret_cast<uint8_t*>(r.m_szMarket), b.market);
      r.m_dwStockId = e.m_dwStockId;
      // Only the low three bits are kept: 13 (binary 1101) becomes 5.
      r.m_nScale = e.m_nScale & 7;
      r.m_nValue = e.m_nValue;
      records.push_back(r);
    }
  }
  // A reply without records still delivers a packet with a count of 0. The copy is skipped then,
  // because data() of an empty vector may be null.
  RcvDataPacket* p = core_.PacketBuffer().MakePacket(DATAKIND_SERVERSORT, uint32_t(records.size()));
  if (!records.empty()) std::memcpy(p->m_pRecords, records.data(), records.size() * sizeof(ServerSortRecord));
  core_.Deliver(p);
}

void CReplyDispatcher::OnReplyPart(int serviceId, const uint8_t* packet, size_t length) {
  if (packet[1] != 0) {
    core_.MessageNotice(serviceId,
                        Format("补数包包不应该压缩！Compress=%u，Len=%u，RawLen=%u", unsigned(packet[1]),
                               unsigned(LoadU32LE(packet + 2)), unsigned(LoadU32LE(packet + 6))),
                        0);
    return;
  }
  proto::ReplyPartHeader h;
  std::string why;
  if (!proto::ParseReplyPart(packet, length, h, &why)) {
    RefuseContents(serviceId, packet, length, why);
    return;
  }
  // Batches are looked up before the outstanding ids. An ended or cancelled batch keeps its entry
  // with window 0, so its late parts are dropped here without a log line.
  auto batch = core_.Batches().find(h.requestId);
  if (batch != core_.Batches().end()) {
    if (batch->second.window) DeliverBatchPart(h.requestId, h, packet, length);
    return;
  }
  if (!core_.Outstanding().count(h.requestId)) {
    qCInfo(lcDispatch) << "reply part of request" << h.requestId << "that is not awaited: dropped";
    return;
  }
  switch (assembler_.Add(h, packet, length)) {
    case proto::CReplyAssembler::AddResult::kHeld: break;
    case proto::CReplyAssembler::AddResult::kComplete:
      // Runs once the assembler holds every part. Until then the parts are just held, and nothing
      // is delivered.
      AssembleListReply(h.requestId);
      core_.SetLastRequestId(0);
      break;
    case proto::CReplyAssembler::AddResult::kDuplicate:
      qCWarning(lcDispatch) << "part" << h.partIndex << "of request" << h.requestId << "came twice";
      break;
    case proto::CReplyAssembler::AddResult::kMismatch:
      qCWarning(lcDispatch) << "part of request" << h.requestId << "with another part count";
      break;
  }
}

void CReplyDispatcher::DeliverBatchPart(uint32_t requestId, const proto::ReplyPartHeader& h, const uint8_t* p,
                                        size_t n) {
  // The caller has already found this id, so the lookup does not create an entry.
  BatchTarget& target = core_.Batches()[requestId];
  // A repeated part is dropped before it is counted. With a part count of 3 and parts arriving as
  // 2, 0, 0, 1, the second 0 is ignored and part 1 makes the set complete.
  if (!target.partsSeen.insert(h.partIndex).second) return;
  const HWND window = target.window;
  // The last part is the one that completes the reply, whatever its index.
  const bool last = target.partsSeen.size() >= h.partCount;
  // Closed before the message is sent, because the window may dispatch more packets while it
  // handles it. The handle was copied above, so this last part still reaches it.
  if (last) target.window = 0;
  RcvDataPacket* packet = nullptr;
  if (h.recordCount != 0) {
    codec::DecodedRecords records;
    if (decoder_.DecodeListRecords(h.dynId, p + proto::kReplyPartHeaderSize,
                                   uint32_t(n - proto::kReplyPartHeaderSize), int(h.recordCount), &records)) {
      ConvertListRecords(core_.Conversion(), h.dynId, &records, 1, records.count, &packet, requestId);
      if (packet) {
        packet->m_nPartCount = h.partCount;
        packet->m_nPartIndex = h.partIndex;
        packet->m_nRequestId = requestId;
        packet->m_nFlag = 1;
      }
    }
  }
  // Sent even when the part was empty or did not decode, with a null packet. Otherwise a window
  // could miss the 1 that marks the end of the reply.
  core_.SendToWindow(window, core_.BatchMessage(), WPARAM(packet), last ? 1 : 0);
}

void CReplyDispatcher::AssembleListReply(uint32_t requestId) {
  std::vector<std::vector<uint8_t>> parts = assembler_.Take(requestId);
  // The id is retired before delivery, so parts that still arrive for it are dropped as not
  // awaited.
  core_.Outstanding().erase(requestId);
  // erase returns how many ids it removed, so this both reads the past-day mark and clears it.
  const bool pastDay = core_.PastDayRequests().erase(requestId) > 0;
  std::vector<codec::DecodedRecords> arrays;
  uint8_t dynId = 0;
  int total = 0;
  size_t decodedBytes = 0;
  for (const std::vector<uint8_t>& part : parts) {
    proto::ReplyPartHeader h;
    if (!proto::ParseReplyPart(part.data(), part.size(), h)) continue;
    // Taken before the empty-part test, so a reply without records is still converted under its
    // own data set. Parts naming another set are skipped below, since all the records go into one
    // packet.
    if (dynId == 0) dynId = h.dynId;
    if (h.recordCount == 0) continue;
    if (h.dynId != dynId) {
      qCWarning(lcDispatch) << "part" << h.partIndex << "of request" << requestId << "names another data set";
      continue;
    }
    codec::DecodedRecords records;
    if (decoder_.DecodeListRecords(h.dynId, part.data() + proto::kReplyPartHeaderSize,
                                   uint32_t(part.size() - proto::kReplyPartHeaderSize), int(h.recordCount),
                                   &records)) {
      // The parts together are held to the same bound as one part; what
      // came before the bound is delivered, marked as short of the count.
      if (decodedBytes + records.bytes.size() > decoder_.DecodedBytesLimit()) {
        qCWarning(lcDispatch) << "reply" << requestId << "decodes past" << decoder_.DecodedBytesLimit()
                              << "bytes; the parts from" << h.partIndex << "on are dropped";
        break;
      }
      decodedBytes += records.bytes.size();
      // Summed before the move, which hands the decoded bytes over to the array.
      total += records.count;
      arrays.push_back(std::move(records));
    }
  }
  RcvDataPacket* packet = nullptr;
  ConvertListRecords(core_.Conversion(), dynId, arrays.data(), int(arrays.size()), total, &packet, requestId);
  auto expected = core_.ExpectedCounts().find(requestId);
  // The expected count is dropped here too, otherwise its entry would outlive the request.
  if (!packet) {
    if (expected != core_.ExpectedCounts().end()) core_.ExpectedCounts().erase(expected);
    return;
  }
  if (expected != core_.ExpectedCounts().end()) {
    // 1 marks a reply shorter than expected: 500 records of 800 give 1, 800 give 0. Without an
    // expected count the flag stays as the conversion left it.
    packet->m_nFlag = int64_t(packet->m_nCount) < int64_t(expected->second) ? 1 : 0;
    core_.ExpectedCounts().erase(expected);
  }
  // A past day's reply skips the receiver and goes to the windows alone.
  core_.Deliver(packet, !pastDay);
}

}  // namespace quill::qn
