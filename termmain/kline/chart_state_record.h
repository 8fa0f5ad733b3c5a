// The chart state record: the byte image of one K-line chart's settings,
// exchanged with the chat program and the plug-in and kept in the saved
// view state. Tag-length records, in the order written:
//
//   0xFF  4  i32 StkID of the stock        0xF7  4  i32 cursor bar (-1 none)
//   0xFE  4  i32 period (1..12)            0xF6  n  indicator-list name, no zero,
//   0xFD  4  i32 shape (1..6)                       at most 255 bytes
//   0xFC  4  i32 adjustment (1..3)         0xF3  n  list block: indicator panes
//   0xFB  4  i32 sample type (1..3)        0xF4  n  list block: main-pane overlays
//   0xFA  4  i32 locked bar, -1 unlocked   0xF5  n  list block: the volume pane (12)
//   0xF9  4  i32 first visible bar         0xF2  n  the drawing lines
//   0xF8  4  i32 last visible bar          0xF1  4  i32 range high/low marks
//
// A list block holds [0xFF][u16 4][i32 count], then one [0xFE][u16 n][block]
// per indicator; an indicator block starts with [0xFF][u16 4][i32 id] and
// goes on with what the indicator keeps. Both lengths are 16 bits, so all
// the blocks of one list share 65,535 bytes.
//
// The codec knows the layout only; what an indicator or the drawing lines
// write and read, and what a loaded value does, is the chart's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chartstate {

enum Tag : uint8_t {
  kStock = 0xFF,
  kPeriod = 0xFE,
  kShape = 0xFD,
  kFormat = 0xFC,
  kSampleType = 0xFB,
  kLockedBar = 0xFA,
  kFirstBar = 0xF9,
  kLastBar = 0xF8,
  kCursorBar = 0xF7,
  kListName = 0xF6,
  kPanes = 0xF3,
  kMainTechs = 0xF4,
  kVolumeTech = 0xF5,
  kLines = 0xF2,
  kHighLow = 0xF1,
};

// Inside a list block and an indicator block.
constexpr uint8_t kCountTag = 0xFF;
constexpr uint8_t kIndicatorTag = 0xFE;
constexpr uint8_t kIdTag = 0xFF;
constexpr int kIdRecordSize = 7;
constexpr int kMaxListName = 255;
constexpr int kMaxLength = 0xFFFF;
// The volume pane's parameters travel in a list of their own.
constexpr int kVolumeId = 12;

}  // namespace chartstate

struct ChartStateValues {
  int32_t stkId = 0;
  int32_t period = 6;
  int32_t shape = 1;
  int32_t format = 3;
  int32_t sampleType = 1;
  int32_t lockedBar = -1;
  int32_t firstBar = -1;
  int32_t lastBar = -1;
  int32_t cursorBar = -1;
  int32_t highLow = 0;
  std::string listName;
  std::vector<uint32_t> panes;
  std::vector<uint32_t> mainTechs;
};

// What the record leaves to the chart when it is written.
class ChartStateWriter {
 public:
  virtual ~ChartStateWriter() = default;
  // The whole indicator block of id, id record first, in at most size
  // bytes: the bytes written, or -1 when it does not fit.
  virtual int WriteIndicator(int id, uint8_t* buffer, int size) = 0;
  // The drawing lines' sub-record: its length, or -1.
  virtual int WriteLines(uint8_t* buffer, int size) = 0;
};

// The whole record: its length, or -1 as soon as a part does not fit
// (nothing is written past size). Each indicator is offered no more room
// than keeps its block and its list's block within their 16-bit lengths.
int EncodeChartState(const ChartStateValues& values, ChartStateWriter& writer, uint8_t* buffer, int size);

// What the record asks of the chart when it is read. The Apply calls come
// only when the record is applied; the readers in both modes.
class ChartStateReader {
 public:
  virtual ~ChartStateReader() = default;
  // False fails the load (a stock the chart cannot find).
  virtual bool ApplyStock(int32_t stkId) = 0;
  // The fixed values of 0xFE .. 0xF7 and 0xF1, by tag.
  virtual void ApplyValue(uint8_t tag, int32_t value) = 0;
  virtual void ApplyListName(const std::string& name) = 0;
  // The indicator block of id after its id record; true accepts it.
  virtual bool ReadIndicator(int id, const uint8_t* data, int length, bool apply) = 0;
  // The drawing lines' sub-record; false fails the load.
  virtual bool ReadLines(const uint8_t* data, int length, bool apply) = 0;
};

// The ids a load accepted, by the list each belongs to: ids 1 to 8 and 83
// to 85 to the main pane, 12 to neither (its block carries parameters), all
// others to the panes; in load order, each once.
struct ChartStateLists {
  std::vector<uint32_t> panes;
  std::vector<uint32_t> mainTechs;
};

// Reads a record: false at the first part that is malformed (a fixed value
// of another length, a record or header past the end, a list block without
// its count, a bad indicator block, a list name over 255 bytes) or that the
// reader refuses; what came before stays applied. Tags it does not know are
// skipped. The lists are filled only when applying.
bool DecodeChartState(const uint8_t* data, int size, bool apply, ChartStateReader& reader,
                      ChartStateLists* loaded);
