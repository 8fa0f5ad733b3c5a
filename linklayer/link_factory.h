// What the library's channels connect with: proxy-capable sockets and
// sign-centre clients over winport's asynchronous sockets, the host's proxy
// record, the market clock, and the window messages "Sign Server Notify"
// and "Sign Server Message" to the connection's window.
#pragma once

#include "channel_ports.h"
#include "win_types.h"

namespace quill::link {

class ILinkContext;

inline constexpr const char kSignServerNotify[] = "Sign Server Notify";
inline constexpr const char kSignServerMessage[] = "Sign Server Message";

class CWinportLinkFactory : public ILinkFactory {
 public:
  // Registers the two window messages.
  explicit CWinportLinkFactory(ILinkContext& context);

  std::unique_ptr<IChannelSocket> MakeChannelSocket(CServiceChannel& channel) override;
  std::unique_ptr<ISignCenterClient> MakeSignCenterClient(CServiceChannel& channel) override;

  UINT notifyMessage() const { return notifyMessage_; }
  UINT textMessage() const { return textMessage_; }

 private:
  ILinkContext& context_;
  UINT notifyMessage_;
  UINT textMessage_;
};

}  // namespace quill::link
