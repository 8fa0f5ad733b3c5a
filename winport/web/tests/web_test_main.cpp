// The web view tests: a widget application on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "headless_web.h"

int main(int argc, char** argv) {
  PrepareHeadlessWebEngine();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
