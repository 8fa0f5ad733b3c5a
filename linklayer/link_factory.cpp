/*
 * Builds the two network parts of a service channel on winport's raw sockets and gives the
 * sign-centre client its proxy record, clock and window messages as callbacks.
 */
#include "link_factory.h"

#include "channel_socket.h"
#include "host_services.h"
#include "link_connection.h"
#include "market_time.h"
#include "messages.h"
#include "sign_center_client.h"
#include "winport_raw_socket.h"

namespace quill::link {

CWinportLinkFactory::CWinportLinkFactory(ILinkContext& context)
    : context_(context),
      notifyMessage_(RegisterWindowMessage(kSignServerNotify)),
      textMessage_(RegisterWindowMessage(kSignServerMessage)) {}

std::unique_ptr<IChannelSocket> CWinportLinkFactory::MakeChannelSocket(CServiceChannel& channel) {
  return std::make_unique<CChannelSocket>(channel, CWinportRawSocket::Factory());
}

std::unique_ptr<ISignCenterClient> CWinportLinkFactory::MakeSignCenterClient(CServiceChannel&) {
  SignClientEnvironment env;
  // The callbacks keep this pointer, so the context must outlive each client made here.
  ILinkContext* context = &context_;
  env.proxyRecord = [context]() -> ProxyInfo* {
    // The host is looked up at each call, so one set after the client was made is still found.
    IHostServices* host = context->Host();
    return host ? host->GetProxyInfo() : nullptr;
  };
  env.localTime = [context](uint32_t& hhmmss, uint32_t& yyyymmdd) {
    // One clock reading feeds both values, so time and date cannot fall on different sides of
    // midnight.
    int64_t now = context->Now();
    hhmmss = uint32_t(mkt::CstHms(now));
    yyyymmdd = uint32_t(mkt::CstDate(now));
  };
  UINT notify = notifyMessage_, text = textMessage_;
  env.notify = [notify](HWND window, uint32_t value) { ::SendMessage(window, notify, WPARAM(value), 0); };
  env.message = [text](HWND window, char* message) {
    // The window frees the text; one that is gone cannot.
    if (!::IsWindow(window)) {
      delete[] message;
      return;
    }
    ::SendMessage(window, text, reinterpret_cast<WPARAM>(message), 0);
  };
  return std::make_unique<CSignCenterClient>(CWinportRawSocket::Factory(), std::move(env));
}

}  // namespace quill::link
