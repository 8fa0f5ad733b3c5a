// Helpers of the updater's tests: a resource service for one test with the
// language state it needs, and the program folder it looks in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "paths.h"
#include "temp_folder.h"
#include "text_codec.h"
#include "ui_language.h"
#include "ui_resource_manager.h"

// A service of its own, made in a program folder of its own; with a
// language library, the test library copied there as "<program>.ui".
class ResourceService {
 public:
  explicit ResourceService(bool withLibrary = false) {
    UiLanguageState state;
    state.userLanguage = GetUserDefaultLangID();
    state.ansiCodePage = GetACP();
    state.programFolder = folder_.path() + "/";
    if (withLibrary) {
      char exe[4096] = {};
      GetModuleFileName(nullptr, exe, sizeof exe);
      std::string name = std::filesystem::path(exe).filename().string() + ".ui";
      std::filesystem::copy_file(QUILL_TEST_UI_LIBRARY, folder_ / name);
    }
    SetUiLanguageState(state);
    service_ = std::make_unique<CUIResourceManager>();
    service_->Initialize();
  }
  CUIResourceManager* operator->() { return service_.get(); }
  CUIResourceManager& operator*() { return *service_; }

 private:
  TempFolder folder_;
  std::unique_ptr<CUIResourceManager> service_;
};

inline HINSTANCE Program() { return wp::ui::ProgramModule(); }

// Skips a test that needs a user of another language than the process's.
#define REQUIRE_USER_LANGUAGE(id)                                                  \
  if (GetUserDefaultLangID() != (id)) GTEST_SKIP() << "runs as a user of language " << (id)
