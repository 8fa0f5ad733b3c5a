// Round trips of a record codec: records made by the generator, coded by
// the servers' encoders and read back by the decoders must come back byte
// for byte, in every form the codec has.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field_reader.h"
#include "field_writer.h"
#include "record_generator.h"

namespace codec_test {

using namespace quill::codec;
using namespace quill::encoders;

template <class Record>
bool SameBytes(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

// The first differing byte, for failure messages.
template <class Record>
std::string FirstDifference(const Record& a, const Record& b) {
  const auto* x = reinterpret_cast<const uint8_t*>(&a);
  const auto* y = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof(Record); ++i)
    if (x[i] != y[i]) return "offset " + std::to_string(i);
  return "none";
}

template <class Codec>
void ExpectListRoundTrips(uint64_t seed, int lists, int count) {
  using Record = typename Codec::Record;
  Rng rng(seed);
  for (int l = 0; l < lists; ++l) {
    std::vector<bool> cont;
    const std::vector<Record> records = GenerateList<Codec>(rng, count, cont);
    BitWriter w;
    ASSERT_TRUE(EncodeListOf<Codec>(records.data(), count, cont, w)) << "list " << l;
    std::vector<Record> back{size_t(count)};
    ASSERT_EQ(DecodeListOf<Codec>(w.Data(), w.Length(), back.data(), count), 1) << "list " << l;
    for (int i = 0; i < count; ++i)
      ASSERT_TRUE(SameBytes(back[size_t(i)], records[size_t(i)]))
          << "list " << l << " record " << i << " continuation " << cont[size_t(i)] << " at "
          << FirstDifference(back[size_t(i)], records[size_t(i)]);
  }
}

template <class Codec>
void ExpectPushRoundTrips(uint64_t seed, int pushes) {
  using Record = typename Codec::Record;
  Rng rng(seed);
  Record prev = GeneratePush<Codec>(rng, nullptr, false);
  for (int i = 0; i < pushes; ++i) {
    // Full pushes, deltas that stand alone and continuations, in turn.
    const int form = i % 3;
    const Record* base = form == 0 ? nullptr : &prev;
    const Record record = GeneratePush<Codec>(rng, base, form == 2);
    BitWriter w;
    ASSERT_TRUE(EncodePushOf<Codec>(record, base, form == 2, w)) << "push " << i;
    Record back;
    ASSERT_EQ(DecodePushOf<Codec>(w.Data(), w.Length(), &back, base), 1) << "push " << i;
    ASSERT_TRUE(SameBytes(back, record)) << "push " << i << " form " << form << " at "
                                         << FirstDifference(back, record);
    prev = record;
  }
}

}  // namespace codec_test
