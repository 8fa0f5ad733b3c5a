/*
 * Turns a chart's state into a flat run of records and back, each a tag byte, a 16-bit
 * little-endian length and a payload. EncodeChartState passes one offset from record to record and
 * lets the writer fill the indicator and line payloads. DecodeChartState picks the handling by
 * tag, passes values to the reader and gathers the accepted indicator ids in loaded. Both
 * directions share the nesting of a list: a count record first, then one block for each indicator.
 */
#include "chart_state_record.h"

#include <algorithm>

#include "byte_io.h"
#include "tlv.h"

using namespace chartstate;

namespace {

constexpr int kHead = 3;

// Called twice for a block whose length is not known yet: first with 0 to claim the three bytes,
// then at the same offset with the real length.
bool PutHeader(uint8_t* buffer, int size, int at, uint8_t tag, int length) {
  if (at < 0 || size - at < kHead || length < 0 || length > kMaxLength) return false;
  buffer[at] = tag;
  quill::StoreU16LE(buffer + at + 1, uint16_t(length));
  return true;
}

bool PutI32(uint8_t* buffer, int size, int* at, uint8_t tag, int32_t value) {
  uint8_t bytes[4];
  quill::StoreU32LE(bytes, uint32_t(value));
  return TlvPut(buffer, tag, sizeof bytes, bytes, size, at);
}

// A list block at *at: its count record, then each indicator's block.
bool PutList(uint8_t* buffer, int size, int* at, uint8_t tag, const std::vector<uint32_t>& ids,
             ChartStateWriter& writer) {
  const int start = *at;
  if (!PutHeader(buffer, size, start, tag, 0)) return false;
  int pos = start + kHead;
  if (!PutI32(buffer, size, &pos, kCountTag, int32_t(ids.size()))) return false;
  for (uint32_t id : ids) {
    if (size - pos < kHead) return false;
    // Comes to pos - start. For the first indicator the 7-byte count record and this 3-byte header
    // give 10, so its payload may take at most kMaxLength - 10.
    const int used = pos + kHead - (start + kHead);  // of the list's payload, with this header
    const int room = std::min({size - pos - kHead, kMaxLength, kMaxLength - used});
    if (room < 0) return false;
    // The writer must begin the block with the id record that ReadIndicatorBlock demands, as none
    // is added here. A return of 0 leaves an empty block, which ReadList skips.
    const int n = writer.WriteIndicator(int(id), buffer + pos + kHead, room);
    if (n < 0 || n > room) return false;
    PutHeader(buffer, size, pos, kIndicatorTag, n);
    pos += kHead + n;
  }
  const int length = pos - start - kHead;
  if (length > kMaxLength) return false;
  PutHeader(buffer, size, start, tag, length);
  *at = pos;
  return true;
}

// The overlays of the main pane, as the profile keeps them apart.
bool IsMainPaneTech(int id) { return (id >= 1 && id <= 8) || (id >= 83 && id <= 85); }

}  // namespace

// Returns the number of bytes written, or -1 once anything does not fit; the buffer may then hold
// a partial record.
int EncodeChartState(const ChartStateValues& v, ChartStateWriter& writer, uint8_t* buffer, int size) {
  if (!buffer || size < 0) return -1;
  int at = 0;
  const std::pair<uint8_t, int32_t> fixed[] = {
      {kStock, v.stkId},           {kPeriod, v.period},     {kShape, v.shape},
      {kFormat, v.format},         {kSampleType, v.sampleType}, {kLockedBar, v.lockedBar},
      {kFirstBar, v.firstBar},     {kLastBar, v.lastBar},   {kCursorBar, v.cursorBar},
  };
  for (auto [tag, value] : fixed)
    if (!PutI32(buffer, size, &at, tag, value)) return -1;
  if (v.listName.size() > size_t(kMaxListName) ||
      !TlvPut(buffer, kListName, v.listName.size(), v.listName.data(), size, &at))
    return -1;
  if (!PutList(buffer, size, &at, kPanes, v.panes, writer)) return -1;
  if (!PutList(buffer, size, &at, kMainTechs, v.mainTechs, writer)) return -1;
  if (!PutList(buffer, size, &at, kVolumeTech, {uint32_t(kVolumeId)}, writer)) return -1;

  if (!PutHeader(buffer, size, at, kLines, 0)) return -1;
  // Cannot be negative, because PutHeader has just found space for the header.
  const int room = std::min(size - at - kHead, kMaxLength);
  const int lines = writer.WriteLines(buffer + at + kHead, room);
  if (lines < 0 || lines > room) return -1;
  PutHeader(buffer, size, at, kLines, lines);
  at += kHead + lines;

  if (!PutI32(buffer, size, &at, kHighLow, v.highLow)) return -1;
  return at;
}

