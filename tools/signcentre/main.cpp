// signcentre: the loopback sign centre for tests and demonstration.
//
//   signcentre [--address 127.0.0.2] [--port 4010] [--outcome NAME]
//              [--user ACCOUNT:PASSWORD]... [--any-password]
//              [--server HOST:PORT:NAME[:ID[:ABILITY]]]... [--person-id N]
//              [--notice N]... [--message TEXT]... [--refusal TEXT]
//              [--error-form length|code] [--refusal-code N]
//              [--write-chunk BYTES] [--user-text TEXT]
//              [--refuse-password-change CODE]
//
// Outcomes: signature (default), wrong-password, temporary-password,
// refusal, bad-digest-first, bad-digest-second, out-of-sequence, unkeyed-reply,
// bad-length, empty-parts, close, silent (the connection is kept and
// nothing is ever answered). Under temporary-password an account
// signs on only to change its password; once changed, it signs on as usual.
//
// A sign-on is enciphered with the user's password, so the centre must
// know it: --user names each account and its password. --any-password
// also takes accounts it was not told of, when they sign on with an empty
// password. --port 0 takes a free port; the "listening on" line names it.
//
// --error-form code answers refusals as the updater reads them: a refusal
// code (7 for a wrong password, 25 for a temporary one, --refusal-code for
// the refusal outcome) before the text. A server's id and ability are
// written into its record for the updater, and --user-text into the
// signature beside the person id. A renewal (the updater's 1700 with the
// old sign data) is answered like a sign-on. --refuse-password-change
// refuses every password change with that code and the refusal text.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "sign_centre_session.h"
#include "text_codec.h"

using namespace quill;

namespace {

// Texts go out in code page 936.
std::string ToGbk(const std::string& utf8) { return wp::ToCodePage(utf8, CP_GBK); }

bool ParseOutcome(const std::string& name, signcentre::Outcome& out) {
  static const std::map<std::string, signcentre::Outcome> kNames = {
      {"signature", signcentre::Outcome::kSignature},
      {"wrong-password", signcentre::Outcome::kWrongPassword},
      {"temporary-password", signcentre::Outcome::kTemporaryPassword},
      {"refusal", signcentre::Outcome::kRefusal},
      {"bad-digest-first", signcentre::Outcome::kBadDigestFirst},
      {"bad-digest-second", signcentre::Outcome::kBadDigestSecond},
      {"out-of-sequence", signcentre::Outcome::kOutOfSequence},
      {"unkeyed-reply", signcentre::Outcome::kUnkeyedReply},
      {"bad-length", signcentre::Outcome::kBadLength},
      {"empty-parts", signcentre::Outcome::kEmptyParts},
      {"close", signcentre::Outcome::kClose},
      {"silent", signcentre::Outcome::kSilent},
  };
  auto it = kNames.find(name);
  if (it == kNames.end()) return false;
  out = it->second;
  return true;
}

class Session : public tools::ILoopbackSession {
 public:
  explicit Session(const signcentre::Script& s) : session_(s) {}
  std::vector<uint8_t> OnBytes(const uint8_t* d, size_t n) override { return session_.OnBytes(d, n); }
  bool Finished() const override { return session_.Finished(); }

 private:
  signcentre::CSignCentreSession session_;
};

}  // namespace

int main(int argc, char** argv) {
  signcentre::Script script;
  if (!ParseOutcome(tools::Option(argc, argv, "--outcome", "signature"), script.outcome)) {
    std::fprintf(stderr, "unknown outcome\n");
    return 2;
  }
  script.toWire = ToGbk;
  script.refusalText = tools::Option(argc, argv, "--refusal", script.refusalText);
  std::string form = tools::Option(argc, argv, "--error-form", "length");
  if (form != "length" && form != "code") {
    std::fprintf(stderr, "unknown error form\n");
    return 2;
  }
  if (form == "code") script.errorForm = signcentre::ErrorForm::kRefusalCode;
  script.refusalCode =
      uint16_t(std::strtoul(tools::Option(argc, argv, "--refusal-code", "6").c_str(), nullptr, 10));
  for (const std::string& u : tools::Options(argc, argv, "--user")) {
    size_t colon = u.find(':');
    script.passwords[ToGbk(u.substr(0, colon))] = colon == std::string::npos ? "" : u.substr(colon + 1);
  }
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--any-password") script.checkPasswords = false;
  for (const std::string& n : tools::Options(argc, argv, "--notice"))
    script.notices.push_back(uint32_t(std::strtoul(n.c_str(), nullptr, 10)));
  script.messages = tools::Options(argc, argv, "--message");
  for (const std::string& s : tools::Options(argc, argv, "--server")) {
    std::vector<std::string> f;
    for (size_t at = 0;;) {
      size_t colon = s.find(':', at);
      f.push_back(s.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
    if (f.size() < 2) continue;
    sign::ServerRecord r;
    r.host = f[0];
    r.port = uint32_t(std::strtoul(f[1].c_str(), nullptr, 10));
    if (f.size() > 2) r.name = ToGbk(f[2]);
    if (f.size() > 3) r.id = uint16_t(std::strtoul(f[3].c_str(), nullptr, 10));
    if (f.size() > 4) r.ability = uint16_t(std::strtoul(f[4].c_str(), nullptr, 10));
    script.signature.servers.push_back(r);
  }
  script.signature.userText = ToGbk(tools::Option(argc, argv, "--user-text"));
  script.passwordChangeRefusal =
      uint16_t(std::strtoul(tools::Option(argc, argv, "--refuse-password-change", "0").c_str(), nullptr, 10));
  script.signature.personId = uint32_t(std::strtoul(tools::Option(argc, argv, "--person-id", "10001").c_str(), nullptr, 10));
  // The server clock in China Standard Time.
  time_t now = time(nullptr) + 8 * 3600;
  tm t{};
  gmtime_r(&now, &t);
  script.signature.hhmmss = uint32_t(t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec);
  script.signature.yyyymmdd = uint32_t((t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
  script.signature.trailerPayload = std::vector<uint8_t>(32, 0x51);

  // Sessions start from the script as it is then: a changed password holds
  // for every later sign-on.
  script.onPasswordChanged = [&script](const std::string& account, const std::string& password) {
    script.passwords[account] = password;
    script.replaced.insert(account);
  };

  std::string address = tools::Option(argc, argv, "--address", "127.0.0.1");
  auto port = uint16_t(std::strtoul(tools::Option(argc, argv, "--port", "4010").c_str(), nullptr, 10));
  size_t chunk = std::strtoul(tools::Option(argc, argv, "--write-chunk", "0").c_str(), nullptr, 10);
  return tools::RunLoopbackServer(address, port,
                                  [&] { return std::make_unique<Session>(script); }, chunk);
}
