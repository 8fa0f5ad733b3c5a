/*
 * Turns request arguments into packets through the proto builders and passes them to the link
 * connection. Most send methods go through Result, which flips the connection's 0-for-success code
 * into 1 for sent and 0 for not sent. The single-item list methods fill a ListItem and share
 * SendListItems, while SendRaw and SendCancel call SendBytes directly. The object keeps nothing
 * but the connection pointer, so it can be made on the spot for one send.
 */
#include "request_encoder.h"

#include "net_errors.h"
#include "reply_packets.h"
#include "clock.h"

namespace quill::qn {

int CRequestEncoder::SendBytes(int serviceId, const uint8_t* data, size_t length) {
  if (!connection_) return NETERR_NO_CONNECTION;
  if (!data || length == 0) return NETERR_BAD_PARAMETER;
  return connection_->Send(serviceId, data, int(length));
}

int CRequestEncoder::Result(int serviceId, const std::vector<uint8_t>& packet) {
  // A builder's empty vector counts as not sent and never reaches the connection.
  if (packet.empty()) return 0;
  return SendBytes(serviceId, packet.data(), packet.size()) == 0 ? 1 : 0;
}

// Same builder as SendLogin, with PKT_LOGINFAIL_K as an additional argument.
int CRequestEncoder::SendLongHeaderK(int serviceId, const void* data, unsigned length) {
  return Result(serviceId, proto::BuildLogin(data, length, PKT_LOGINFAIL_K));
}

int CRequestEncoder::SendLogin(int serviceId, const void* data, unsigned length) {
  return Result(serviceId, proto::BuildLogin(data, length));
}

int CRequestEncoder::SendHeartbeat(int serviceId) {
  return Result(serviceId, proto::BuildHeartbeat(uint32_t(wp::MarketDate()), uint32_t(wp::MarketHms())));
}

int CRequestEncoder::SendSubscription(int serviceId, const codec::SubscribeItem* items, int count) {
  return Result(serviceId, proto::BuildSubscription(items, count));
}

int CRequestEncoder::SendEmptySubscription(int serviceId) {
  return Result(serviceId, proto::BuildSubscription(nullptr, 0));
}

int CRequestEncoder::SendMktData(int serviceId, const proto::MktDataItem* items, int count) {
  return Result(serviceId, proto::BuildMktDataRequest(items, count));
}

int CRequestEncoder::SendListRange(int serviceId, uint32_t requestId, uint8_t dynId, uint32_t stkId, int fromDate,
                                   int toDate, int flag) {
  // Fields go by position: start date, a zero, start time, end date, end time. Both times are 0
  // here, so only the dates bound the range.
  codec::ListItem item{dynId, stkId, uint32_t(fromDate), 0, 0, uint32_t(toDate), 0};
  return SendListItems(serviceId, requestId, &item, 1, flag);
}

int CRequestEncoder::SendListDay(int serviceId, uint32_t requestId, uint8_t dynId, uint32_t stkId, int date,
                                 int fromTime, int toTime, int flag) {
  codec::ListItem item{dynId, stkId, uint32_t(date), 0, uint32_t(fromTime), uint32_t(date), uint32_t(toTime)};
  return SendListItems(serviceId, requestId, &item, 1, flag);
}

int CRequestEncoder::SendListStocks(int serviceId, uint32_t requestId, uint8_t dynId, const uint32_t* stkIds,
                                    int count, int date, int fromTime, int toTime, int flag) {
  // Must precede the vector: a count of -1 cast to size_t would ask for an enormous allocation.
  if (!stkIds || count <= 0) return 0;
  std::vector<codec::ListItem> items(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    items[size_t(i)] = {dynId, stkIds[i], uint32_t(date), 0, uint32_t(fromTime), uint32_t(date), uint32_t(toTime)};
  return SendListItems(serviceId, requestId, items.data(), count, flag);
}

int CRequestEncoder::SendListItems(int serviceId, uint32_t requestId, const codec::ListItem* items, int count,
                                   int flag) {
  return Result(serviceId, proto::BuildListRequest(requestId, flag, items, count));
}

int CRequestEncoder::SendData(int serviceId, uint32_t requestId, uint8_t dynId, uint32_t stkId, int from, int to,
                              int count, int flag) {
  return Result(serviceId, proto::BuildDataRequest(requestId, flag, dynId, stkId, from, to, count));
}

int CRequestEncoder::SendNoop(int serviceId) { return Result(serviceId, proto::BuildNoop()); }

int CRequestEncoder::SendRaw(int serviceId, const uint8_t* packet) {
  if (!packet) return 0;
  // No buffer size is passed in, so the caller must supply at least 6 readable bytes here and then
  // as many as this field states.
  uint32_t length = LoadU32LE(packet + 2);
  if (length < proto::kHeaderSize) return 0;
  return SendBytes(serviceId, packet, length) == 0 ? 1 : 0;
}

int CRequestEncoder::SendCancel(int serviceId, uint32_t requestId) {
  // Skips Result, so an empty packet gives NETERR_BAD_PARAMETER and success is 0, the reverse of
  // the other sends.
  std::vector<uint8_t> p = proto::BuildCancel(requestId);
  return SendBytes(serviceId, p.data(), p.size());
}

}  // namespace quill::qn
