// A program that faults on request, for the crash reporter's tests:
//   crash_probe <mode> [folder]
// The reporter installs itself when the program loads; the folder, when
// given, is set as the program does at start-up.
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "crash_reporter.h"

namespace {

volatile int g_zero = 0;
volatile int* volatile g_null = nullptr;
sigjmp_buf g_back;
volatile sig_atomic_t g_faults = 0;

void OwnHandler(int) {
  ++g_faults;
  siglongjmp(g_back, 1);
}

[[gnu::noinline]] int Recurse(int depth) {
  volatile char pad[1024];
  pad[0] = char(depth);
  return Recurse(depth + 1) + pad[0];
}

[[gnu::noinline]] void WriteNull() { *g_null = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (argc > 2) quill::crash::SetReportFolder(argv[2]);

  if (mode == "segv") WriteNull();
  if (mode == "divzero") return 10 / g_zero;
  if (mode == "abort") std::abort();
  if (mode == "throw") throw std::runtime_error("nobody catches this");
  if (mode == "overflow") return Recurse(0);
  if (mode == "framewalk") {
    quill::crash::ForceFramePointerWalk(true);
    WriteNull();
  }
  if (mode == "twice") {
    // A handler of the program's own comes first; the reporter is put on
    // top of it, as a library installed later would be.
    quill::crash::Uninstall();
    struct sigaction sa {};
    sa.sa_handler = OwnHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER;
    sigaction(SIGSEGV, &sa, nullptr);
    quill::crash::Install();
    if (sigsetjmp(g_back, 1) == 0) WriteNull();
    if (sigsetjmp(g_back, 1) == 0) WriteNull();
    std::printf("faults=%d written=%d\n", int(g_faults), int(quill::crash::ReportWritten()));
    return 7;
  }
  if (mode == "folder") {
    std::printf("%s\n", quill::crash::ReportFolder().c_str());
    return 0;
  }
  return 3;
}
