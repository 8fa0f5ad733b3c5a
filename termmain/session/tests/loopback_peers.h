// The loopback sign centre and quote server of the road tests, each on an
// address of its own, and the sign-on through them as the sign-on dialog
// makes it (the quote service, or the services given, with the account
// "trader" and "secret"; the sign centre names the quote server for all).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "database.h"
#include "host_object.h"
#include "messages.h"
#include "net_async_request.h"
#include "peer_process.h"

class LoopbackPeers {
 public:
  static constexpr int kQuoteService = 5;

  // The quote server's market of `stocks` A shares pushing `pushRate` a
  // second from 10:00 (or the options' --clock), with more options of its
  // own; their logs go into folder.
  bool Start(const std::string& folder, int stocks, int pushRate, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {QUILL_BIN_DIR "/quoteserver", "--address", "127.0.0.1", "--port", "0", "--stocks",
                                     std::to_string(stocks), "--push-rate", std::to_string(pushRate)};
    if (std::find(options.begin(), options.end(), "--clock") == options.end()) {
      argv.push_back("--clock");
      argv.push_back("100000");
    }
    argv.insert(argv.end(), options.begin(), options.end());
    if (!quote.StartServer(argv, folder + "/quoteserver.log", &quotePort)) return false;
    signAddress = quill::tools::StartSignCentre(
        sign, QUILL_BIN_DIR "/signcentre",
        {"--user", "trader:secret", "--server", "127.0.0.1:" + std::to_string(quotePort) + ":loopback"}, folder);
    return !signAddress.empty();
  }
  void Stop() {
    sign.Stop();
    quote.Stop();
  }
  // Signs on to the services (the quote service unless told) and waits for
  // the static data; the result of the log-in, and what the services
  // reported meanwhile.
  int SignOn(INetAsyncRequest* request, std::string* reported = nullptr,
             const std::vector<int>& services = {kQuoteService}) {
    const char* hosts[] = {signAddress.c_str()};
    NotifyLog log;
    request->AddNotifySink(&log);
    // The main frame hears the sign centre's notices; a plain window here.
    CMessageWindow frame;
    frame.CreateMessageWindow("frame");
    const int rc = request->Login(int(services.size()), services.data(), 1, "trader", "secret", 6,
                                  frame.GetSafeHwnd(), 4010, 1, hosts, "", nullptr, nullptr);
    if (rc == 1) request->WaitStaticData(30000);
    request->RemoveNotifySink(&log);
    if (reported) *reported = log.text;
    return rc;
  }

  // The host signs on as the terminal's does: its local database in the
  // folder, the real libraries beside the tests. Its request object, or
  // null with the reason in *reported.
  INetAsyncRequest* SignOnHost(CHostServices& host, const std::string& folder, std::string* reported,
                               const std::vector<int>& services = {kQuoteService}) {
    char error[256] = {};
    INetAsyncRequest* request = nullptr;
    if (!AfxInitializeDBAt((folder + "/data/road.db").c_str(), error, sizeof error)) {
      if (reported) *reported = error;
      return nullptr;
    }
    if (!host.InitializeAt(QUILL_BIN_DIR) || !host.GetNetAsyncRequest(&request)) return nullptr;
    return SignOn(request, reported, services) == 1 ? request : nullptr;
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
