/*
 * Answers one self-update request per connection and can spoil the answer by the script's faults.
 * A session gathers bytes until a full request is there, parses it and passes the MD5 to
 * AnswerSelfUpdate, which builds the answer from the updater file and patches wrong numbers into
 * the built bytes. The silent and freeze faults are applied in the session instead, because they
 * concern the connection, which must then stay open.
 */
#include "self_update_service.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "md5.h"
#include "self_update_records.h"

namespace quill::updateserver {
namespace {

class CSelfUpdateSession : public tools::ILoopbackSession {
 public:
  explicit CSelfUpdateSession(const SelfUpdateScript& script) : script_(script) {}
  std::vector<uint8_t> OnBytes(const uint8_t* data, size_t n) override {
    if (done_) return {};
    // A request may arrive in pieces: with 20 bytes and then 8, the first call returns nothing and
    // the second answers.
    received_.insert(received_.end(), data, data + n);
    if (received_.size() < kSelfUpdateRequestSize) return {};
    // Set before the parse, so a request that does not parse also ends the session, unanswered.
    done_ = true;
    uint32_t toolId = 0;
    uint8_t md5[16] = {};
    if (!ReadSelfUpdateRequest(received_.data(), received_.size(), &toolId, md5)) return {};
    held_ = script_.faults.count(SelfUpdateFault::kSilent) || script_.faults.count(SelfUpdateFault::kFreeze);
    if (script_.faults.count(SelfUpdateFault::kSilent)) return {};
    std::vector<uint8_t> answer = AnswerSelfUpdate(script_, toolId, md5);
    if (script_.faults.count(SelfUpdateFault::kFreeze)) answer.resize(answer.size() / 2);
    return answer;
  }
  bool Finished() const override { return done_ && !held_; }

 private:
  SelfUpdateScript script_;
  std::vector<uint8_t> received_;
  bool done_ = false;
  bool held_ = false;  // silent or frozen: the connection stays open
};

// Lowest byte first: 500 becomes F4 01 00 00. The four bytes from at must already exist in out.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

bool ParseSelfUpdateFault(const std::string& name, SelfUpdateFault* fault) {
  static const std::map<std::string, SelfUpdateFault> kFaults = {
      {"status-500", SelfUpdateFault::kStatus500},
      {"total-5242880", SelfUpdateFault::kTotalTooLarge},
      {"payload-length", SelfUpdateFault::kPayloadLength},
      {"silent", SelfUpdateFault::kSilent},
      {"freeze", SelfUpdateFault::kFreeze},
  };
  auto it = kFaults.find(name);
  if (it == kFaults.end()) return false;
  *fault = it->second;
  return true;
}

std::vector<uint8_t> AnswerSelfUpdate(const SelfUpdateScript& script, uint32_t, const uint8_t md5[16]) {
  std::vector<uint8_t> payload;
  if (!script.updaterFile.empty()) {
    std::ifstream in(script.updaterFile, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint8_t digest[16];
    Md5Digest(file.data(), int(file.size()), digest);
    // A file that cannot be opened reads as empty and, like an equal MD5, leaves the payload
    // empty.
    if (!file.empty() && std::memcmp(digest, md5, 16) != 0) payload = std::move(file);
  }
  std::vector<uint8_t> answer = BuildSelfUpdateAnswer(script.signHost, payload);
  if (script.faults.count(SelfUpdateFault::kStatus500)) Put32(answer, 0, 500);
  if (script.faults.count(SelfUpdateFault::kTotalTooLarge)) Put32(answer, 4, kSelfUpdateMaxTotal);
  if (script.faults.count(SelfUpdateFault::kPayloadLength)) Put32(answer, 109, uint32_t(payload.size() + 1));
  return answer;
}

std::unique_ptr<tools::ILoopbackSession> MakeSelfUpdateSession(const SelfUpdateScript& script) {
  return std::make_unique<CSelfUpdateSession>(script);
}

}  // namespace quill::updateserver
