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
  // The wizard's pages are not part of this build yet: no mode's work can
  // be done, so the run ends as failed (the self-update copy still puts
  // itself in place at exit).
  return app.Exit(-1);
}
