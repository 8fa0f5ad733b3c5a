// quoteserver: the loopback quote server for tests and demonstration.
//
//   quoteserver [--address 127.0.0.1] [--port 7709]
//               [--seed N] [--stocks N] [--date YYYYMMDD|today]
//               [--clock HHMMSS|now] [--speed X] [--push-rate N]
//               [--part-records N] [--compress none|gzip|zlib]
//               [--datasets ID,ID,...] [--dyninfo]
//               [--login accept|refuse|code|fail-g|fail-i|fail-j|fail-k|silent]
//               [--login-result N] [--login-text TEXT]
//               [--close-text TEXT] [--write-chunk BYTES]
//               [--f10-edition N] [--f10-without KEY] [--f10-many-sections KEY]
//
// The market is synthetic and the same for the same seed: --stocks A
// shares of both exchanges with their indices, B shares, funds and boards,
// open on --date (the latest trading day on or before it; "today" in China
// Standard Time by default). The market clock starts at --clock (09:30:00
// by default; "now" for the time of day) and runs at --speed market
// seconds per second (0 holds it). Each connection gets --push-rate pushes
// a second of what it subscribed. With --port 0 the system picks the port,
// which the "listening on ADDRESS:PORT" line on stderr names.
//
// The F10 service answers on any connection (the sign centre names this
// server for service 201 too): a company text for every share but the one
// --f10-without names (the last A share without it), in a new edition for
// each --f10-edition, and 20 sections for the share --f10-many-sections
// names.
//
// Signals: SIGUSR1 moves the market to the next trading day (every session
// announces it with PKT_MARKETINFO and the clock starts the day again);
// SIGUSR2 ends every connection with an error packet (--close-text);
// SIGRTMIN queued with a value (sigqueue) sets the push rate to that many a
// second. Each rate change logs the pushes made and dropped so far:
//   "push rate 100 a second; so far 5230 pushes made, 0 dropped"
// and pushes dropped because a client fell behind are logged as they go.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "loopback_server.h"
#include "market_time.h"
#include "quote_server.h"
#include "quote_session.h"

using namespace quill;
using namespace quill::quoteserver;

namespace {

volatile sig_atomic_t g_nextDay = 0;
volatile sig_atomic_t g_closeAll = 0;
volatile sig_atomic_t g_newRate = -1;
void OnNextDay(int) { g_nextDay = 1; }
void OnCloseAll(int) { g_closeAll = 1; }
void OnRate(int, siginfo_t* info, void*) {
  if (info && info->si_value.sival_int >= 0) g_newRate = info->si_value.sival_int;
}

bool Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == name) return true;
  return false;
}

int64_t NowCst() { return int64_t(std::time(nullptr)); }

