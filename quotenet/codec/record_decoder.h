// The decoder entry points: one pushed record or the records of one reply
// part, by dynamic id, and the record-id peek of the push dispatcher.
// Failures come back through the caller's reporter: the data set's failure
// text, to be passed on to the notify sinks, or an unknown dynamic id,
// which the caller shows when it is not inside packet dispatch.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quill::codec {

class IDecodeReporter {
 public:
  virtual ~IDecodeReporter() = default;
  // A failure text for the notify sinks, as a message of service 0.
  virtual void OnDecodeMessage(const std::string& text) = 0;
  // A dynamic id without a codec of the form asked for.
  virtual void OnUnknownDynamicId(uint8_t dynId, const std::string& text) = 0;
};

enum class DecodeFailure {
  kNone,
  kUnknownDynamicId,  // no codec of the form asked for
  kBadCount,          // a list count of 0 or less
  kCodecFailed,       // the bits ran out or did not fit the record
};

// The records of one reply part, zeroed where the stream did not reach.
struct DecodedRecords {
  uint8_t dynId = 0;
  uint32_t recordSize = 0;
  int count = 0;
  std::vector<uint8_t> bytes;  // count * recordSize

  const uint8_t* Record(int i) const { return bytes.data() + size_t(i) * recordSize; }
};

constexpr int kPushDecodeFailed = -1;

class CRecordDecoder {
 public:
  explicit CRecordDecoder(IDecodeReporter* reporter = nullptr);
  void SetReporter(IDecodeReporter* reporter) { reporter_ = reporter; }

  // Decodes one pushed record into the decode buffer and returns its size,
  // or kPushDecodeFailed. prev is the previous record of the same stock and
  // dynamic id (of the data set's record size), empty for a full push.
  int DecodePushRecord(uint8_t dynId, const uint8_t* data, uint32_t len,
                       std::span<const uint8_t> prev = {});
  // The record of the last successful push decode; valid until the next.
  const std::vector<uint8_t>& DecodeBuffer() const { return buffer_; }

  // Decodes count consecutive records of one reply part into out: 1 on
  // success; 0 with out emptied on any failure, a count whose records would
  // take more than the decoded-bytes limit included.
  int DecodeListRecords(uint8_t dynId, const uint8_t* data, uint32_t len, int count,
                        DecodedRecords* out);
  void SetDecodedBytesLimit(size_t bytes) { decodedBytesLimit_ = bytes; }
  size_t DecodedBytesLimit() const { return decodedBytesLimit_; }

  // What the last call met.
  DecodeFailure LastFailure() const { return lastFailure_; }

 private:
  void Fail(DecodeFailure what, uint8_t dynId, const std::string& text);

  IDecodeReporter* reporter_;
  std::vector<uint8_t> buffer_;
  DecodeFailure lastFailure_ = DecodeFailure::kNone;
  size_t decodedBytesLimit_;
};

// The stock id of the first record of a push, read as the push codecs read
// it: 1 and the id, or 0 for no data or a stream too short.
int PeekRecordId(const uint8_t* data, uint32_t len, uint32_t* id);

// The failure texts, exactly as the service reports them.
std::string UnknownDynamicIdText(uint8_t dynId);
std::string BadRecordCountText();
// Empty when the id has no codec of that form.
std::string ListFailureText(uint8_t dynId);
std::string PushFailureText(uint8_t dynId);

}  // namespace quill::codec
