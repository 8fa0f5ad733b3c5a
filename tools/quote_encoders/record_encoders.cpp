/*
 * Leads from a dynamic id known only at run time to the typed encoder or generator of its codec.
 * VisitCodecOfDynamicId calls a lambda templated on the codec, and a codec without the wanted list
 * or push form answers false. Records cross this border as plain bytes. The encoders assign their
 * output only after the whole encode has succeeded, so a failed one leaves the caller's vector as
 * it was.
 */
#include "record_encoders.h"

#include <cstring>

#include "dynamic_ids.h"
#include "field_writer.h"

namespace quill::encoders {

namespace {

template <class Codec>
const typename Codec::Record* AsRecords(const uint8_t* bytes) {
  // A view, not a copy; null stays null, which is how a full push hands on its missing prev.
  return reinterpret_cast<const typename Codec::Record*>(bytes);
}

template <class Record>
void ToBytes(const Record* records, size_t count, std::vector<uint8_t>& out) {
  // With count 0 the vector is emptied and the copy skipped, as data() may then be null.
  out.resize(sizeof(Record) * count);
  if (count) std::memcpy(out.data(), records, out.size());
}

}  // namespace

bool EncodeListRecords(uint8_t dynId, const uint8_t* records, int count,
                       const std::vector<bool>& continuation, std::vector<uint8_t>& out) {
  return VisitCodecOfDynamicId(dynId, [&]<class Codec>() {
    // Has to be if constexpr: the other branch is then not instantiated for a codec without a list
    // form.
    if constexpr (!kHasListCodec<Codec>) {
      return false;
    } else {
      // A part's records take tens of kilobytes: grow by doubling.
      BitWriter w(0, true);
      if (!EncodeListOf<Codec>(AsRecords<Codec>(records), count, continuation, w)) return false;
      out = w.Bytes();
      return true;
    }
  });
}

bool EncodePushRecord(uint8_t dynId, const uint8_t* record, const uint8_t* prev, bool continuation,
                      std::vector<uint8_t>& out) {
  return VisitCodecOfDynamicId(dynId, [&]<class Codec>() {
    if constexpr (!kHasPushCodec<Codec>) {
      return false;
    } else {
      BitWriter w;
      // record is tested before it is dereferenced; prev goes on as a pointer because it may be
      // null.
      if (!record || !EncodePushOf<Codec>(*AsRecords<Codec>(record), AsRecords<Codec>(prev), continuation, w))
        return false;
      out = w.Bytes();
      return true;
    }
  });
}

bool GenerateListRecords(uint8_t dynId, Rng& rng, int count, std::vector<uint8_t>& records,
                         std::vector<bool>& continuation, int continuationPercent) {
  return VisitCodecOfDynamicId(dynId, [&]<class Codec>() {
    if constexpr (!kHasListCodec<Codec>) {
      return false;
    } else {
      const auto list = GenerateList<Codec>(rng, count, continuation, continuationPercent);
      ToBytes(list.data(), list.size(), records);
      return true;
    }
  });
}

bool GeneratePushRecord(uint8_t dynId, Rng& rng, const uint8_t* prev, bool continuation,
                        std::vector<uint8_t>& record) {
  return VisitCodecOfDynamicId(dynId, [&]<class Codec>() {
    if constexpr (!kHasPushCodec<Codec>) {
      return false;
    } else {
      const auto one = GeneratePush<Codec>(rng, AsRecords<Codec>(prev), continuation);
      ToBytes(&one, 1, record);
      return true;
    }
  });
}

}  // namespace quill::encoders
