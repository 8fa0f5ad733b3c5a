// The chart state record of the engine (chart_state_record.h): what each
// indicator writes and reads behind its id, and what a loaded record does
// to the chart and the profile.

#include <algorithm>

#include "byte_io.h"
#include "chart_state_record.h"
#include "kline_dialogs.h"
#include "kline_graph_base.h"
#include "profile.h"
#include "stk_receiver.h"
#include "stock_container.h"
#include "tech_indicator.h"
#include "tech_param_blocks.h"
#include "terminal_globals.h"
#include "tlv.h"

namespace {

// The system's own indicators, which keep their own bytes.
bool IsSpecialTech(int id) { return id == 7 || id == 8 || id == 57 || id == 58 || id == 62 || (id >= 66 && id <= 85); }

// The map's object of a special id: 70 is kept by the object of 61.
CTechIndicator* SpecialObject(CTechIndicatorMap* map, int id) {
  // Without a map no special id has an object, and both the writer and the reader then deal with
  // the id record alone.
  if (!map) return nullptr;
  // Id 61 itself is not special: it takes the parameter-block path, while 70 reaches the object
  // stored under 61.
  return map->Find(id == 70 ? 61 : id);
}

// Puts the id as four little-endian bytes under kIdTag at the start of the buffer. Returns the
// offset just past the record, or -1 when TlvPut does not take it.
int WriteIdRecord(int id, uint8_t* buffer, int size) {
  uint8_t value[4];
  quill::StoreU32LE(value, uint32_t(id));
  int at = 0;
  return TlvPut(buffer, chartstate::kIdTag, sizeof value, value, size, &at) ? at : -1;
}

// Lives on the stack of SaveState for one encoding. It holds references to the engine's parameters
// and lines, so it must not outlive the engine; the volume mode is a copy.
class EngineStateWriter : public ChartStateWriter {
 public:
  EngineStateWriter(CTechParameters& params, int volumeMode, CTechIndicatorMap* map, CDrawLineList& lines)
      : params_(params), volumeMode_(volumeMode), map_(map), lines_(lines) {}

  // Returns the bytes written, or a negative number on failure. A special id gets its id record
  // followed by the object's own bytes; any other id is left to its parameter block.
  int WriteIndicator(int id, uint8_t* buffer, int size) override {
    if (IsSpecialTech(id)) {
      const int head = WriteIdRecord(id, buffer, size);
      if (head < 0) return -1;
      CTechIndicator* object = SpecialObject(map_, id);
      // The id alone is a valid record here: ReadIndicator accepts zero length for a special id
      // whose object is missing.
      if (!object) return head;
      // The object writes directly behind the head, so it gets the space that is left, and its
      // count is added to the head's.
      const int n = object->SaveState(buffer + head, size - head);
      return n < 0 ? -1 : head + n;
    }
    const int n = WriteTechParamBlock(id, params_, volumeMode_, buffer, size);
    // An id without parameters is kept as its id record alone, so that a
    // load lists it again.
    return n == 0 ? WriteIdRecord(id, buffer, size) : n;
  }
  int WriteLines(uint8_t* buffer, int size) override { return lines_.SaveToBlob(buffer, size); }

 private:
  CTechParameters& params_;
  int volumeMode_;
  CTechIndicatorMap* map_;
  CDrawLineList& lines_;
};

}  // namespace

// Receives the decoded fields and puts them into the engine. The methods with an apply flag can
// also run as a check, in which the record is tested but nothing is meant to change.
class CKLineStateReader : public ChartStateReader {
 public:
  explicit CKLineStateReader(CKLineGraphBase& engine) : e_(engine) {}

  // Turns the stored stock id back into a market code, through the host's receiver when there is
  // one, and sets the engine's stock by that code. An id that is not found gives false.
  bool ApplyStock(int32_t stkId) override {
    IStkReceiver* receiver = GetStkReceiver();
    if (!receiver) {
      // A chart without the host (the tests, a window-less check) finds
      // the stock in the security list.
      CStockInfo info;
      return AfxGetStockContainer().GetStockInfoByStkID(DWORD(stkId), &info) &&
             e_.SetStockByCode(info.GetStockMarketCode());
    }
    IStockObject* stock = receiver->GetStockById(uint32_t(stkId));
    if (!stock) return false;
    e_.SetStockByCode(stock->GetStockMarketCode());
    // The reference obtained from the receiver is given back here, after the last use of the
    // stock's code.
    stock->Release();
    return true;
  }
  // Period, shape, format, sample type and high-low go through the engine's setters, the bar
  // positions straight into its members. A tag not listed is ignored.
  void ApplyValue(uint8_t tag, int32_t value) override {
    using namespace chartstate;
    switch (tag) {
      case kPeriod: e_.SetPeriod(value); break;
      case kShape: e_.SetShape(value); break;
      case kFormat: e_.SetKFormat(value); break;
      case kSampleType: e_.SetMainDataType(value); break;
      case kLockedBar:
        // One number carries both the mode and the bar: 12 locks bar 12, and a negative value
        // unlocks and stores -1. SaveState writes the same form.
        e_.m_bLockMode = value >= 0;
        e_.m_nLockedBar = value >= 0 ? value : -1;
        break;
      // The three bar positions are only parked here; LoadState hands them to SetRange after the
      // data has been prepared.
      case kFirstBar: e_.m_nSavedFirst = value; break;
      case kLastBar: e_.m_nSavedLast = value; break;
      case kCursorBar: e_.m_nSavedCursor = value; break;
      case kHighLow: e_.SetShowHighLow(value); break;
      default: break;
    }
  }
  void ApplyListName(const std::string& name) override { e_.m_strTechList = name; }
  // Returns whether the bytes fit the indicator, and takes them over when apply is set. Special
  // ids are judged by their own object, the others by their parameter block.
  bool ReadIndicator(int id, const uint8_t* data, int length, bool apply) override {
    if (IsSpecialTech(id)) {
      CTechIndicator* object = SpecialObject(e_.m_pTechMap, id);
      // Without its object only the id record alone is taken.
      if (!object) return length == 0;
      return object->LoadState(data, length, apply) != 0;
    }
    // An id without parameters was saved as its id record alone, so there is nothing to read and
    // the id is accepted.
    if (!HasTechParamBlock(id)) return true;
    if (!apply) {
      // The check parses into a throwaway block, which leaves the profile's parameters untouched.
      CTechParameters scratch;
      return ReadTechParamBlock(id, data, length, scratch) != 0;
    }
    // Starts from the present mode, so a block that does not set it hands the same value back.
    int volumeMode = e_.m_nVolSetPara;
    if (!ReadTechParamBlock(id, data, length, AfxGetProfile().GetTechParameters(), &volumeMode)) return false;
    // The mode is taken over for the volume indicator with data only; an empty volume record keeps
    // the current one.
    if (id == chartstate::kVolumeId && length > 0) e_.m_nVolSetPara = volumeMode;
    return true;
  }
  bool ReadLines(const uint8_t* data, int length, bool apply) override {
    return e_.LoadFromBlob(data, length, apply) != 0;
  }

