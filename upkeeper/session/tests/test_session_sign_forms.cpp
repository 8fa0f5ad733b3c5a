// Sessions that only sign in: the sign data handed to the owner with the
// local end of the sign connection, against a sign centre on a loopback
// socket of the test process.
#include "session_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "byte_io.h"
#include "clock.h"
#include "sign_cache.h"
#include "sign_data.h"

namespace quill::vantor::testing {
namespace {

using SessionSignForms = SessionFixture;

// Follows a sign-only session to its end: the event has to name the session, carry no link, return
// the caller's cookie and hold readable sign data in its body.
TEST_F(SessionSignForms, RequestSignatureHandsOverTheSignDataAndTheLocalEnd) {
  Start();
  uint32_t id = 0;
  // The closing 7 is the caller's cookie, which the event must bring back unchanged. The id has to
  // be 0 on entry, because a call with a non-zero id is refused.
  ASSERT_EQ(session->RequestSignature(&id, 51000, 30, window.m_hWnd, nullptr, nullptr, 7), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SIGN_READY)) << ::testing::PrintToString(window.Types());
  SeenEvent e = window.Of(VANTOR_SIGN_READY)[0];
  EXPECT_EQ(e.event.sessionId, id);
  EXPECT_EQ(e.event.linkId, 0u);
  EXPECT_EQ(e.event.cookie, 7u);
  SignDataView v = ReadSignData(e.body.data(), e.body.size());
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.userNumber, 10001u);
  ASSERT_EQ(v.servers.size(), 1u);
  // Network byte order: the first byte in memory is the first of the
  // dotted form.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&e.event.localAddress)[0], 127);
  // The port sits in the low 16 bits, so the two checks together ask for a non-zero low half and
  // an empty high half. The byte order of the port is not checked here.
  EXPECT_NE(e.event.localPort & 0xFFFF, 0u);
  EXPECT_EQ(e.event.localPort >> 16, 0u);
  // The session ends with its sign data; no server was asked.
  EXPECT_FALSE(session->HasServiceSession(51000));
  // A condition that is never true makes this a plain pause of 200 ms. It gives a late connection
  // or a second event time to appear; without it the two checks below could pass too early.
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(servicePeer->accepted(), 0);
  EXPECT_EQ(window.events.size(), 1u);
}

