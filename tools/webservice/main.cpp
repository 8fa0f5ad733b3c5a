// webservice: the loopback stand-in of the product's web service.
//
//   webservice [--address 127.0.0.1] [--port 0]
//              [--notice "ID|TYPE|TIME|TITLE|CONTENT"]... [--no-notices]
//
// TIME is "2026-12-17 9:30:00" in China Standard Time, or empty for the
// present. Without --notice the service offers one dated notice of the
// present time and one single notice. Every request target is written to
// stderr, less the value of its md5 parameter (the password digest of the
// terminal's signed query).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "internet.h"
#include "web_service_session.h"

using namespace quill;

namespace {

std::string Now() {
  // The service's clock is China Standard Time.
  time_t t = time(nullptr) + 8 * 3600;
  tm c{};
  gmtime_r(&t, &c);
  char text[64];
  std::snprintf(text, sizeof(text), "%d-%d-%d %d:%d:%d", c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour,
                c.tm_min, c.tm_sec);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  webservice::ServiceScript script;
  bool none = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--no-notices") none = true;
  for (const std::string& n : tools::Options(argc, argv, "--notice")) {
    std::vector<std::string> f;
    size_t from = 0;
    for (size_t bar; f.size() < 4 && (bar = n.find('|', from)) != std::string::npos; from = bar + 1)
      f.push_back(n.substr(from, bar - from));
    f.push_back(n.substr(from));
    if (f.size() != 5) {
      std::fprintf(stderr, "a notice is ID|TYPE|TIME|TITLE|CONTENT\n");
      return 2;
    }
    webservice::ServiceNotice notice;
    notice.id = uint32_t(std::strtoul(f[0].c_str(), nullptr, 10));
    notice.type = int32_t(std::strtol(f[1].c_str(), nullptr, 10));
    notice.time = f[2].empty() ? Now() : f[2];
    notice.title = f[3];
    notice.content = f[4];
    script.notices.push_back(notice);
  }
  if (!none && script.notices.empty()) {
    script.notices = {{9001, 1001, Now(), "今日提示", "回环行情服务器正在推送模拟行情。"},
                      {9002, 1010, Now(), "欢迎", "欢迎使用本终端。"}};
  }
  script.onRequest = [](const std::string& target) {
    std::fprintf(stderr, "request %s\n", wp::AddressForLog(target).c_str());
    std::fflush(stderr);
  };
  const std::string address = tools::Option(argc, argv, "--address", "127.0.0.1");
  const int port = std::atoi(tools::Option(argc, argv, "--port", "0").c_str());
  return tools::RunLoopbackServer(address, uint16_t(port), [&] {
    return std::make_unique<webservice::CWebServiceSession>(script);
  });
}
