// upkeeper: the updater. Until its wizard lands the program sets up its
// resources and ends.
#include "app.h"
#include "ui_language.h"
#include "ui_resource_manager.h"
#include "updater_resources.h"

int main(int, char**) {
  InitUiLanguageState();
  RegisterUpdaterResources();
  CUIResourceManager resources;
  resources.Initialize();
  return 0;
}
