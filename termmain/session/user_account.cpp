/*
 * Carries one account between memory and the registry. Load reads the identifier first and then
 * the password, which it unseals or, failing that, takes as it stands and writes back sealed. Save
 * writes the identifier and then either the sealed password or its removal. Both work on the
 * store's single account object, so Save writes whatever the last Set or Load left there. Login
 * type and save flag are not part of the stored record and do not survive the trip.
 */
#include "user_account.h"

#include <cstring>

#include "paths.h"
#include "profile_ini.h"
#include "registry.h"
#include "secrets.h"
#include "session_log.h"
#include "text_codec.h"

namespace {

constexpr const char kUserIdValue[] = "UserId";
constexpr const char kPasswordValue[] = "Password";
constexpr const char kAutoLoginValue[] = "AutoLogin";

// Seals the password and writes it; false when either step fails.
bool WriteSealedPassword(HKEY key, const std::vector<BYTE>& clear) {
  auto sealed = wp::ProtectForUser(clear.data(), clear.size());
  if (!sealed) return false;
  return RegSetValueEx(key, kPasswordValue, 0, REG_BINARY, sealed->data(), DWORD(sealed->size())) ==
         ERROR_SUCCESS;
}

std::string ProductSetting(const char* key) {
  char buffer[260] = {};
  // The folder text must already end with a separator, as none is added here. A missing key gives
  // an empty string, and a value is cut to 259 bytes.
  const std::string file = wp::ProgramFolder() + "termmain.ini";
  GetPrivateProfileString("Product", key, "", buffer, sizeof buffer, file.c_str());
  return buffer;
}

}  // namespace

int CUserAccount::GetPassword(void* buffer, int* size) const {
  // A buffer of exactly the password's size is enough. An empty password succeeds too, with *size
  // set to 0.
  if (!buffer || !size || *size < int(password_.size())) return 0;
  if (!password_.empty()) std::memcpy(buffer, password_.data(), password_.size());
  *size = int(password_.size());
  return 1;
}

void CUserAccount::Set(int loginType, const char* userName, const void* password, int size, int savePassword) {
  loginType_ = loginType;
  userName_ = userName ? userName : "";
  savePassword_ = savePassword;
  // Set cannot empty the password: null or size 0 keeps the old bytes. Dropping the stored copy is
  // Save's work, through the flag.
  if (password && size > 0) {
    const BYTE* p = static_cast<const BYTE*>(password);
    password_.assign(p, p + size);
  }
}

const char* CUserAccountStore::AccountKeyPath() { return "Software\\MRDL Software\\MRDL\\UserInfo"; }

int CUserAccountStore::Load() {
  HKEY key = nullptr;
  // Write access is asked for because Load itself may store the password again, sealed. If the key
  // cannot be opened, the account stays as it was.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, AccountKeyPath(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return 1;
  char userId[kMaxUserIdChars + 1] = {};
  DWORD type = 0, size = sizeof userId;
  if (RegQueryValueEx(key, kUserIdValue, nullptr, &type, reinterpret_cast<BYTE*>(userId), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    RegCloseKey(key);
    return 1;
  }
  userId[kMaxUserIdChars] = 0;

  // The longest data size of the key's values bounds the password too, so a buffer of that size
  // holds it whatever its sealed length.
  DWORD longest = 0;
  RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                  nullptr);
  std::vector<BYTE> stored(longest, 0);
  DWORD storedSize = longest;
  std::vector<BYTE> password;
  if (longest > 0 && RegQueryValueEx(key, kPasswordValue, nullptr, &type, stored.data(), &storedSize) ==
                         ERROR_SUCCESS) {
    stored.resize(storedSize);
    if (auto clear = wp::UnprotectForUser(stored.data(), stored.size())) {
      password = std::move(*clear);
    } else {
      // An older installation kept the password in the clear: take it and
      // keep it sealed from now on.
      password = stored;
      if (!password.empty() && !WriteSealedPassword(key, password))
        qCWarning(lcSession) << "the account password could not be sealed again";
    }
  }
  // The type is set to user name and the flag to 0 whatever was saved. Without a stored password,
  // null goes in and Set leaves the account's present bytes alone.
  account_.Set(CUserAccount::kUserName, userId, password.empty() ? nullptr : password.data(), int(password.size()),
               0);
  RegCloseKey(key);
  return 1;
}

int CUserAccountStore::Save() {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, AccountKeyPath(), 0, nullptr, 0, KEY_READ | KEY_WRITE | KEY_CREATE_SUB_KEY,
                     nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 1;
  const std::string userId = wp::TruncateBytes(account_.GetUserName(), kMaxUserIdChars);
  // The password is touched after the identifier was written; if that write fails, the old
  // password value stays.
  if (RegSetValueEx(key, kUserIdValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(userId.c_str()),
                    DWORD(userId.size() + 1)) == ERROR_SUCCESS) {
    if (account_.GetSavePassword() && account_.GetPasswordSize() > 0) {
      const BYTE* p = account_.GetPasswordData();
      if (WriteSealedPassword(key, std::vector<BYTE>(p, p + account_.GetPasswordSize()))) {
        const DWORD zero = 0;
        RegSetValueEx(key, kAutoLoginValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
      }
    } else {
      RegDeleteValue(key, kPasswordValue);
    }
  }
  RegCloseKey(key);
  return 1;
}

const char* CUserAccountStore::GetProductName() { return "MeriKorvane"; }
const char* CUserAccountStore::GetSignOnCaption() { return GetProductName(); }
const char* CUserAccountStore::GetProductVersion() { return "1.00"; }
std::string CUserAccountStore::GetCompanyName() { return ProductSetting("Company"); }
std::string CUserAccountStore::GetMakerHomeUrl() { return ProductSetting("HomeUrl"); }

CUserAccountStore& GetUserAccountStore() {
  // Built on the first call and left empty: the caller has to run Load before the stored account
  // appears.
  static CUserAccountStore store;
  return store;
}