 private:
  CKLineGraphBase& e_;
};

// Gathers the view's values, then the two indicator lists, and leaves the layout of the record to
// EncodeChartState, which calls the writer for the parts behind the ids. The result is the
// encoder's.
int CKLineGraphBase::SaveState(BYTE* buffer, int size) {
  CStProfile& profile = AfxGetProfile();
  ChartStateValues v;
  v.stkId = int32_t(m_stock.GetStkID());
  v.period = m_nPeriod;
  v.shape = m_nShape;
  v.format = m_nKFormat;
  v.sampleType = m_nMainDataType;
  // Lock mode and bar are folded into one number, with -1 for unlocked, as ApplyValue expects.
  v.lockedBar = m_bLockMode ? m_nLockedBar : -1;
  v.firstBar = m_nFirstBar;
  v.lastBar = m_nLastBar;
  v.cursorBar = m_nCursor;
  v.highLow = m_bShowHighLow;
  v.listName = m_strTechList;
  // The lists come from the profile under the chart's list name, so the same name must be in force
  // when they are written back.
  const CSPDWordArray& panes = profile.GetGraphTechsShow(m_strTechList.c_str(), m_bUseProfileList);
  for (int i = 0; i < panes.GetSize(); ++i) v.panes.push_back(panes[i]);
  const CSPDWordArray& main = profile.GetGraphTechsKLine(m_strTechList.c_str(), m_bUseProfileList);
  for (int i = 0; i < main.GetSize(); ++i) v.mainTechs.push_back(main[i]);
  // The engine passes itself as the list of drawn lines.
  EngineStateWriter writer(m_techParams, m_nVolSetPara, m_pTechMap, *this);
  return EncodeChartState(v, writer, buffer, size);
}

// With apply 0 this is a check that ends after decoding; otherwise the record replaces the chart's
// state and the profile's lists. Returns 0 when the record cannot be decoded.
BOOL CKLineGraphBase::LoadState(const BYTE* data, int length, BOOL apply) {
  // Both arrays are emptied before decoding, so they are also empty after a check or a failed
  // load.
  m_arrLoadedShow.RemoveAll();
  m_arrLoadedMain.RemoveAll();
  CKLineStateReader reader(*this);
  ChartStateLists loaded;
  if (!DecodeChartState(data, length, apply != 0, reader, &loaded)) return 0;
  if (!apply) return 1;
  for (uint32_t id : loaded.panes) m_arrLoadedShow.Add(id);
  for (uint32_t id : loaded.mainTechs) m_arrLoadedMain.Add(id);
  // The view state keeps the lock in the record's form, -1 for unlocked.
  m_pViewState->locked = m_bLockMode ? m_nLockedBar : -1;
  CStProfile& profile = AfxGetProfile();
  // The list name is read after decoding because ApplyListName may have changed it: the loaded
  // lists belong under the record's name.
  CSPDWordArray& panes = profile.GetGraphTechsShow(m_strTechList.c_str(), m_bUseProfileList);
  panes.RemoveAll();
  for (uint32_t id : loaded.panes) panes.Add(id);
  CSPDWordArray& main = profile.GetGraphTechsKLine(m_strTechList.c_str(), m_bUseProfileList);
  main.RemoveAll();
  for (uint32_t id : loaded.mainTechs) main.Add(id);
  // The profile's lists are complete before the parameters are attached and the panes and
  // main-chart indicators rebuilt.
  AttachParameters();
  RebuildTechPanes();
  RebuildMainTechs();
  SendOwnerMessage(kUpdateTechBarStateMessage, 0, 0);
  if (KLineHooks().relayoutKLineView) KLineHooks().relayoutKLineView();
  PrepareData(0, 1);
  // Comes last, once the data is prepared, since the saved positions are bar indexes into that
  // data.
  SetRange(m_nSavedFirst, m_nSavedLast, m_nSavedCursor);
  return 1;
}
