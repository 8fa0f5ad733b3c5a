// The tests that go through a real X server: a display of their own (Xvfb
// with a window manager) is up before the application object connects to
// it, and goes when they end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>

#include "headless_web.h"
#include "temp_folder.h"
#include "x11_display.h"

quill::tools::CX11Display* TheX11Display() {
  static quill::tools::CX11Display display;
  return &display;
}

int main(int argc, char** argv) {
  // Listing the cases needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
      ::testing::InitGoogleTest(&argc, argv);
      return RUN_ALL_TESTS();
    }
  TempFolder logs;
  if (!TheX11Display()->Start(logs.path())) {
    std::fprintf(stderr, "no X display for the tests: %s\n", TheX11Display()->Error().c_str());
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  PrepareHeadlessWebEngine();
  int code;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    code = RUN_ALL_TESTS();
  }
  TheX11Display()->Stop();
  return code;
}
