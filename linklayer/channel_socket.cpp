/*
 * Turns the socket's events into calls on the channel. A direct connection reports its result from
 * OnConnected; through a proxy, a good connect is held back until OnProxyConnected, so the channel
 * hears of success only after the handshake.
 */
#include "channel_socket.h"

#include "service_channel.h"

namespace quill::link {

void CChannelSocket::OnConnected(int error, bool hadNegotiator) {
  if (!hadNegotiator) {
    channel_.OnSocketConnect(error);
    if (error != 0 && error != kSocketWouldBlock) CProxySocket::Close();
    return;
  }
  if (error != 0 && error != kSocketWouldBlock) {
    CProxySocket::Close();
    channel_.OnProxyFailure(kTextConnectFailed, error);
  }
  // Without an error the handshake starts; its end comes as OnProxyConnected.
}

void CChannelSocket::OnProxyConnected() { channel_.OnSocketConnect(0); }

void CChannelSocket::OnProxyError(int, const std::string& text) { channel_.OnProxyFailure(text.c_str(), 0); }

void CChannelSocket::OnReadable(int error) { channel_.OnSocketReceive(error); }

void CChannelSocket::OnWritable(int error) { channel_.OnSocketSend(error); }

// The channel is told before the socket closes itself.
void CChannelSocket::OnClosed(int error) {
  channel_.OnSocketClose(error);
  CProxySocket::Close();
}

}  // namespace quill::link
