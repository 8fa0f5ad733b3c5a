// The F10 road: the request for a stock's company information on the F10
// service, and its answer handed to the receiver windows as a kind-5
// packet. The F10 packet's fields overlap those of a record packet, so it
// goes only to the windows, never to the host's receiver (which would
// merge it into the store) nor to the local database.
#include <QLoggingCategory>

#include "f10_packets.h"
#include "packet_records.h"
#include "quotenet_core.h"
#include "reply_dispatcher.h"
#include "request_encoder.h"
#include "request_object.h"

namespace quill::qn {
namespace {

Q_LOGGING_CATEGORY(lcF10, "quotenet.f10")

}  // namespace

int CNetAsyncRequest::RequestF10(int provider, const BYTE* record, int length) {
  if (!record || length != int(f10::kRequestRecordSize) || provider < 0 || provider > 0xFFFF) return 0;
  if (!IsServiceConnected(SERVICEID_F10)) return 0;
  const std::vector<uint8_t> packet = proto::BuildF10Request(uint16_t(provider), record, size_t(length));
  return CRequestEncoder(connection_).SendRaw(SERVICEID_F10, packet.data());
}

void CReplyDispatcher::OnF10Reply(int serviceId, const uint8_t* packet, size_t length) {
  if (packet[1] != 0) {
    qCWarning(lcF10) << "compressed F10 reply of" << length << "bytes from service" << serviceId << "dropped";
    return;
  }
  std::vector<uint8_t> f10Packet;
  if (!proto::ParseF10Reply(packet, length, f10Packet)) {
    RefuseContents(serviceId, packet, length, "F10 packet length differs from the reply");
    return;
  }
  core_.Broadcast(DATAKIND_F10, LPARAM(f10Packet.data()));
}

void CReplyDispatcher::TakeF10Login(int serviceId) {
  // The F10 service carries company information only: its log-in reply
  // confirms the log-in, and its tables (static data, data sets, market
  // dates) stay the quote services' to give, so that no request is routed
  // to it and the sign-on waits for no static data from it.
  preparedStatic_.erase(serviceId);
  core_.Waits().loginReplied.insert(serviceId);
  core_.Wake();
}

}  // namespace quill::qn
