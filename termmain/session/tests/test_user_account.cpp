/*
 * Exercises the account in memory and its trip through the registry. Each test gets its own
 * temporary configuration folder, and what Save or Load left behind is read back with raw registry
 * calls, past the store, so that stored bytes and loaded values are checked separately. Saved
 * values are loaded into a second store object, since the first would still hold them in memory.
 */
#include <gtest/gtest.h>

#include "registry.h"
#include "secrets.h"
#include "session_support.h"
#include "user_account.h"
#include "user_folders.h"

namespace {

class Account : public ::testing::Test {
 protected:
  void SetUp() override { wp::SetUserConfigFolder(dir.path()); }
  void TearDown() override { wp::SetUserConfigFolder(""); }

  // Creates the key when it is missing, so a test can plant values before a store has saved; the
  // caller closes the handle.
  HKEY OpenKey() {
    HKEY key = nullptr;
    RegCreateKey(HKEY_CURRENT_USER, CUserAccountStore::AccountKeyPath(), &key);
    return key;
  }
  // Gives an empty vector for a value that is missing, empty or longer than the 512-byte buffer.
  // The type tells a failed query (REG_NONE) from an empty value.
  std::vector<BYTE> Value(const char* name, DWORD* type = nullptr) {
    HKEY key = OpenKey();
    BYTE buf[512];
    DWORD t = 0, size = sizeof buf;
    LONG rc = RegQueryValueEx(key, name, nullptr, &t, buf, &size);
    RegCloseKey(key);
    if (type) *type = rc == ERROR_SUCCESS ? t : REG_NONE;
    return rc == ERROR_SUCCESS ? std::vector<BYTE>(buf, buf + size) : std::vector<BYTE>();
  }

  TempFolder dir;
};

TEST_F(Account, SetKeepsThePasswordUnlessANewOneIsGiven) {
  CUserAccount a;
  a.Set(1, "trader", "secret", 6, 1);
  // A null password of size 0 changes type and name but leaves the six bytes of the first call.
  a.Set(0, "12345", nullptr, 0, 0);
  EXPECT_EQ(a.GetLoginType(), 0);
  EXPECT_STREQ(a.GetUserName(), "12345");
  EXPECT_EQ(a.GetPasswordSize(), 6);
  a.Set(1, "trader", "abc", 3, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetPasswordData()), 3), "abc");

  char buffer[16] = {};
  int size = 2;
  EXPECT_EQ(a.GetPassword(buffer, &size), 0);  // too small: nothing copied, size kept
  EXPECT_EQ(size, 2);
  EXPECT_EQ(buffer[0], 0);
  size = 16;
  EXPECT_EQ(a.GetPassword(buffer, &size), 1);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(a.GetPassword(nullptr, &size), 0);
}

TEST_F(Account, APasswordIsStoredSealedAndLoadsBack) {
  CUserAccountStore store;
  store.GetAccount().Set(0, "10086", "pa55word", 8, 1);
  store.Save();
  DWORD type = 0;
  const auto stored = Value("Password", &type);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(std::search(stored.begin(), stored.end(), "pa55word", "pa55word" + 8), stored.end());
  EXPECT_EQ(Value("AutoLogin"), (std::vector<BYTE>{0, 0, 0, 0}));

  CUserAccountStore loaded;
  loaded.Load();
  const CUserAccount& a = loaded.GetAccount();
  EXPECT_STREQ(a.GetUserName(), "10086");
  EXPECT_EQ(a.GetLoginType(), 1);  // the dialog works the type out again
  EXPECT_EQ(a.GetSavePassword(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetPasswordData()), size_t(a.GetPasswordSize())),
            "pa55word");
}

TEST_F(Account, AClearPasswordOfAnOlderInstallationIsReadOnceAndSealed) {
  HKEY key = OpenKey();
  // Length 4 counts the terminator after three letters; the six password bytes below are stored
  // without one.
  RegSetValueEx(key, "UserId", 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 4);
  RegSetValueEx(key, "Password", 0, REG_BINARY, reinterpret_cast<const BYTE*>("plain1"), 6);
  RegCloseKey(key);

  CUserAccountStore store;
  store.Load();
  EXPECT_EQ(store.GetAccount().GetPasswordSize(), 6);
  const auto now = Value("Password");
  ASSERT_FALSE(now.empty());
  EXPECT_NE(now, (std::vector<BYTE>{'p', 'l', 'a', 'i', 'n', '1'}));
  auto clear = wp::UnprotectForUser(now.data(), now.size());
  ASSERT_TRUE(clear.has_value());
  EXPECT_EQ(std::string(clear->begin(), clear->end()), "plain1");
}

TEST_F(Account, MissingValuesAndTheSaveFlag) {
  CUserAccountStore none;
  none.Load();  // no key at all
  EXPECT_STREQ(none.GetAccount().GetUserName(), "");
  EXPECT_EQ(none.GetAccount().GetPasswordSize(), 0);

  CUserAccountStore store;
  store.GetAccount().Set(1, std::string(100, 'u').c_str(), "pw", 2, 1);
  store.Save();
  // The null password leaves the two old bytes in memory, so it is the flag alone that makes the
  // next Save delete the stored value.
  store.GetAccount().Set(1, std::string(100, 'u').c_str(), nullptr, 0, 0);
  store.Save();  // the flag is off: the password goes, the name stays
  EXPECT_TRUE(Value("Password").empty());
  const auto name = Value("UserId");
  // Of 100 letters 63 are kept; with the terminator that makes 64 stored bytes, exactly the size
  // of Load's buffer.
  EXPECT_EQ(std::string(name.begin(), name.end()), std::string(63, 'u') + '\0');

  CUserAccountStore loaded;
  loaded.Load();
  EXPECT_EQ(std::string(loaded.GetAccount().GetUserName()), std::string(63, 'u'));
  EXPECT_EQ(loaded.GetAccount().GetPasswordSize(), 0);
}

}  // namespace
