// The web view tests again on a real X display (Xvfb with a window manager,
// Qt's xcb platform), where a window's surface shows how Qt composes it:
// the offscreen platform keeps every window raster whatever its children.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QApplication>

#include "headless_web.h"
#include "temp_folder.h"
#include "x11_display.h"

namespace {

class SkipAll : public ::testing::Environment {
 public:
  explicit SkipAll(std::string why) : why_(std::move(why)) {}
  void SetUp() override { GTEST_SKIP() << why_; }

 private:
  std::string why_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  TempFolder logs;
  quill::tools::CX11Display display;
  if (const std::string missing = quill::tools::MissingX11Program(); !missing.empty()) {
    ::testing::AddGlobalTestEnvironment(new SkipAll(missing + " is not installed"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (!display.Start(logs.path())) {
    std::fprintf(stderr, "no display: %s\n", display.Error().c_str());
    return 1;
  } else {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  PrepareHeadlessWebEngine();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