bool ParseConfig(int argc, char** argv, ServerConfig& c) {
  c.seed = std::strtoull(tools::Option(argc, argv, "--seed", "1").c_str(), nullptr, 10);
  c.shareCount = std::atoi(tools::Option(argc, argv, "--stocks", "3000").c_str());
  const std::string date = tools::Option(argc, argv, "--date", "today");
  c.openDate = date == "today" ? mkt::CstDate(NowCst()) : std::atoi(date.c_str());
  const std::string clock = tools::Option(argc, argv, "--clock", "093000");
  c.clockStart = clock == "now" ? mkt::CstHms(NowCst()) : std::atoi(clock.c_str());
  c.speed = std::strtod(tools::Option(argc, argv, "--speed", "1").c_str(), nullptr);
  c.pushRate = std::strtod(tools::Option(argc, argv, "--push-rate", "10").c_str(), nullptr);
  c.partRecords = std::atoi(tools::Option(argc, argv, "--part-records", "400").c_str());
  const std::string compress = tools::Option(argc, argv, "--compress", "zlib");
  if (compress == "none") c.compression = 0;
  else if (compress == "gzip") c.compression = 2;
  else if (compress == "zlib") c.compression = 3;
  else return false;
  const std::string sets = tools::Option(argc, argv, "--datasets");
  for (size_t at = 0; at < sets.size();) {
    size_t comma = sets.find(',', at);
    if (comma == std::string::npos) comma = sets.size();
    c.dataSets.push_back(uint8_t(std::atoi(sets.substr(at, comma - at).c_str())));
    at = comma + 1;
  }
  c.dynInfoAfterLogin = Flag(argc, argv, "--dyninfo");
  const std::string login = tools::Option(argc, argv, "--login", "accept");
  if (login == "accept") c.login = LoginOutcome::kAccept;
  else if (login == "refuse") c.login = LoginOutcome::kRefuse;
  else if (login == "code") c.login = LoginOutcome::kCode;
  else if (login == "silent") c.login = LoginOutcome::kSilent;
  else if (login.rfind("fail-", 0) == 0 && login.size() == 6 && std::string("gijk").find(login[5]) != std::string::npos) {
    c.login = LoginOutcome::kFail;
    c.loginFailId = uint8_t(login[5]);
  } else {
    return false;
  }
  c.loginResult = uint16_t(std::atoi(tools::Option(argc, argv, "--login-result", "1").c_str()));
  c.loginText = tools::Option(argc, argv, "--login-text", c.loginText);
  c.closeText = tools::Option(argc, argv, "--close-text", c.closeText);
  if (!ParseF10Options(argc, argv, c.f10)) return false;
  return c.shareCount >= 0 && c.partRecords > 0 && c.speed >= 0 && c.pushRate >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  ServerConfig config;
  if (!ParseConfig(argc, argv, config)) {
    std::fprintf(stderr, "quoteserver: bad arguments (see the head of tools/quoteserver/main.cpp)\n");
    return 2;
  }
  CQuoteServer server(config, tools::LoopNowMs);
  std::fprintf(stderr, "market of seed %llu open on %d, %zu securities\n", (unsigned long long)config.seed,
               server.market().OpenDate(), server.market().Listed().size());
  // The day's static data, and the reply to a terminal without any, are
  // made before the first log-in asks for them.
  server.PrepareStaticDataReply();
  signal(SIGUSR1, OnNextDay);
  signal(SIGUSR2, OnCloseAll);
  struct sigaction rate {};
  rate.sa_sigaction = OnRate;
  rate.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&rate.sa_mask);
  sigaction(SIGRTMIN, &rate, nullptr);
  int64_t droppedLogged = 0;

  tools::LoopOptions options;
  options.writeChunk = std::strtoul(tools::Option(argc, argv, "--write-chunk", "0").c_str(), nullptr, 10);
  options.onTurn = [&](int64_t) {
    if (g_nextDay) {
      g_nextDay = 0;
      server.NextDay();
      std::fprintf(stderr, "market open on %d\n", server.market().OpenDate());
    }
    if (g_closeAll) {
      g_closeAll = 0;
      server.CloseAll();
    }
    if (const int newRate = g_newRate; newRate >= 0) {
      g_newRate = -1;
      server.SetPushRate(newRate);
      std::fprintf(stderr, "push rate %d a second; so far %lld pushes made, %lld dropped\n", newRate,
                   (long long)server.PushesMade(), (long long)server.PushesDropped());
      std::fflush(stderr);
    }
    if (server.PushesDropped() != droppedLogged) {
      std::fprintf(stderr, "dropped %lld pushes of a client that fell behind (%lld in all)\n",
                   (long long)(server.PushesDropped() - droppedLogged), (long long)server.PushesDropped());
      droppedLogged = server.PushesDropped();
      std::fflush(stderr);
    }
  };
  const std::string address = tools::Option(argc, argv, "--address", "127.0.0.1");
  const auto port = uint16_t(std::strtoul(tools::Option(argc, argv, "--port", "7709").c_str(), nullptr, 10));
  return tools::RunLoopbackServer(address, port, [&] { return std::make_unique<CQuoteSession>(server); }, options);
}
