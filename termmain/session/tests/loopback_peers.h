// The loopback sign centre and quote server of the road tests, each on an
// address of its own, and the sign-on through them as the sign-on dialog
// makes it (the quote service, the account "trader" with "secret").
#pragma once

#include <string>
#include <vector>

#include "messages.h"
#include "net_async_request.h"
#include "peer_process.h"

class LoopbackPeers {
 public:
  static constexpr int kQuoteService = 5;

  // The quote server's market of `stocks` A shares pushing `pushRate` a
  // second from 10:00, with the server options of `extra`; their logs go
  // into folder.
  bool Start(const std::string& folder, int stocks, int pushRate, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {QUILL_BIN_DIR "/quoteserver", "--address", "127.0.0.1", "--port", "0",
                                     "--stocks", std::to_string(stocks), "--push-rate", std::to_string(pushRate),
                                     "--clock", "100000"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!quote.StartServer(args, folder + "/quoteserver.log", &quotePort)) return false;
    signAddress = quill::tools::StartSignCentre(
        sign, QUILL_BIN_DIR "/signcentre",
        {"--user", "trader:secret", "--server", "127.0.0.1:" + std::to_string(quotePort) + ":loopback"}, folder);
    return !signAddress.empty();
  }
  void Stop() {
    sign.Stop();
    quote.Stop();
  }
  // Signs on and waits for the static data; the result of the log-in, and
  // what the service reported meanwhile.
  int SignOn(INetAsyncRequest* request, std::string* reported = nullptr) {
    const int services[] = {kQuoteService};
    const char* hosts[] = {signAddress.c_str()};
    NotifyLog log;
    request->AddNotifySink(&log);
    // The main frame hears the sign centre's notices; a plain window here.
    CMessageWindow frame;
    frame.CreateMessageWindow("frame");
    const int rc = request->Login(1, services, 1, "trader", "secret", 6, frame.GetSafeHwnd(), 4010, 1, hosts, "",
                                  nullptr, nullptr);
    if (rc == 1) request->WaitStaticData(30000);
    request->RemoveNotifySink(&log);
    if (reported) *reported = log.text;
    return rc;
  }

  quill::tools::CPeerProcess quote, sign;
  uint16_t quotePort = 0;
  std::string signAddress;

 private:
  class NotifyLog : public INetNotifySink {
   public:
    std::string text;
    void OnNetNotify(int kind, int serviceId, const char* t, int code, int state) override {
      text += "[" + std::to_string(kind) + " " + std::to_string(serviceId) + " " + std::to_string(code) + " " +
              std::to_string(state) + " " + (t ? t : "") + "] ";
    }
  };
};
