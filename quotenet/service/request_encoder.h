// Builds the client's quote packets and sends them on one service of the
// request object's connection. Every send answers 1 when the connection
// took the packet and 0 otherwise (also without a connection).
#pragma once

#include <cstdint>
#include <vector>

#include "linklayer_api.h"
#include "quote_packets.h"

namespace quill::qn {

class CRequestEncoder {
 public:
  explicit CRequestEncoder(ILinkConnection* connection) : connection_(connection) {}

  int SendLongHeaderK(int serviceId, const void* data, unsigned length);
  int SendLogin(int serviceId, const void* data, unsigned length);
  int SendHeartbeat(int serviceId);
  int SendSubscription(int serviceId, const codec::SubscribeItem* items, int count);
  int SendEmptySubscription(int serviceId);
  int SendMktData(int serviceId, const proto::MktDataItem* items, int count);
  int SendListRange(int serviceId, uint32_t requestId, uint8_t dynId, uint32_t stkId, int fromDate, int toDate,
                    int flag);
  int SendListDay(int serviceId, uint32_t requestId, uint8_t dynId, uint32_t stkId, int date, int fromTime,
                  int toTime, int flag);
  int SendListStocks(int serviceId, uint32_t requestId, uint8_t dynId, const uint32_t* stkIds, int count, int date,
                     int fromTime, int toTime, int flag);
  int SendListItems(int serviceId, uint32_t requestId, const codec::ListItem* items, int count, int flag);
  int SendData(int serviceId, uint32_t requestId, uint8_t dynId, uint32_t stkId, int from, int to, int count,
               int flag);
  int SendNoop(int serviceId);
  // A ready packet whose total length is the u32 at its offset 2.
  int SendRaw(int serviceId, const uint8_t* packet);
  // The send result itself: 0 when sent, else a result code.
  int SendCancel(int serviceId, uint32_t requestId);

 private:
  int Result(int serviceId, const std::vector<uint8_t>& packet);
  int SendBytes(int serviceId, const uint8_t* data, size_t length);

  ILinkConnection* connection_;
};

}  // namespace quill::qn
