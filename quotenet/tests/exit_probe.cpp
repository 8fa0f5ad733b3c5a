// A program that ends the way a terminal may: both libraries loaded from
// Dlls/, the service initialised (and, given a sign centre, signed on with
// a window and a sink registered), and main returning with nothing freed,
// so that the libraries' static objects go last, after the thread's
// message queue. It says how far it got on stdout; the test reads its
// exit and what it wrote.
//   quotenet_exit_probe <program folder> <work folder> [<sign centre> <account> <password>]
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <QCoreApplication>

#include "host_doubles.h"
#include "user_folders.h"

namespace {

bool g_mainReturned = false;

// Left registered: once main has returned, no notice may reach it.
class ExitSink : public INetNotifySink {
 public:
  void OnNetNotify(int kind, int serviceId, const char* text, int, int state) override {
    if (g_mainReturned)
      std::fprintf(stderr, "probe: sink told after main returned (%d %d %d %s)\n", kind, serviceId, state,
                   text ? text : "");
  }
};

ExitSink g_sink;
qn_test::ReceiverDouble g_receiver;
qn_test::HostDouble g_host{&g_receiver};
quill::link::testing::FakeHost g_linkHost;

template <class T>
T* Object(void* module, int id) {
  auto get = reinterpret_cast<QuillGetDllObjectFn>(dlsym(module, "QuillGetDllObject"));
  return get ? static_cast<T*>(get(id, 31)) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3 && argc != 6) {
    std::fprintf(stderr, "usage: %s <program folder> <work folder> [<sign centre> <account> <password>]\n", argv[0]);
    return 2;
  }
  wp::SetUserConfigFolder(argv[2]);
  const std::string dlls = std::string(argv[1]) + "/Dlls/";
  void* link = dlopen((dlls + "liblinklayer.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* quote = dlopen((dlls + "libquotenet.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!link || !quote) {
    std::fprintf(stderr, "probe: %s\n", dlerror());
    return 2;
  }
  auto* layer = Object<ILinklayer>(link, OBJID_LINKLAYER);
  auto* quotenet = Object<IQuotenet>(quote, OBJID_QUOTENET);
  auto* request = Object<INetAsyncRequest>(quote, OBJID_NETASYNCREQUEST);
  if (!layer || !quotenet || !request) return 2;
  layer->SetHost(&g_linkHost);
  quotenet->Init(&g_host);
  request->SetLinklayer(layer);
  request->AddNotifySink(&g_sink);
  std::puts("initialised");

  qn_test::PacketWindow window;
  CMessageWindow frame;
  frame.CreateMessageWindow("frame");
  if (argc == 6) {
    const int services[] = {5};
    const char* hosts[] = {argv[3]};
    const int all[] = {0};
    request->RegisterReceiver(window.GetSafeHwnd(), all, 1);
    if (request->Login(1, services, 0, argv[4], argv[5], int(std::strlen(argv[5])), frame.GetSafeHwnd(), 4010, 1,
                       hosts, "", "", "") != 1) {
      std::fprintf(stderr, "probe: the log-in failed: %s\n", request->GetLastErrorText());
      return 1;
    }
    std::puts("signed on");
  }
  std::fflush(stdout);
  g_mainReturned = true;
  return 0;
}
