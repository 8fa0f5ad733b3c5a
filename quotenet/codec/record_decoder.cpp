/*
 * Picks a codec type from a run-time dynamic id through VisitCodecOfDynamicId and runs its push or
 * list decode into byte buffers, so callers need not name record types. Whether a codec has the
 * form asked for is settled per type at compile time, and a missing form is reported as an unknown
 * id. Both decode calls clear the stored failure first; Fail then stores a new one and passes its
 * text to the reporter. PeekRecordId stands apart: it reads just the first bits of a push and
 * touches no decoder state.
 */
#include "record_decoder.h"

#include <type_traits>

#include "diag.h"
#include "dynamic_ids.h"
#include "packet_framing.h"

namespace quill::codec {

namespace {

template <class Codec>
constexpr uint32_t RecordSizeOf() {
  // sizeof(void) is not valid, so a codec without a record type has to be sorted out at compile
  // time; its size is 0.
  if constexpr (std::is_void_v<typename Codec::Record>) return 0;
  else return sizeof(typename Codec::Record);
}

std::string FailureText(const char* name, const char* form) {
  // KLineCodec's null kPushName, for example, gives an empty text; a std::string must not be built
  // from a null pointer.
  return name ? std::string("解码 ") + name + form : std::string();
}

// Every record needs at least five bits (continuation bit, id and date
// presence bits, and two bits of time), so a count the bytes cannot hold
// is refused before anything is allocated for it.
bool CountFitsBytes(int count, uint32_t len) { return uint64_t(count) * 5 <= uint64_t(len) * 8; }

}  // namespace

uint32_t DecodedRecordSize(uint8_t dynId) {
  return VisitCodecOfDynamicId(dynId, []<class Codec>() { return RecordSizeOf<Codec>(); });
}

bool HasListCodec(uint8_t dynId) {
  return VisitCodecOfDynamicId(dynId, []<class Codec>() { return kHasListCodec<Codec>; });
}

bool HasPushCodec(uint8_t dynId) {
  return VisitCodecOfDynamicId(dynId, []<class Codec>() { return kHasPushCodec<Codec>; });
}

unsigned PacketKindOfDynamicId(uint8_t dynId) {
  // This table is separate from the codec lookup: an id not entered here gets kind 0, whatever
  // codec it may have.
  switch (dynId) {
    case 11: return DATAKIND_KDATA_MIN_SHORT;
    case 12: return DATAKIND_KDATA;
    case 94: return DATAKIND_KDATA_MIN_LONG;
    case 13: case 27: return DATAKIND_MINUTE;
    case 18: case 19: case 61: case 82: case 83: return DATAKIND_REPORT;
    case 20: return DATAKIND_TICKS;
    case 21: case 22: case 37: case 38: return DATAKIND_ORDERQUEUE;
    case 23: return DATAKIND_EXRIGHTS;
    case 24: case 25: return DATAKIND_TRADE;
    case 34: return DATAKIND_SIMUKLINE;
    case 35: case 36: return DATAKIND_SORTBOARD;
    case 74: return DATAKIND_QUILLTRANS;
    case 90: return DATAKIND_GZPRICE;
    case 99: return DATAKIND_CLOSEARG;
    case 100: return DATAKIND_CLOSEARG_B;
    case 103: return DATAKIND_FUNDFLOW_MIN;
    case 104: return DATAKIND_FUNDFLOW_DAY;
    case 109: return DATAKIND_WAV2ZN;
    case 110: return DATAKIND_WAV2ZN_B;
    case 125: return DATAKIND_KEYFINANCE;
    case 128: return DATAKIND_FUNDACTION;
    case 129: return DATAKIND_FUNDACTION_DAY;
    case 130: return DATAKIND_FUNDFORECAST;
    case 134: return DATAKIND_FUNDFORECAST_B;
    case 131: return DATAKIND_QUILLLT;
    case 132: return DATAKIND_QUILLLT_B;
    case 133: return DATAKIND_PAIDDATA;
    default: return 0;
  }
}

std::string UnknownDynamicIdText(uint8_t dynId) {
  return "无法识别的动态数据ID：" + std::to_string(int(dynId));
}

std::string BadRecordCountText() { return "解码动态数据时发现节点数量非法！"; }

std::string ListFailureText(uint8_t dynId) {
  return VisitCodecOfDynamicId(dynId, []<class Codec>() { return FailureText(Codec::kListName, " 列表失败！"); });
}

std::string PushFailureText(uint8_t dynId) {
  return VisitCodecOfDynamicId(dynId, []<class Codec>() { return FailureText(Codec::kPushName, " 推送包失败！"); });
}

void CRecordDecoder::Fail(DecodeFailure what, uint8_t dynId, const std::string& text) {
  // Stored before the reporter check, so LastFailure also works for a decoder that has no
  // reporter.
  lastFailure_ = what;
  if (!reporter_) return;
  if (what == DecodeFailure::kUnknownDynamicId) reporter_->OnUnknownDynamicId(dynId, text);
  else reporter_->OnDecodeMessage(text);
}

CRecordDecoder::CRecordDecoder(IDecodeReporter* reporter)
    : reporter_(reporter), decodedBytesLimit_(kMaxDecodedReplyBytes) {}

int CRecordDecoder::DecodePushRecord(uint8_t dynId, const uint8_t* data, uint32_t len,
                                     std::span<const uint8_t> prev) {
  lastFailure_ = DecodeFailure::kNone;
  return VisitCodecOfDynamicId(dynId, [&]<class Codec>() -> int {
    // Has to be a compile-time branch: the other one is then not instantiated for a codec that has
    // no push decoder.
    if constexpr (!kHasPushCodec<Codec>) {
      Fail(DecodeFailure::kUnknownDynamicId, dynId, UnknownDynamicIdText(dynId));
      return kPushDecodeFailed;
    } else {
      using Record = typename Codec::Record;
      // The buffer is reused and may move here, so prev must not be a view of DecodeBuffer(); a
      // caller keeps its own copy of the previous record.
      buffer_.resize(sizeof(Record));  // zeroed by the codec
      bool prevFits = true;
      WP_ASSERT(prev.empty() || prev.size() == sizeof(Record), prevFits = false);
      const auto* before = prev.empty() ? nullptr : reinterpret_cast<const Record*>(prev.data());
      // A prev of the wrong size stops before the codec runs and is reported like a failed decode.
      if (!prevFits || !DecodePushOf<Codec>(data, len, reinterpret_cast<Record*>(buffer_.data()), before)) {
        Fail(DecodeFailure::kCodecFailed, dynId, PushFailureText(dynId));
        return kPushDecodeFailed;
      }
      return int(sizeof(Record));
    }
  });
}

int CRecordDecoder::DecodeListRecords(uint8_t dynId, const uint8_t* data, uint32_t len, int count,
                                      DecodedRecords* out) {
  lastFailure_ = DecodeFailure::kNone;
  *out = DecodedRecords{};
  return VisitCodecOfDynamicId(dynId, [&]<class Codec>() -> int {
    if constexpr (!kHasListCodec<Codec>) {
      Fail(DecodeFailure::kUnknownDynamicId, dynId, UnknownDynamicIdText(dynId));
      return 0;
    } else {
      // Checked after the codec lookup, so an unknown id with a bad count is reported as an
      // unknown id.
      if (count <= 0) {
        Fail(DecodeFailure::kBadCount, dynId, BadRecordCountText());
        return 0;
      }
      // The order matters: the cheap checks refuse a bad count before DecodeListInto touches
      // out->bytes. Ten bytes hold 80 bits, so 16 records may pass (16 * 5 = 80) and 17 may not
      // (85). The size product is taken in 64 bits so that it cannot wrap below the limit; a total
      // equal to the limit is accepted.
      if (!data || !len || !CountFitsBytes(count, len) ||
          uint64_t(count) * sizeof(typename Codec::Record) > decodedBytesLimit_ ||
          !DecodeListInto<Codec>(data, len, count, out->bytes)) {
        *out = DecodedRecords{};
        Fail(DecodeFailure::kCodecFailed, dynId, ListFailureText(dynId));
        return 0;
      }
      // Filled in only after success, so a count above 0 means that the bytes are complete.
      out->dynId = dynId;
      out->recordSize = uint32_t(sizeof(typename Codec::Record));
      out->count = count;
      return 1;
    }
  });
}

int PeekRecordId(const uint8_t* data, uint32_t len, uint32_t* id) {
  if (!data || !len) return 0;
  DataCodecContext ctx(data, len, 0, false);
  int32_t v;
  // The continuation bit comes before the id and has to be consumed first. With base 0, always
  // present and unsigned, the difference read is the id itself. On failure *id is left as it was.
  if (!ctx.reader.ReadBit(&ctx.continuation) || !ReadDelta32(&v, 0, ctx, kLenMode3, true, false))
    return 0;
  *id = uint32_t(v);
  return 1;
}

}  // namespace quill::codec
