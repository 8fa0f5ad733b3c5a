// The session library's cases under ThreadSanitizer: a Qt core application
// (no window library) and the registry in a folder of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "temp_folder.h"
#include "user_folders.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  TempFolder config;
  wp::SetUserConfigFolder(config.path());
  return RUN_ALL_TESTS();
}
