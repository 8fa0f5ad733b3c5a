// The saved states of the pool lists, without windows: tag-length items
// (common/tlv.h) in one of two forms. A fixed-order reader wants its items
// in a given order with given lengths; the tolerant reader takes 4-byte
// items of known tags in any order, skips empty items and other tags.
// Either decodes the whole state before anything is applied, so a damaged
// state changes nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// One item of a fixed-order state: its tag, its length (1 or 4 bytes for
// numbers) and where its value goes.
struct FixedStateItem {
  uint8_t tag;
  uint8_t length;  // 1: a byte, 4: a 32-bit word
  uint32_t* value;
};

// Reads the items in order from the start of data; false unless each is
// there with its tag and length. Bytes after them are not read.
bool ReadFixedState(const uint8_t* data, int size, std::initializer_list<FixedStateItem> items, int* consumed);
// Writes the items in order; the bytes written, or -1 when they do not fit.
int WriteFixedState(uint8_t* buffer, int size, std::initializer_list<FixedStateItem> items);

// The 4-byte items of tags from lowestTag to 255 that a tolerant state
// carried.
struct TaggedWords {
  uint32_t values[256] = {};
  bool present[256] = {};
  bool Has(uint8_t tag) const { return present[tag]; }
  uint32_t Get(uint8_t tag) const { return values[tag]; }
  int32_t GetInt(uint8_t tag) const { return int32_t(values[tag]); }
};

// False when an item runs past the end or a known tag has a length other
// than 4 (items of length 0 are skipped, as are other tags).
bool ReadTaggedWords(const uint8_t* data, int size, uint8_t lowestTag, TaggedWords* out);

// Appends one 4-byte item, or a text item; false (nothing written) when it
// does not fit.
bool PutStateWord(uint8_t* buffer, int size, int* position, uint8_t tag, uint32_t value);
bool PutStateText(uint8_t* buffer, int size, int* position, uint8_t tag, const std::string& bytes);

// The leader list's title item (tag 249) after its fixed items: the title
// bytes cut to 255 on a whole code-page character. False when the item is
// missing or runs past the end.
bool ReadStateTitle(const uint8_t* data, int size, int position, std::string* title);

// The five-item form of the fund-flow, decision and favourites lists: the
// grid's top row, its left column, the current stock's id (0: none), the
// sort column index (all four bytes) and the order flag (one byte), with
// tags from firstTag down.
struct FiveItemState {
  uint32_t topRow = 0;
  uint32_t leftColumn = 0;
  uint32_t stockId = 0;
  uint32_t sortColumn = 0;
  uint32_t sortOrder = 0;
};
int WriteFiveItemState(uint8_t* buffer, int size, uint8_t firstTag, const FiveItemState& state);
bool ReadFiveItemState(const uint8_t* data, int size, uint8_t firstTag, FiveItemState* state);
