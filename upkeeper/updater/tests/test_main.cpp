// The updater's tests: a widget application on the offscreen platform, the
// program's resources registered, the registry in a folder of its own, the
// language state from the locale the test command gives ("--locale=").
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "temp_folder.h"
#include "ui_language.h"
#include "updater_resources.h"
#include "user_folders.h"

int main(int argc, char** argv) {
  // "--locale=NAME": run as a user of that locale, whatever the caller's
  // environment says.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--locale=", 9) == 0) {
      setenv("LANG", argv[i] + 9, 1);
      unsetenv("LC_ALL");
      unsetenv("LC_MESSAGES");
    }
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  TempFolder config;
  wp::SetUserConfigFolder(config.path());
  InitUiLanguageState();
  RegisterUpdaterResources();
  return RUN_ALL_TESTS();
}
