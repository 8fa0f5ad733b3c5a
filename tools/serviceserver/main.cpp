// serviceserver: the loopback service server for tests and demonstration.
//
//   serviceserver [--address 127.0.0.1] [--port 0]
//                 [--service NUMBER:KIND[:VALUE]]... [--accept-length N]
//                 [--login-error TEXT] [--ask-details] [--details-scheme N]
//                 [--redirect HOST:PORT:NAME[:PROVINCE]]... [--service-name TEXT]
//                 [--fragment BYTES]
//
// Kinds: echo (the default for 51000 when no service is named), echo-gzip,
// echo-cipher, many:BYTES, silent, control:CODE, push, put-out, close,
// reset. A service not named is answered with control code 2.
//
// Every step goes to stderr after the "listening on" line: "login ...",
// "request ...", "answer ...", "control ...", "heartbeat", so that tests
// read what the client sent.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "loopback_server.h"
#include "service_server_session.h"
#include "text_codec.h"

using namespace quill;

namespace {

std::string ToGbk(const std::string& utf8) { return wp::ToCodePage(utf8, CP_GBK); }

bool ParseService(const std::string& text, serviceserver::Script& script) {
  static const std::map<std::string, serviceserver::ServiceKind> kKinds = {
      {"echo", serviceserver::ServiceKind::kEcho},         {"echo-gzip", serviceserver::ServiceKind::kEchoGzip},
      {"echo-cipher", serviceserver::ServiceKind::kEchoCipher}, {"many", serviceserver::ServiceKind::kMany},
      {"silent", serviceserver::ServiceKind::kSilent},     {"control", serviceserver::ServiceKind::kControl},
      {"push", serviceserver::ServiceKind::kPush},         {"put-out", serviceserver::ServiceKind::kPutOut},
      {"close", serviceserver::ServiceKind::kClose},       {"reset", serviceserver::ServiceKind::kReset},
  };
  size_t a = text.find(':');
  if (a == std::string::npos) return false;
  size_t b = text.find(':', a + 1);
  auto kind = kKinds.find(text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
  if (kind == kKinds.end()) return false;
  serviceserver::Service s;
  s.kind = kind->second;
  unsigned long value = b == std::string::npos ? 0 : std::strtoul(text.c_str() + b + 1, nullptr, 10);
  s.size = uint32_t(value);
  s.code = uint16_t(value);
  script.services[uint32_t(std::strtoul(text.c_str(), nullptr, 10))] = s;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  serviceserver::Script script;
  for (const std::string& s : tools::Options(argc, argv, "--service"))
    if (!ParseService(s, script)) {
      std::fprintf(stderr, "bad service %s\n", s.c_str());
      return 2;
    }
  if (script.services.empty()) script.services[51000] = {};
  script.acceptLength = std::strtoul(tools::Option(argc, argv, "--accept-length", "88").c_str(), nullptr, 10);
  script.loginError = ToGbk(tools::Option(argc, argv, "--login-error"));
  script.serviceName = ToGbk(tools::Option(argc, argv, "--service-name", "update"));
  script.fragment = uint16_t(std::strtoul(tools::Option(argc, argv, "--fragment", "4096").c_str(), nullptr, 10));
  if (script.fragment < 64) script.fragment = 64;
  script.detailsScheme = uint32_t(std::strtoul(tools::Option(argc, argv, "--details-scheme", "1").c_str(), nullptr, 10));
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--ask-details") script.askDetails = true;
  for (const std::string& r : tools::Options(argc, argv, "--redirect")) {
    vantor::ServerEntry e;
    if (!serviceserver::ParseRedirect(r, &e)) continue;
    e.name = ToGbk(e.name);
    script.redirect.push_back(e);
  }
  script.log = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  };
  std::string address = tools::Option(argc, argv, "--address", "127.0.0.1");
  auto port = uint16_t(std::strtoul(tools::Option(argc, argv, "--port", "0").c_str(), nullptr, 10));
  return tools::RunLoopbackServer(address, port,
                                  [&] { return std::make_unique<serviceserver::CLoopbackServiceSession>(script); });
}
