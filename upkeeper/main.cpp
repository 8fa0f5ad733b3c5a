// upkeeper: the updater. It sets up its resources, its settings and its
// command line, then runs the road of its mode.
#include <QApplication>

#include <string>
#include <vector>

#include "paths.h"
#include "process.h"
#include "ui_language.h"
#include "ui_resource_manager.h"
#include "update_app.h"
#include "update_sheet.h"
#include "updater_resources.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  InitUiLanguageState();
  RegisterUpdaterResources();
  CUIResourceManager resources;
  resources.Initialize();

  std::vector<std::string> args(argv + 1, argv + argc);
  char path[4096] = {};
  GetModuleFileName(nullptr, path, sizeof path);
  CUpdateApp app;
  if (std::optional<int> code = app.Start(args, path, wp::TakeHandOver())) return *code;
  int code = 0;
  {
    CUpdateSheet sheet(app);
    code = sheet.Run();
  }
  return app.Exit(code);
}
