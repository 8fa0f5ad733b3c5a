// The account of the person who signs on: how they identified themselves
// (user name or numeric user id), the identifier, the password bytes and
// whether the password is kept. The process has one store, which loads the
// record from the user's registry at start-up and keeps it after a
// successful sign-on, the password sealed for the user (never in the
// clear). Texts are code page 936 bytes.
#pragma once

#include <string>
#include <vector>

#include "win_types.h"

class CUserAccount {
 public:
  enum LoginTypes { kUserId = 0, kUserName = 1 };

  int GetLoginType() const { return loginType_; }
  const char* GetUserName() const { return userName_.c_str(); }
  // 0 when an argument is null or *size is smaller than the password
  // (nothing copied); else copies it, sets *size and returns 1.
  int GetPassword(void* buffer, int* size) const;
  const BYTE* GetPasswordData() const { return password_.empty() ? nullptr : password_.data(); }
  int GetPasswordSize() const { return int(password_.size()); }
  int GetSavePassword() const { return savePassword_; }
  // The password is replaced only when one is given (size > 0).
  void Set(int loginType, const char* userName, const void* password, int size, int savePassword);

 private:
  int loginType_ = kUserName;
  std::string userName_;
  std::vector<BYTE> password_;
  int savePassword_ = 0;
};

class CUserAccountStore {
 public:
  // "Software\MRDL Software\MRDL\UserInfo" under the current user.
  static const char* AccountKeyPath();
  static constexpr size_t kMaxUserIdChars = 63;

  CUserAccount& GetAccount() { return account_; }
  // Both always return 1; registry failures end them quietly.
  int Load();
  int Save();

  // The product's identity texts for the about box and the sign-on dialog.
  static const char* GetProductName();
  static const char* GetSignOnCaption();
  static const char* GetProductVersion();
  // Settings of the program's own profile (section Product).
  static std::string GetCompanyName();
  static std::string GetMakerHomeUrl();

 private:
  CUserAccount account_;
};

CUserAccountStore& GetUserAccountStore();
