// The session library's tests run as the updater does: a Simplified Chinese
// user with the program's string table and its resource service, the
// registry in a folder of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "temp_folder.h"
#include "ui_language.h"
#include "ui_resource_manager.h"
#include "updater_resources.h"
#include "user_folders.h"

int main(int argc, char** argv) {
  setenv("LANG", "zh_CN.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  TempFolder config;
  wp::SetUserConfigFolder(config.path());
  InitUiLanguageState();
  RegisterUpdaterResources();
  CUIResourceManager resources;
  resources.Initialize();
  return RUN_ALL_TESTS();
}
