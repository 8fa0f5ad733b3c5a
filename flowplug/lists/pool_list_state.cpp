/*
 * Turns the lists' saved settings into tagged byte items and back, working on buffers and plain
 * values alone. ReadFixedState expects a given sequence of items, while ReadTaggedWords gathers
 * words into a table indexed by tag. WriteFiveItemState and ReadFiveItemState hand the same item
 * sequence to the fixed-order pair, so a change to one must be made in the other. A position
 * passed from call to call marks where the next item goes.
 */
#include "pool_list_state.h"

#include "byte_io.h"
#include "text_codec.h"
#include "tlv.h"

namespace {
constexpr size_t kMaxTitle = 255;
constexpr uint8_t kTitleTag = 249;
}  // namespace

bool ReadFixedState(const uint8_t* data, int size, std::initializer_list<FixedStateItem> items, int* consumed) {
  int at = 0;
  for (const FixedStateItem& item : items) {
    uint8_t bytes[4] = {};
    // Items read before a missing one have already reached their targets, so a caller that wants
    // all or nothing reads into locals, as ReadFiveItemState does.
    if (!TlvGet(data, item.tag, item.length, bytes, size, &at)) return false;
    *item.value = item.length == 1 ? bytes[0] : quill::LoadU32LE(bytes);
  }
  if (consumed) *consumed = at;
  return true;
}

int WriteFixedState(uint8_t* buffer, int size, std::initializer_list<FixedStateItem> items) {
  int at = 0;
  for (const FixedStateItem& item : items) {
    uint8_t bytes[4];
    if (item.length == 1) {
      bytes[0] = uint8_t(*item.value);
    } else {
      quill::StoreU32LE(bytes, *item.value);
    }
    if (!TlvPut(buffer, item.tag, item.length, bytes, size, &at)) return -1;
  }
  return at;
}

bool ReadTaggedWords(const uint8_t* data, int size, uint8_t lowestTag, TaggedWords* out) {
  TaggedWords words;
  const bool whole = TlvWalk(data, size, [&](uint8_t tag, const uint8_t* value, int length) {
    if (length == 0 || tag < lowestTag) return true;
    if (length != 4) return false;
    // A tag that comes twice keeps its last value.
    words.values[tag] = quill::LoadU32LE(value);
    words.present[tag] = true;
    return true;
  });
  if (!whole) return false;
  *out = words;
  return true;
}

bool PutStateWord(uint8_t* buffer, int size, int* position, uint8_t tag, uint32_t value) {
  uint8_t bytes[4];
  quill::StoreU32LE(bytes, value);
  return TlvPut(buffer, tag, 4, bytes, size, position);
}

bool PutStateText(uint8_t* buffer, int size, int* position, uint8_t tag, const std::string& bytes) {
  return TlvPut(buffer, tag, bytes.size(), bytes.data(), size, position);
}

bool ReadStateTitle(const uint8_t* data, int size, int position, std::string* title) {
  // The header is the tag and a 16-bit length, low byte first: 249, 5, 0 announces five bytes and
  // needs eight from position on. The size test comes before data[position] so that the read stays
  // inside the data.
  if (position < 0 || size - position < 3 || data[position] != kTitleTag) return false;
  const int length = data[position + 1] | (data[position + 2] << 8);
  if (length > size - position - 3) return false;
  const std::string_view bytes(reinterpret_cast<const char*>(data + position + 3), size_t(length));
  *title = wp::TruncateBytes(bytes, kMaxTitle);
  return true;
}

int WriteFiveItemState(uint8_t* buffer, int size, uint8_t firstTag, const FiveItemState& state) {
  // FixedStateItem takes a writable pointer, hence the copy of the const state. A firstTag of 255
  // gives the tags 255 down to 251.
  FiveItemState s = state;
  const uint8_t t = firstTag;
  return WriteFixedState(buffer, size,
                         {{t, 4, &s.topRow}, {uint8_t(t - 1), 4, &s.leftColumn}, {uint8_t(t - 2), 4, &s.stockId},
                          {uint8_t(t - 3), 4, &s.sortColumn}, {uint8_t(t - 4), 1, &s.sortOrder}});
}

bool ReadFiveItemState(const uint8_t* data, int size, uint8_t firstTag, FiveItemState* state) {
  FiveItemState s;
  const uint8_t t = firstTag;
  if (!ReadFixedState(data, size,
                      {{t, 4, &s.topRow}, {uint8_t(t - 1), 4, &s.leftColumn}, {uint8_t(t - 2), 4, &s.stockId},
                       {uint8_t(t - 3), 4, &s.sortColumn}, {uint8_t(t - 4), 1, &s.sortOrder}},
                      nullptr))
    return false;
  *state = s;
  return true;
}
