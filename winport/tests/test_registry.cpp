/*
 * Checks the registry calls and the sealing of secrets, whose data live in the folder given to
 * SetUserConfigFolder. The fixture installs an empty temporary folder before each test, so no keys
 * or values carry over. The registry tests create keys and then reach them by other handles,
 * spellings and indexes. The sealing tests also change folders in mid-test, and with them the key,
 * and let several processes race to make the first key.
 */
#include "registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "secrets.h"
#include "temp_folder.h"
#include "user_folders.h"

namespace {

// The configured folder is state of the whole process. TearDown clears it while dir still exists,
// because members are destroyed only afterwards; tests that switch to a folder of their own
// therefore need not switch back.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { wp::SetUserConfigFolder(dir.path()); }
  void TearDown() override { wp::SetUserConfigFolder(""); }
  TempFolder dir;
};

TEST_F(Registry, TheThreeValueTypesRoundTrip) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // One call makes the whole path, missing parents included, and the disposition tells a new key
  // from one that was there.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Quill\\Calvore\\ProxyInfo", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, &disposition),
            LONG(ERROR_SUCCESS));
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  const char host[] = "代理.example";
  DWORD type = 4;
  const BYTE blob[] = {0, 1, 2, 0xFF};
  // sizeof host counts the closing NUL, which is stored with the text; the size read back below
  // must therefore be the same.
  ASSERT_EQ(RegSetValueEx(key, "ProxyHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(host), sizeof host), 0);
  ASSERT_EQ(RegSetValueEx(key, "ProxyType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), 4), 0);
  ASSERT_EQ(RegSetValueEx(key, "ProxyPass", 0, REG_BINARY, blob, sizeof blob), 0);
  RegCloseKey(key);

  // Another handle, another case, and the file read afresh.
  HKEY again = nullptr;
  // Slashes serve as separators too and case is ignored, so this finds the key made above.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software/quill/CALVORE/proxyinfo", 0, KEY_READ, &again), 0);
  char text[64];
  DWORD size = sizeof text, got = 0;
  ASSERT_EQ(RegQueryValueEx(again, "proxyhost", nullptr, &got, reinterpret_cast<BYTE*>(text), &size), 0);
  EXPECT_EQ(got, DWORD(REG_SZ));
  EXPECT_EQ(size, DWORD(sizeof host));
  EXPECT_STREQ(text, host);
  DWORD number = 0;
  // size goes in as the room in the buffer and comes out as the length of the value, so it is set
  // anew before each query.
  size = 4;
  ASSERT_EQ(RegQueryValueEx(again, "ProxyType", nullptr, &got, reinterpret_cast<BYTE*>(&number), &size), 0);
  EXPECT_EQ(got, DWORD(REG_DWORD));
  EXPECT_EQ(number, 4u);
  BYTE bytes[8];
  size = sizeof bytes;
  ASSERT_EQ(RegQueryValueEx(again, "ProxyPass", nullptr, &got, bytes, &size), 0);
  EXPECT_EQ(got, DWORD(REG_BINARY));
  ASSERT_EQ(size, 4u);
  // The blob starts with a zero byte, so it has to be compared by length and not as a string.
  EXPECT_EQ(std::memcmp(bytes, blob, 4), 0);
  RegCloseKey(again);
}

TEST_F(Registry, MissingKeysShortBuffersAndTheLongestValue) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\MRDL Software\\MRDL\\UserInfo", 0, KEY_READ, &key),
            LONG(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\MRDL Software\\MRDL\\UserInfo", &key), 0);
  const char user[] = "10001";
  std::vector<BYTE> password(20, 7);
  RegSetValueEx(key, "UserId", 0, REG_SZ, reinterpret_cast<const BYTE*>(user), sizeof user);
  RegSetValueEx(key, "Password", 0, REG_BINARY, password.data(), DWORD(password.size()));
  // subKeys starts at 9, so the 0 expected below has to come from the call.
  DWORD values = 0, longestName = 0, longestData = 0, subKeys = 9;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, &longestName,
                            &longestData, nullptr, nullptr),
            0);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(subKeys, 0u);
  // Name lengths leave out the NUL: Password has 8 letters, UserId 6. The longest data are the 20
  // password bytes, against 6 for "10001" with its NUL.
  EXPECT_EQ(longestName, 8u);
  EXPECT_EQ(longestData, 20u);
  BYTE small[4];
  DWORD size = sizeof small;
  // A buffer that is too small fails but still reports the size needed. A null buffer merely asks
  // for that size and succeeds.
  EXPECT_EQ(RegQueryValueEx(key, "Password", nullptr, nullptr, small, &size), LONG(ERROR_MORE_DATA));
  EXPECT_EQ(size, 20u);
  size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "Password", nullptr, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(RegQueryValueEx(key, "AutoLogin", nullptr, nullptr, nullptr, &size), LONG(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegDeleteValue(key, "password"), 0);
  EXPECT_EQ(RegDeleteValue(key, "password"), LONG(ERROR_FILE_NOT_FOUND));
  DWORD one = 1;
  // A REG_DWORD needs 4 bytes; a length of 2 is refused.
  EXPECT_EQ(RegSetValueEx(key, "AutoLogin", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 2),
            LONG(ERROR_INVALID_PARAMETER));
  RegCloseKey(key);
  // A closed handle has to be recognised as such when it is closed again.
  EXPECT_EQ(RegCloseKey(key), LONG(ERROR_INVALID_HANDLE));
}

TEST_F(Registry, EnumeratesSubkeysAndValuesAndDeletesLeafKeysOnly) {
  HKEY a = nullptr, b = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Tools\\First", &a), 0);
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Tools\\Second", &b), 0);
  DWORD w = 5;
  RegSetValueEx(a, "Weight", 0, REG_DWORD, reinterpret_cast<BYTE*>(&w), 4);
  HKEY tools = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Tools", &tools), 0);
  std::vector<std::string> names;
  // The index runs until ERROR_NO_MORE_ITEMS. n goes in as the room in name and comes out as the
  // length without the NUL, which is why it is declared afresh in each round.
  for (DWORD i = 0;; ++i) {
    char name[32];
    DWORD n = sizeof name;
    LONG r = RegEnumKeyEx(tools, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == LONG(ERROR_NO_MORE_ITEMS)) break;
    ASSERT_EQ(r, 0);
    names.emplace_back(name, n);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
  char name[32];
  DWORD n = sizeof name, type = 0;
  EXPECT_EQ(RegEnumValue(a, 0, name, &n, nullptr, &type, nullptr, nullptr), 0);
  EXPECT_STREQ(name, "Weight");
  EXPECT_EQ(RegEnumValue(a, 1, name, &n, nullptr, &type, nullptr, nullptr), LONG(ERROR_NO_MORE_ITEMS));
  // A key that has subkeys is refused, so a tree has to be taken down from its leaves.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tools"), LONG(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKey(tools, "First"), 0);
  // The handle a outlives its key: once the key is deleted through tools, a query reports that and
  // not a missing value.
  EXPECT_EQ(RegQueryValueEx(a, "Weight", nullptr, nullptr, nullptr, &n), LONG(ERROR_KEY_DELETED));
  RegCloseKey(a);
  RegCloseKey(b);
  RegCloseKey(tools);
}

TEST_F(Registry, SealedBytesUnsealOnlyUnderTheSameUsersKey) {
  const char secret[] = "s3cret";
  // The length of 6 leaves out the NUL, so only the letters are sealed.
  auto sealed = wp::ProtectForUser(secret, 6);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(std::string(sealed->begin(), sealed->end()).find("s3cret"), std::string::npos);
  auto opened = wp::UnprotectForUser(sealed->data(), sealed->size());
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::string(opened->begin(), opened->end()), "s3cret");
  // Two seals of the same bytes differ (fresh nonce).
  auto second = wp::ProtectForUser(secret, 6);
  EXPECT_NE(*second, *sealed);

  struct stat st;
  // Sealing made the key file in the configured folder; only the owner may read or write it.
  ASSERT_EQ(stat((dir / "secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An altered blob, a plain old value and another key's blob are refused.
  auto altered = *sealed;
  // One flipped bit in the last byte must be enough for the whole blob to be refused.
  altered.back() ^= 1;
  EXPECT_FALSE(wp::UnprotectForUser(altered.data(), altered.size()));
  EXPECT_FALSE(wp::UnprotectForUser(secret, 6));
  TempFolder other;
  // With the folder switched, the key that sealed the blob is out of reach.
  wp::SetUserConfigFolder(other.path());
  EXPECT_FALSE(wp::UnprotectForUser(sealed->data(), sealed->size()));
  // Sealing nothing still yields a blob. It opens to a value that is present but empty, which
  // differs from the missing value of a refusal.
  auto empty = wp::ProtectForUser(nullptr, 0);
  ASSERT_TRUE(empty);
  auto emptyOpened = wp::UnprotectForUser(empty->data(), empty->size());
  ASSERT_TRUE(emptyOpened);
  EXPECT_TRUE(emptyOpened->empty());
}

TEST_F(Registry, ProcessesSealingAtFirstUseAgreeOnOneKey) {
  // Several processes seal their first secret at the same moment, with no
  // key made yet: each blob must unseal under the one key that remains.
  // The race is short, so it is run a few times, each in a fresh folder.
  constexpr int kRounds = 5;
  constexpr int kProcesses = 8;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TempFolder fresh;
    wp::SetUserConfigFolder(fresh.path());
    // go holds the children back and blobs carries their results. Nothing is written to go: its
    // readers wake when the last write end closes, which releases the waiting children together.
    int go[2], blobs[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(blobs), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // fork gave the child a copy of this write end. A single copy left open would keep the
        // children waiting on go for good.
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) < 0) _exit(2);  // end-of-file is the signal
        auto sealed = wp::ProtectForUser("first", 5);
        // A length of 0 stands for a failed seal, so the parent still gets a record from that
        // child.
        uint32_t n = sealed ? uint32_t(sealed->size()) : 0;
        // One write per child, well below the pipe's atomic size.
        std::vector<uint8_t> record(4 + n);
        std::memcpy(record.data(), &n, 4);
        if (n) std::memcpy(record.data() + 4, sealed->data(), n);
        // _exit skips the exit handlers and destructors that belong to the parent's copy of the
        // test.
        _exit(write(blobs[1], record.data(), record.size()) == ssize_t(record.size()) ? 0 : 3);
      }
      children.push_back(pid);
    }
    close(go[0]);
    // Without this the reading loop below would not see end-of-file after the last record.
    close(blobs[1]);
    close(go[1]);  // every child reads end-of-file at once and goes
    // The children are waited for before anything is read, which works as long as the records
    // together fit into the pipe's buffer.
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int opened = 0;
    uint32_t n = 0;
    // A record is a 4-byte length and that many bytes; at end-of-file read returns 0 and the loop
    // ends. A blob sealed under a key that did not last would fail to open here in the parent.
    while (read(blobs[0], &n, 4) == 4) {
      EXPECT_GT(n, 0u) << "a process could not seal";
      std::vector<uint8_t> blob(n);
      if (n && read(blobs[0], blob.data(), n) != ssize_t(n)) break;
      auto plain = n ? wp::UnprotectForUser(blob.data(), blob.size()) : std::nullopt;
      EXPECT_TRUE(plain);
      if (plain) EXPECT_EQ(std::string(plain->begin(), plain->end()), "first");
      opened += plain ? 1 : 0;
    }
    close(blobs[0]);
    EXPECT_EQ(opened, kProcesses);
  }
}

}  // namespace