namespace {

void AddOnce(std::vector<uint32_t>& list, uint32_t id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// One indicator block: its id record, then the reader of the id. A block
// without its id record fails the load; a reader's refusal does not.
bool ReadIndicatorBlock(const uint8_t* block, int length, bool apply, ChartStateReader& reader,
                        ChartStateLists* loaded) {
  if (length < kIdRecordSize || block[0] != kIdTag || quill::LoadU16LE(block + 1) != 4) return false;
  const int id = int32_t(quill::LoadU32LE(block + 3));
  if (!reader.ReadIndicator(id, block + kIdRecordSize, length - kIdRecordSize, apply)) return true;
  // The id picks the list, not the block it was read from: 83 goes to mainTechs, 9 to panes. The
  // volume indicator goes to neither.
  if (apply && loaded && id != kVolumeId) AddOnce(IsMainPaneTech(id) ? loaded->mainTechs : loaded->panes, uint32_t(id));
  return true;
}

// A list block: the count record first; a positive count reads the block to
// its end, whatever it says.
bool ReadList(const uint8_t* payload, int length, bool apply, ChartStateReader& reader, ChartStateLists* loaded) {
  if (length < kHead || payload[0] != kCountTag) return false;
  const int countLength = quill::LoadU16LE(payload + 1);
  // A count record longer than 4 bytes is accepted and passed over whole. With a length of 20 and
  // a countLength of 4, the walk covers the 13 bytes from offset 7.
  if (countLength < 4 || countLength > length - kHead) return false;
  const int32_t count = int32_t(quill::LoadU32LE(payload + kHead));
  if (count <= 0) return true;
  return TlvWalk(payload + kHead + countLength, length - kHead - countLength,
                 [&](uint8_t tag, const uint8_t* data, int n) {
                   if (tag != kIndicatorTag || n == 0) return true;
                   return ReadIndicatorBlock(data, n, apply, reader, loaded);
                 });
}

}  // namespace

bool DecodeChartState(const uint8_t* data, int size, bool apply, ChartStateReader& reader,
                      ChartStateLists* loaded) {
  // Cleared before any check, so a failed load does not leave ids from an earlier one.
  if (loaded) *loaded = ChartStateLists{};
  if (!data || size <= 0) return size == 0;
  return TlvWalk(data, size, [&](uint8_t tag, const uint8_t* payload, int length) {
    switch (tag) {
      case kStock:
      case kPeriod:
      case kShape:
      case kFormat:
      case kSampleType:
      case kLockedBar:
      case kFirstBar:
      case kLastBar:
      case kCursorBar:
      case kHighLow: {
        // Checked before apply is looked at, so a pass without applying still finds a record of
        // the wrong size.
        if (length != 4) return false;
        const int32_t value = int32_t(quill::LoadU32LE(payload));
        if (!apply) return true;
        // The reader can refuse the stock and so fail the record; ApplyValue has no such say.
        if (tag == kStock) return reader.ApplyStock(value);
        reader.ApplyValue(tag, value);
        return true;
      }
      case kListName: {
        // The name has room for 255 bytes; a longer one is not cut.
        if (length > kMaxListName) return false;
        // The name ends at its first zero byte or, without one, at the end of the payload.
        const auto* end = std::find(payload, payload + length, uint8_t(0));
        if (apply) reader.ApplyListName(std::string(reinterpret_cast<const char*>(payload), size_t(end - payload)));
        return true;
      }
      case kPanes:
      case kMainTechs:
      case kVolumeTech:
        return ReadList(payload, length, apply, reader, loaded);
      case kLines:
        return reader.ReadLines(payload, length, apply);
      // An unknown tag is passed over and does not fail the load.
      default:
        return true;
    }
  });
}
