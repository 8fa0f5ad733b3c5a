// The other process of the cross-process tests.
//   winport_ipc_peer args <file> <argument>...   writes its arguments, one a line
//   winport_ipc_peer handover <file>             writes what was handed over,
//                                                then its command line and
//                                                environment, one a line
//   winport_ipc_peer peer <file>                 a window whose handle goes to file as "%u"
//   winport_ipc_peer mutex <file> <name>         opens the named mutex and writes
//                                                "exists" or "new"
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "messages.h"
#include "process.h"
#include "sync.h"

namespace {

// Answers "WINPORT_TEST_PING" with wParam + lParam, WM_COPYDATA with the sum
// of its bytes plus dwData, a posted "WINPORT_TEST_POST" by sending
// "WINPORT_TEST_ACK" (wParam + 1) back to the window in lParam, and
// "WINPORT_TEST_CALLBACK" with 100 more than what the window in lParam
// answers to "WINPORT_TEST_ACK" (wParam), and "WINPORT_TEST_POSTBACK" by
// posting "WINPORT_TEST_ACK" (wParam) to the window in lParam. WM_CLOSE
// ends.
class PeerWindow : public CMessageWindow {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    static const UINT ping = RegisterWindowMessage("WINPORT_TEST_PING");
    static const UINT post = RegisterWindowMessage("WINPORT_TEST_POST");
    static const UINT ack = RegisterWindowMessage("WINPORT_TEST_ACK");
    static const UINT callback = RegisterWindowMessage("WINPORT_TEST_CALLBACK");
    static const UINT postBack = RegisterWindowMessage("WINPORT_TEST_POSTBACK");
    if (message == ping) return LRESULT(wParam) + lParam;
    // Sends back to the sender while the sender waits for this answer.
    if (message == callback) return ::SendMessage(HWND(lParam), ack, wParam, 0) + 100;
    if (message == postBack) return ::PostMessage(HWND(lParam), ack, wParam, 0);
    if (message == WM_COPYDATA) {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      LRESULT sum = LRESULT(cds->dwData);
      for (DWORD i = 0; i < cds->cbData; ++i) sum += static_cast<const uint8_t*>(cds->lpData)[i];
      return sum;
    }
    if (message == post) {
      ::SendMessage(HWND(lParam), ack, wParam + 1, 0);
      return 0;
    }
    if (message == WM_CLOSE) PostQuitMessage(0);
    return 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "args") == 0) {
    FILE* f = std::fopen(argv[2], "w");
    if (!f) return 2;
    for (int i = 3; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "handover") == 0) {
    auto handed = wp::TakeHandOver();
    auto again = wp::TakeHandOver();  // it is taken once
    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return 2;
    std::fprintf(f, "%s\n%s\n", handed ? handed->c_str() : "(none)", again ? "again" : "once");
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s ", argv[i]);
    std::fprintf(f, "\n");
    for (char** e = environ; *e; ++e) std::fprintf(f, "%s ", *e);
    std::fprintf(f, "\n");
    std::fclose(f);
    std::rename(tmp.c_str(), argv[2]);
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "mutex") == 0) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, argv[3]);
    bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!mutex || !f) return 2;
    std::fprintf(f, "%s\n", exists ? "exists" : "new");
    std::fclose(f);
    std::rename(tmp.c_str(), argv[2]);
    CloseHandle(mutex);
    return 0;
  }
  if (argc < 3 || std::strcmp(argv[1], "peer") != 0) return 1;
  QCoreApplication app(argc, argv);
  PeerWindow window;
  window.CreateMessageWindow("peer", 0x10000000);
  std::string tmp = std::string(argv[2]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return 2;
  std::fprintf(f, "%u", window.GetSafeHwnd());
  std::fclose(f);
  std::rename(tmp.c_str(), argv[2]);
  int code = wp::RunMessageLoop();
  window.DestroyWindow();
  return code;
}
