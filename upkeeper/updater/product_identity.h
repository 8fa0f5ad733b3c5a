// The identity of this build: the tool's name and id, the single-instance
// mutex, the main program and the brand names the pages show.
#pragma once

#include <string>

class CProductIdentity {
 public:
  CProductIdentity();
  virtual ~CProductIdentity() = default;

  std::string GetToolName() const { return toolName_; }
  int GetToolId() const { return toolId_; }
  std::string GetMutexName() const { return mutexName_; }
  std::string GetMainProgramFile() const { return mainProgramFile_; }
  std::string GetDisplayBrand() const { return displayBrand_; }
  std::string GetShortBrand() const { return shortBrand_; }

 protected:
  std::string toolName_;
  int toolId_ = 0;
  std::string mutexName_;
  std::string mainProgramFile_;
  std::string displayBrand_;
  std::string shortBrand_ = "Ostrel";
};
