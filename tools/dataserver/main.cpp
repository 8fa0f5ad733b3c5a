// dataserver: the loopback data server for tests and demonstration.
//
//   dataserver [--address 127.0.0.1] [--port 7709] [--write-chunk BYTES]
//
// Sends its opening series of packets and echoes every packet it receives.
#include <cstdlib>
#include <string>

#include "data_server_session.h"

int main(int argc, char** argv) {
  using namespace quill::tools;
  std::string address = Option(argc, argv, "--address", "127.0.0.1");
  auto port = uint16_t(std::strtoul(Option(argc, argv, "--port", "7709").c_str(), nullptr, 10));
  size_t chunk = std::strtoul(Option(argc, argv, "--write-chunk", "0").c_str(), nullptr, 10);
  return RunLoopbackServer(address, port, [] { return std::make_unique<CDataServerSession>(); }, chunk);
}
