// The application's own settings in the manner of the framework's profile
// calls: under HKEY_CURRENT_USER "Software\<company>\<application>\<section>"
// once a registry key is set (an empty section is the application's key
// itself), else in the program's private INI file. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "win_types.h"
#include "winport_export.h"

namespace wp {

class WINPORT_API AppProfile {
 public:
  // Switches the profile to the registry under "Software\<company>".
  void SetRegistryKey(const std::string& company);
  // The application's name in the key path and the default file name;
  // ApplicationName() until set.
  void SetAppName(const std::string& name);
  // The INI file used without a registry key; by default the program's
  // folder + the application's name + ".ini".
  void SetProfileFile(const std::string& path);
  bool UsesRegistry() const;
  std::string ProfileFile() const;
  // "Software\<company>\<application>", empty without a registry key.
  std::string AppKeyPath() const;

  // The stored number, or the default when the entry is missing or not a
  // number.
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue) const;
  std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = "") const;
  // False (and out empty) when the entry is missing or malformed.
  bool GetProfileBinary(const char* section, const char* entry, std::vector<uint8_t>& out) const;

  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  // A null value removes the entry; a null entry removes the section.
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  BOOL WriteProfileBinary(const char* section, const char* entry, const void* data, UINT size);

 private:
  mutable std::mutex mu_;
  std::string company_;
  std::string appName_;
  std::string file_;
};

// The process's one profile, shared by every module.
WINPORT_API AppProfile& TheAppProfile();

}  // namespace wp
