// updateserver: the loopback update server for tests and demonstration.
//
//   updateserver [--address 127.0.0.1] [--port 0] --folder DIR
//                [--fault NAME]... [--fragment BYTES]
//                [--redirect HOST:PORT:NAME[:PROVINCE]]... [--service-name TEXT]
//   updateserver --self-update [--address 127.0.0.1] [--port 0]
//                --sign-host HOST [--updater FILE] [--fault NAME]...
//
// The service server's log-in dialogue and packet transport, with service
// 51000 answered from the manifest of DIR (see update_service.h). Faults:
// wrong-md5, bad-payload, long-list, short-package, dotdot-target,
// outside-shortcut, deny; and of the link: redirect-loop (every log-in
// sent on to this same server), freeze (a package reply stops half-way
// and nothing more comes), silent (logged in, no request answered). With
// --redirect it sends the updater on to those servers (of the province
// given) instead of logging it in.
//
// With --self-update it answers the updater's self-update exchange
// instead: the sign-centre host and, when the request's MD5 is not that of
// FILE, FILE as the newer updater. Faults: status-500, total-5242880,
// payload-length; silent (the request read, nothing answered) and freeze
// (half the answer), each holding the connection open. Every step goes to
// stderr after the "listening on" line, as the service server logs it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "loopback_server.h"
#include "service_server_session.h"
#include "text_codec.h"
#include "self_update_service.h"
#include "update_service.h"

using namespace quill;

namespace {

int RunSelfUpdate(int argc, char** argv) {
  updateserver::SelfUpdateScript script;
  script.signHost = tools::Option(argc, argv, "--sign-host", "127.0.0.1");
  script.updaterFile = tools::Option(argc, argv, "--updater");
  for (const std::string& name : tools::Options(argc, argv, "--fault")) {
    updateserver::SelfUpdateFault f;
    if (!updateserver::ParseSelfUpdateFault(name, &f)) {
      std::fprintf(stderr, "bad fault %s\n", name.c_str());
      return 2;
    }
    script.faults.insert(f);
  }
  std::string address = tools::Option(argc, argv, "--address", "127.0.0.1");
  auto port = uint16_t(std::strtoul(tools::Option(argc, argv, "--port", "0").c_str(), nullptr, 10));
  return tools::RunLoopbackServer(address, port, [&] { return updateserver::MakeSelfUpdateSession(script); });
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--self-update") return RunSelfUpdate(argc, argv);
  std::string folder = tools::Option(argc, argv, "--folder");
  if (folder.empty()) {
    std::fprintf(stderr, "updateserver: --folder DIR is needed\n");
    return 2;
  }
  std::set<updateserver::Fault> faults;
  for (const std::string& name : tools::Options(argc, argv, "--fault")) {
    updateserver::Fault f;
    if (!updateserver::ParseFault(name, &f)) {
      std::fprintf(stderr, "bad fault %s\n", name.c_str());
      return 2;
    }
    faults.insert(f);
  }
  auto service = std::make_shared<updateserver::CUpdateService>(folder, faults);
  serviceserver::Script script;
  script.services[51000] = {faults.count(updateserver::Fault::kSilent) ? serviceserver::ServiceKind::kSilent
                                                                       : serviceserver::ServiceKind::kHandler};
  script.handler = [service](uint32_t, const serviceserver::Bytes& body) { return service->Answer(body); };
  script.freezes = [service](const serviceserver::Bytes& body) { return service->Freezes(body); };
  script.fragment = uint16_t(std::strtoul(tools::Option(argc, argv, "--fragment", "4096").c_str(), nullptr, 10));
  if (script.fragment < 64) script.fragment = 64;
  for (const std::string& r : tools::Options(argc, argv, "--redirect")) {
    vantor::ServerEntry e;
    if (!serviceserver::ParseRedirect(r, &e)) continue;
    e.name = wp::ToCodePage(e.name, CP_GBK);
    script.redirect.push_back(e);
  }
  script.serviceName = wp::ToCodePage(tools::Option(argc, argv, "--service-name", "升级服务"), CP_GBK);
  script.log = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  };
  std::string address = tools::Option(argc, argv, "--address", "127.0.0.1");
  auto port = uint16_t(std::strtoul(tools::Option(argc, argv, "--port", "0").c_str(), nullptr, 10));
  tools::LoopOptions options;
  if (faults.count(updateserver::Fault::kRedirectLoop))
    options.onListening = [&](uint16_t listened) {
      script.redirect = {{0, 0, wp::ToCodePage("升级服务", CP_GBK), address, listened}};
    };
  return tools::RunLoopbackServer(
      address, port, [&] { return std::make_unique<serviceserver::CLoopbackServiceSession>(script); }, options);
}