// Splits the sign-in from the log-in: the body of one event becomes the input of the next call,
// and the sign centre's connection count must stay at 1 throughout.
TEST_F(SessionSignForms, SignedSessionLogsInWithoutASignIn) {
  Start();
  uint32_t id = 0;
  ASSERT_EQ(session->RequestSignature(&id, 51000, 30, window.m_hWnd, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SIGN_READY));
  // Kept as a copy of its own, because it is sent to the server, compared with the ready event's
  // body and used again by the bad-argument cases below.
  std::vector<uint8_t> signData = window.Of(VANTOR_SIGN_READY)[0].body;

  uint32_t signed_ = 0;
  // The server's address and port are given by the caller here, so the ready event has to show
  // that same port and the sign data exactly as passed in.
  ASSERT_EQ(session->OpenSignedSession(signData.data(), int(signData.size()), address.c_str(), servicePeer->port(),
                                       0, 51000, 0, &signed_, 30, window.m_hWnd, nullptr, nullptr, 0, 1, 1, 0,
                                       nullptr),
            0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  SeenEvent up = window.Of(VANTOR_SESSION_READY)[0];
  EXPECT_EQ(up.event.sessionId, signed_);
  EXPECT_EQ(up.event.serverPort, servicePeer->port());
  EXPECT_EQ(up.body, signData);
  EXPECT_EQ(signPeer->accepted(), 1) << "only the signature asked the sign centre";
  uint32_t r = 0;
  uint8_t data[3] = {1, 2, 3};
  // The reply must hold the same three bytes that were sent, which shows that the link made from
  // ready sign data carries requests and not just the log-in.
  ASSERT_EQ(session->SendRequest(signed_, 51000, &r, data, 3, 30, 0, window.m_hWnd, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_REQUEST_REPLY));
  EXPECT_EQ(window.Of(VANTOR_REQUEST_REPLY)[0].body, std::vector<uint8_t>(data, data + 3));

  // Sign data that cannot travel in one log-in fragment, and other bad
  // arguments, are refused at once.
  std::vector<uint8_t> tooLong(65535 - 84 + 1, 0);
  HWND w = window.m_hWnd;
  // Each case spoils one argument and keeps the rest acceptable, so a refusal can be put down to
  // the argument that the case is named after.
  struct Case {
    const char* name;
    std::function<int(uint32_t*)> call;
  } cases[] = {
      {"too long", [&](uint32_t* id) { return session->OpenSignedSession(tooLong.data(), int(tooLong.size()), "h", 1, 0, 51000, 0, id, 0, w, nullptr, nullptr, 0, 0, 0, 0, nullptr); }},
      {"no data", [&](uint32_t* id) { return session->OpenSignedSession(nullptr, 10, "h", 1, 0, 51000, 0, id, 0, w, nullptr, nullptr, 0, 0, 0, 0, nullptr); }},
      {"negative length", [&](uint32_t* id) { return session->OpenSignedSession(signData.data(), -1, "h", 1, 0, 51000, 0, id, 0, w, nullptr, nullptr, 0, 0, 0, 0, nullptr); }},
      {"service 0", [&](uint32_t* id) { return session->OpenSignedSession(signData.data(), 10, "h", 1, 0, 0, 0, id, 0, w, nullptr, nullptr, 0, 0, 0, 0, nullptr); }},
      {"no owner", [&](uint32_t* id) { return session->OpenSignedSession(signData.data(), 10, "h", 1, 0, 51000, 0, id, 0, 0, nullptr, nullptr, 0, 0, 0, 0, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 0 for each case, so that the check after the call shows that a refused call hands
    // out no id.
    uint32_t none = 0;
    EXPECT_EQ(c.call(&none), -102);
    EXPECT_EQ(none, 0u);
  }
  // 65535 - 84 = 65451 bytes is the longest sign data taken; the 65452 bytes above are one too
  // many. The block is all zeros and the call still returns 0, so its result says nothing about
  // whether the content is usable.
  std::vector<uint8_t> longest(65535 - 84, 0);
  uint32_t fits = 0;
  EXPECT_EQ(session->OpenSignedSession(longest.data(), int(longest.size()), "127.0.0.1", 1, 0, 51009, 0, &fits, 0, w,
                                       nullptr, nullptr, 0, 0, 0, 0, nullptr),
            0);
  // The call's result was all that mattered, so the session is closed without waiting for an
  // outcome. Its service, 51009, is used by no other session of this test.
  session->CloseSession(fits);
}

// Compares two ends of one sign-in: the key that the sign centre's script reports as issued and
// the key that the client is given. They must be equal, and there must be exactly one of each.
TEST_F(SessionSignForms, KeyedSignInHandsTheNewKeyToTheClient) {
  client.extraFlags = 0x10003;  // mode value 3
  client.extraKey.fill(0x77);
  std::mutex issuedMu;
  std::vector<Bytes> issued;
  // The list is locked here and again while the test reads it, so a key reported late cannot
  // change it during the checks.
  sign.onKeyIssued = [&](const Bytes& key) {
    std::lock_guard lock(issuedMu);
    issued.push_back(key);
  };
  Start();
  Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  std::lock_guard lock(issuedMu);
  ASSERT_EQ(issued.size(), 1u);
  std::lock_guard keys(client.keysMu);
  ASSERT_EQ(client.releasedKeys.size(), 1u);
  EXPECT_EQ(client.releasedKeys[0], issued[0]);
  // The client started with a key filled with 0x77. Getting that one back would mean that the old
  // key was handed over in place of the new one.
  EXPECT_NE(client.releasedKeys[0], Bytes(32, 0x77));
}

// Takes the three alternative calls in turn and counts the keys issued: 1 after the first, 3 after
// the waiting and the sign-only forms, and still 3 after a sign-in that cannot work.
TEST_F(SessionSignForms, AlternativeSignInOpensWithFourPasswordBytes) {
  client.extraKey.fill(0x42);
  std::atomic<int> issued{0};
  sign.onKeyIssued = [&](const Bytes&) { ++issued; };
  Start();
  uint32_t id = 0;
  ASSERT_EQ(session->OpenSessionAltSign(51000, 0, &id, 30, window.m_hWnd, nullptr, nullptr, 0, 1, 1, 0, nullptr), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  EXPECT_EQ(issued.load(), 1);
  {
    // The inner block gives keysMu back before the next sign-ins, which may need it to hand over
    // keys of their own.
    std::lock_guard keys(client.keysMu);
    EXPECT_EQ(client.releasedKeys.size(), 1u);
  }
  // The waiting form and the sign-only form sign the same way.
  uint32_t waited = 0;
  // Filled beforehand so that the buffer is a valid string to print if the waiting call fails.
  char text[256] = "x";
  EXPECT_EQ(session->OpenSessionAltSignAndWait(51001, &waited, 30, window.m_hWnd, text, "请稍候"), 0) << text;
  uint32_t only = 0;
  ASSERT_EQ(session->RequestSignatureAltSign(&only, 51000, 30, window.m_hWnd, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SIGN_READY));
  EXPECT_EQ(issued.load(), 3);

  // A password whose first four bytes are all zero cannot open it.
  client.password = "";
  uint32_t refused = 0;
  // Service 51002 has not been opened before in this test, so the session needs a sign-in of its
  // own and meets the empty password there.
  ASSERT_EQ(session->OpenSessionAltSign(51002, 0, &refused, 30, window.m_hWnd, nullptr, nullptr, 0, 1, 1, 0, nullptr),
            0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_FAILED));
  // The text is the bare prefix with nothing after the colon. Other sign failures put a reason
  // there, as the refused password change does.
  EXPECT_EQ(window.Of(VANTOR_SESSION_FAILED)[0].text(), "签名过程错误：");
  EXPECT_EQ(issued.load(), 3);
}

// Covers the refused half: the sign centre expects another password than the client sends. The end
// must come as the sign event, with code and text, and not as the failure event of an ordinary
// session.
TEST_F(SessionSignForms, RequestSignatureRefusedOrTimedOutEndsWithASignEvent) {
  sign.passwords["10001"] = "another";
  Start();
  uint32_t id = 0;
  ASSERT_EQ(session->RequestSignature(&id, 51000, 30, window.m_hWnd, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SIGN_FAILED));
  SeenEvent e = window.Of(VANTOR_SIGN_FAILED)[0];
  EXPECT_EQ(e.event.sessionId, id);
  // Code 7 is the sign centre's refusal for a wrong password, and the text below is the one the
  // table gives for that code.
  EXPECT_EQ(e.event.signCode, 7);
  EXPECT_EQ(e.text(), "对不起，您的密码有误，请重新输入密码。");
  EXPECT_FALSE(session->HasServiceSession(51000));
  EXPECT_FALSE(window.Has(VANTOR_SESSION_FAILED));
}

TEST_F(SessionSignForms, RequestSignatureTimesOutAs203) {
  // The sign centre takes part but gives no answer, so the short time-out of 1 is what ends the
  // session.
  silentSign = true;
  Start();
  uint32_t id = 0;
  ASSERT_EQ(session->RequestSignature(&id, 51000, 1, window.m_hWnd, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(WaitForEvent(VANTOR_SIGN_TIMEOUT));
  SeenEvent e = window.Of(VANTOR_SIGN_TIMEOUT)[0];
  EXPECT_EQ(e.event.sessionId, id);
  EXPECT_EQ(e.event.serviceId, 51000u);
  // The time-out has a sign event of its own; an owner waiting for the ordinary session's time-out
  // would not be told.
  EXPECT_FALSE(window.Has(VANTOR_SESSION_TIMEOUT));
}

TEST_F(SessionSignForms, RequestSignatureChecksItsArguments) {
  silentSign = true;
  Start();
  HWND w = window.m_hWnd;
  // A non-zero id counts as one already in use. The call must refuse it and leave the 3 as it is,
  // which is checked after the loop.
  uint32_t held = 3;
  struct Case {
    const char* name;
    // The cases that are not about the id bring their own zero id, so that they are not refused
    // for a held one.
    std::function<int()> call;
  } cases[] = {
      {"an id already held", [&] { return session->RequestSignature(&held, 51000, 0, w, nullptr, nullptr, 0); }},
      {"no id", [&] { return session->RequestSignature(nullptr, 51000, 0, w, nullptr, nullptr, 0); }},
      {"service 0", [&] { uint32_t id = 0; return session->RequestSignature(&id, 0, 0, w, nullptr, nullptr, 0); }},
      {"a negative time-out", [&] { uint32_t id = 0; return session->RequestSignature(&id, 51000, -1, w, nullptr, nullptr, 0); }},
      {"no owner", [&] { uint32_t id = 0; return session->RequestSignature(&id, 51000, 0, 0, nullptr, nullptr, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), -102);
  }
  EXPECT_EQ(held, 3u);
  // With sessions switched off, a request whose arguments are good gets -301 and not the -102 of a
  // bad argument, and its id stays 0.
  session->EnableSessions(0);
  uint32_t id = 0;
  EXPECT_EQ(session->RequestSignature(&id, 51000, 0, w, nullptr, nullptr, 0), -301);
  EXPECT_EQ(id, 0u);
  // Turns sessions on again, so that the switch is not left off when the test ends.
  session->EnableSessions(1);
}

}  // namespace
}  // namespace quill::vantor::testing

namespace quill::vantor::testing {
namespace {

// Gives each test a cache folder of its own. Tests either let a real sign-in fill it or plant a
// "cg.dat" through SignInWithCached before the library starts.
class SessionSignCache : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Process id and test name together keep parallel runs apart. The folder is emptied first,
    // since an earlier process may have had the same id and left files that would be taken for a
    // cache.
    folder = std::filesystem::temp_directory_path() /
             ("session-cache-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Has to be set before Start, so that the library is started on this folder.
    cacheFolder = folder.string();
  }
  // The fixture's teardown runs first, so the files are not removed under anything it still has
  // running.
  void TearDown() override {
    SessionFixture::TearDown();
    std::filesystem::remove_all(folder);
  }
  bool Exists(const char* name) { return std::filesystem::exists(folder / name); }
  // "cg.dat" holding this sign data of the user, saved now; then a session
  // that must come up.
  void SignInWithCached(const Bytes& data) {
    // One entry: service 51000, the present time in Unix seconds and the sign data. The time is
    // current so that age gives no reason to pass the entry over.
    Bytes file = BuildSignCache(0, client.user, {{51000, uint32_t(wp::CurrentClock().UnixSeconds()), data}});
    // The key is the client's present password, so a test that wants another password has to set
    // it before calling this.
    EncipherSignCache(file, Bytes(client.password.begin(), client.password.end()));
    {
      // The inner block closes the stream, and so writes the file out, before Start lets the
      // library read it.
      std::ofstream out(folder / "cg.dat", std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    Start();
    Open();
    ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  }
  std::filesystem::path folder;
};

// The first run signs in and writes the cache; the second, on the same folder, must come up from
// it. The shutdown between them forces the second run to rely on what is on disk.
TEST_F(SessionSignCache, AfterARestartASessionSignsInFromTheCache) {
  Start();
  uint32_t id = Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  session->CloseSession(id);
  EXPECT_TRUE(Exists("cg.dat"));
  EXPECT_EQ(signPeer->accepted(), 1);
  library->Shutdown();

  session = library->Initialize(&client, &proxy, cacheFolder.c_str(), 0, nullptr, window.m_hWnd);
  ASSERT_NE(session, nullptr);
  Open();
  // The window keeps the first run's events, so the wait is for a second ready event and the new
  // one is at index 1.
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY, 2));
  SeenEvent up = window.Of(VANTOR_SESSION_READY)[1];
  EXPECT_EQ(up.event.serverPort, servicePeer->port());
  EXPECT_EQ(signPeer->accepted(), 1) << "the sign centre was not asked again";
  EXPECT_EQ(servicePeer->accepted(), 2);

  // Both files are put there by hand; otherwise their absence after the deletion would prove
  // nothing.
  std::ofstream(folder / "ss.dat") << "x";
  std::ofstream(folder / "cs.dat") << "x";
  library->DeleteSignCache();
  EXPECT_FALSE(Exists("cg.dat"));
  EXPECT_FALSE(Exists("cs.dat"));
  EXPECT_FALSE(Exists("ss.dat"));
}

// Cached sign data whose server no longer answers: the session signs in
// afresh at the sign centre instead of failing.
TEST_F(SessionSignCache, CachedSignDataWhoseServerIsGoneSignsInAfresh) {
  // Built with the sign centre's own block writer, so the data is well formed and its server is
  // the one thing wrong with it.
  sign::SignatureInfo gone;
  gone.personId = 10001;
  gone.servers.push_back({1, address, "旧", 8, 1});
  gone.trailerPayload.assign(8, 1);
  Bytes first, trailer;
  sign::BuildSignatureBlock(gone, first, trailer);
  // The writer gives the block in two parts; the cache entry holds them as one run of bytes.
  first.insert(first.end(), trailer.begin(), trailer.end());
  // Makes sure that the fresh sign-in is brought about by the dead server and not by data that
  // cannot be read.
  ASSERT_TRUE(ReadSignData(first.data(), first.size()).valid);
  SignInWithCached(first);
  EXPECT_EQ(window.Of(VANTOR_SESSION_READY)[0].event.serverPort, servicePeer->port());
  EXPECT_EQ(signPeer->accepted(), 1);
  EXPECT_FALSE(window.Has(VANTOR_SESSION_FAILED));
}

TEST_F(SessionSignCache, CachedSignDataWithoutServersSignsInAfresh) {
  // Sign data of this user that names no server, saved just now.
  Bytes empty(105, 0);
  // Two length fields, each counting its own four bytes: 101 for the first part and 4 for an empty
  // trailer, 105 in all. The server count at offset 99 stays 0.
  StoreU32LE(empty.data(), 101);
  StoreU32LE(empty.data() + 101, 4);
  // An empty server list still reads as valid, so the session has to notice by itself that it has
  // nowhere to go.
  ASSERT_TRUE(ReadSignData(empty.data(), empty.size()).valid);
  SignInWithCached(empty);
  // One connection to the sign centre shows that the cached entry was given up and a new sign-in
  // made.
  EXPECT_EQ(signPeer->accepted(), 1);
  EXPECT_FALSE(window.Has(VANTOR_SESSION_FAILED));
}

}  // namespace
}  // namespace quill::vantor::testing

namespace quill::vantor::testing {
namespace {

using SessionPasswordChange = SessionSignCache;

TEST_F(SessionPasswordChange, SuccessDeletesTheCacheAndTheNewPasswordSignsOn) {
  // The script stores the new password itself, so later sign-ins are checked against it.
  sign.onPasswordChanged = [this](const std::string& account, const std::string& password) {
    sign.passwords[account] = password;
  };
  Start();
  Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  ASSERT_TRUE(Exists("cg.dat"));
  std::ofstream(folder / "cs.dat") << "list";
  // The 0 says that the change was started. How it ended comes later as a text in the window, and
  // an empty text means success.
  ASSERT_EQ(library->ChangePassword(address.c_str(), 4010, "10001", 0, "secret", "newer", window.m_hWnd), 0);
  ASSERT_TRUE(WaitFor([&] { return window.passwordTexts.size() == 1; }));
  EXPECT_EQ(window.passwordTexts[0], "");
  EXPECT_FALSE(Exists("cg.dat"));
  EXPECT_FALSE(Exists("cs.dat"));
  EXPECT_EQ(sign.passwords["10001"], "newer");

  // A service no link serves yet signs in again, with the new password.
  client.password = "newer";
  uint32_t id = Open(30, 51001);
  // Waits for either end, so that a refused sign-in stops the wait at once and its text can be
  // shown.
  ASSERT_TRUE(WaitFor([&] { return session->IsSessionReady(id) || window.Has(VANTOR_SESSION_FAILED); }));
  EXPECT_TRUE(session->IsSessionReady(id)) << window.Of(VANTOR_SESSION_FAILED)[0].text();
  // Three connections: the first sign-in, the password change and the sign-in for service 51001.
  EXPECT_EQ(signPeer->accepted(), 3);
}

// Separates two kinds of failure: bad arguments give 1 to the caller at once, while a refusal or a
// dead sign centre is accepted with 0 and ends as a text in the window.
TEST_F(SessionPasswordChange, RefusalAndBadArgumentsReachTheWindowOrTheCaller) {
  sign.outcome = signcentre::Outcome::kRefusal;
  sign.refusalCode = 6;
  Start();
  ASSERT_EQ(library->ChangePassword(address.c_str(), 4010, "10001", 0, "secret", "newer", window.m_hWnd), 0);
  ASSERT_TRUE(WaitFor([&] { return window.passwordTexts.size() == 1; }));
  EXPECT_EQ(window.passwordTexts[0], "签名过程错误：对不起，无此用户，请检查卡号是否正确。");
  EXPECT_EQ(library->ChangePassword(address.c_str(), 4010, "", 0, "secret", "newer", window.m_hWnd), 1);
  EXPECT_EQ(library->ChangePassword(nullptr, 4010, "10001", 0, "secret", "newer", window.m_hWnd), 1);
  // A sign centre that is not there: the end is a text of the change.
  ASSERT_EQ(library->ChangePassword(address.c_str(), 1, "10001", 0, "secret", "newer", window.m_hWnd), 0);
  // The count goes from 1 straight to 2, so the two calls refused above have put no text of their
  // own in the window.
  ASSERT_TRUE(WaitFor([&] { return window.passwordTexts.size() == 2; }));
  // Searching backwards from position 0 can match just at the start, so this tests the prefix. The
  // reason after it is checked for being there, not for its wording.
  EXPECT_EQ(window.passwordTexts[1].rfind("修改密码过程中:", 0), 0u) << window.passwordTexts[1];
  EXPECT_GT(window.passwordTexts[1].size(), std::string("修改密码过程中:").size());
}

TEST_F(SessionPasswordChange, RefusedChangeKeepsTheCacheAndTheOldPassword) {
  // Refuses password changes alone; the sign-in below still works and writes the cache that must
  // survive.
  sign.passwordChangeRefusal = 6;
  Start();
  Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY));
  ASSERT_TRUE(Exists("cg.dat"));
  // No owner window is needed for a change.
  library->Shutdown();
  // Started without an owner window. The window for the result is passed with the change itself.
  session = library->Initialize(&client, &proxy, cacheFolder.c_str(), 0, nullptr, 0);
  ASSERT_EQ(library->ChangePassword(address.c_str(), 4010, "10001", 0, "secret", "newer", window.m_hWnd), 0);
  ASSERT_TRUE(WaitFor([&] { return window.passwordTexts.size() == 1; }));
  EXPECT_EQ(window.passwordTexts[0], "签名过程错误：对不起，无此用户，请检查卡号是否正确。");
  EXPECT_TRUE(Exists("cg.dat"));
  EXPECT_EQ(sign.passwords["10001"], "secret");
  // Two connections: the sign-in of the first run and the refused change.
  EXPECT_EQ(signPeer->accepted(), 2);
}

// A session signed in from the cache goes where the cached server list
// says; the sign data's own server, asked on an extra link, only brings
// that list up to date.
TEST_F(SessionSignCache, ServerListOnAnExtraLinkOnlyUpdatesTheCache) {
  // Taken before the redirection is set below, so the second server serves the session itself and
  // does not send it on.
  secondScript = server;
  // Port 0 lets the system choose a free port, which is read back through port() for the list
  // entry.
  secondPeer = std::make_unique<InProcessPeer<serviceserver::CServiceServerSession>>(
      address, 0, [this] { return std::make_unique<serviceserver::CServiceServerSession>(secondScript); });
  ASSERT_TRUE(secondPeer->ok());
  ServerEntry b;
  b.address = address;
  b.port = secondPeer->port();
  b.name = "second";
  server.redirect = {b};
  Start();
  Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  EXPECT_EQ(window.Of(VANTOR_SESSION_READY)[0].event.serverPort, secondPeer->port());
  // Reads the file anew on each call, because the library replaces it while the test is watching.
  auto cachedLists = [&] {
    std::ifstream in(folder / "cs.dat", std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseServerCache(file.data(), file.size());
  };
  ASSERT_EQ(cachedLists().size(), 1u) << "the redirection's list is cached";
  EXPECT_EQ(cachedLists()[0].records.size(), 1u);
  library->Shutdown();

  ServerEntry c = b;
  c.port = 1;
  c.name = "third";
  // Changed between the runs, so a second record in the cache can only have come from the first
  // server's new list. The entry b stays in it, as the session is expected on that server.
  server.redirect = {b, c};
  session = library->Initialize(&client, &proxy, cacheFolder.c_str(), 0, nullptr, window.m_hWnd);
  ASSERT_NE(session, nullptr);
  Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY, 2)) << ::testing::PrintToString(window.Types());
  EXPECT_EQ(window.Of(VANTOR_SESSION_READY)[1].event.serverPort, secondPeer->port());
  // Polled, because the ready event does not wait for the extra link: the session can be up before
  // the new list is saved.
  ASSERT_TRUE(WaitFor([&] {
    auto lists = cachedLists();
    return lists.size() == 1 && lists[0].records.size() == 2;
  })) << "the extra link's list replaces the cached one";
  EXPECT_EQ(signPeer->accepted(), 1);
  EXPECT_EQ(servicePeer->accepted(), 2) << "the first run's link and the extra link";
  // The cached list settles the server, so the client is not asked to choose one.
  EXPECT_EQ(client.selectCalls.load(), 0);
  // One ready event for each run; the extra link must not announce itself to the owner.
  EXPECT_EQ(window.Of(VANTOR_SESSION_READY).size(), 2u);
  EXPECT_FALSE(window.Has(VANTOR_SESSION_FAILED));
}

}  // namespace
}  // namespace quill::vantor::testing

namespace quill::vantor::testing {
namespace {

using SessionSignList = SessionSignCache;

// With a list loaded, sign data is made from the list, so both the session that succeeds and the
// one that fails must leave the sign centre without a connection.
TEST_F(SessionSignList, ALoadedListAnswersForTheSignCentre) {
  Start();
  // Server 5 is the live one and server 6, at port 1, has no name. A missing name must not drop
  // the entry, as the count of 2 below shows.
  std::string list = "<fakesigncenter><service id=\"51000\">"
                     "<server id=\"5\" port=\"" + std::to_string(servicePeer->port()) + "\" ip=\"" + address +
                     "\" name=\"一\"/><server id=\"6\" port=\"1\" ip=\"" + address + "\"/>"
                     "</service></fakesigncenter>";
  std::ofstream(folder / "list.xml") << list;
  EXPECT_EQ(library->IsSignCenterListLoaded(), 0);
  library->LoadSignCenterList((folder / "list.xml").c_str());
  EXPECT_NE(library->IsSignCenterListLoaded(), 0);

  uint32_t id = Open();
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_READY)) << ::testing::PrintToString(window.Types());
  SeenEvent up = window.Of(VANTOR_SESSION_READY)[0];
  EXPECT_EQ(up.event.sessionId, id);
  // The key is the id attribute of the chosen server in the list.
  EXPECT_EQ(up.event.serverKey, 5);
  // The count read next takes the bytes at offsets 99 and 100, so the body must have at least 101.
  ASSERT_GE(up.body.size(), 101u);
  EXPECT_EQ(LoadU16LE(up.body.data() + 99), 2);

  // A service the list does not name fails without a socket.
  Open(30, 52000);
  ASSERT_TRUE(WaitForEvent(VANTOR_SESSION_FAILED));
  EXPECT_EQ(window.Of(VANTOR_SESSION_FAILED)[0].text(), "服务[52000]不被支持，没有可用的服务器");
  EXPECT_EQ(signPeer->accepted(), 0);
}

}  // namespace
}  // namespace quill::vantor::testing
