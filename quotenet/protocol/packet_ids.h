// The ids of the quote packets, in both directions. A first byte below 33
// is a small packet (servers only); every other id has the 10-byte header
// of quote_packets.h.
#pragma once

#include <cstdint>

enum : uint8_t {
  PKT_SMALL_PUSH = 1,        // server: small pushed record, full values
  PKT_SMALL_PUSH_DELTA = 2,  // server: coded against the stock's previous record
  PKT_ERROR = 'A',           // server: error text; may end the connection
  PKT_NOOP = 'B',            // both: header only
  PKT_DYNINFO = 'C',         // server: which dynamic ids the service carries
  PKT_PUSH = 'E',            // server: large pushed record, full values
  PKT_PUSH_DELTA = 'F',      // server: coded against the previous record
  PKT_IGNORED = 'G',         // server: ignored
  PKT_MARKETINFO = 'H',      // server: market-open dates
  PKT_F10 = 'P',             // both: a stock's F10 information asked for; the F10 packet
  PKT_MKTDATA = 'I',         // both: ranking tables asked for; the tables
  PKT_STATICDATA = 'K',      // both: static data asked for; the items
  PKT_HEARTBEAT = 'M',       // both: client heartbeat; the server's is ignored
  PKT_FILLIN = 'd',          // server: reply part (fill-in data)
  PKT_DATA = 'e',            // both: data request; reply part
  PKT_SUBSCRIBE = 'f',       // client: push subscription
  PKT_LOGINFAIL_G = 'g',     // server: log-in refused
  PKT_CANCEL = 'h',          // client: cancel a request
  PKT_LOGINFAIL_I = 'i',     // server: log-in refused
  PKT_LOGINFAIL_J = 'j',     // server: log-in refused
  PKT_LOGINFAIL_K = 'k',     // server: log-in refused (the client form has PKT_LOGIN's header)
  PKT_LIST = 'l',            // both: list request; reply part
  PKT_LOGIN = 'm',           // both: log-in to the data server; its reply
};

namespace quill::proto {

constexpr bool IsLoginFailId(uint8_t id) {
  return id == PKT_LOGINFAIL_G || id == PKT_LOGINFAIL_I || id == PKT_LOGINFAIL_J || id == PKT_LOGINFAIL_K;
}
constexpr bool IsReplyPartId(uint8_t id) { return id == PKT_FILLIN || id == PKT_DATA || id == PKT_LIST; }

}  // namespace quill::proto
