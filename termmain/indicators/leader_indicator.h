// The leader position pane (ids 57 and 58): a stock's position among the
// shares and its industry's among the industries, from daily records the
// data service sends for the stock and for a related stock (its industry
// board, or the Shanghai composite on an index chart). Id 57 draws a
// curve in its lower half and, above it, a picture box per stock; id 58
// one curve of the position among all shares.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "chart_series.h"
#include "leader_records.h"
#include "stock.h"
#include "tech_indicator.h"

class CDIBSectionLite;

// The stock and its related stock, their history requests and the pushes
// merged into them.
class CLtzbDataSource {
 public:
  explicit CLtzbDataSource(IStockHolder* holder) : holder_(holder) {}
  ~CLtzbDataSource();
  CLtzbDataSource(const CLtzbDataSource&) = delete;
  CLtzbDataSource& operator=(const CLtzbDataSource&) = delete;

  // For a new stock: finds the related stock and asks for both histories.
  // A repeated set-up for the same stock keeps what it found.
  void SetUp(const ChartSources& sources);
  // Kind-55 pushes merged into the stocks, kind-56 answers taken off the
  // pending set; whether the packet was this source's.
  BOOL OnDataArrived(int kind, RcvDataPacket* packet);
  BOOL IsPending(unsigned id) const { return pending_.count(id) != 0; }
  void CancelAll(INetAsyncRequest* request);

  IStockObject* Object(int line) const { return objects_[line]; }
  CStock* Stock(int line) const { return stocks_[line]; }
  int Threshold(int line) const { return thresholds_[line]; }

 private:
  void Hold(int line, IStockObject* object);

  IStockHolder* holder_;
  DWORD stkId_ = 0;
  CStock related_;
  IStockObject* objects_[2] = {nullptr, nullptr};
  CStock* stocks_[2] = {nullptr, nullptr};
  IStockObject* previousRelated_ = nullptr;  // compared only, not held
  int thresholds_[2] = {0, 1};
  std::unordered_set<unsigned> pending_;
  INetAsyncRequest* request_ = nullptr;
};

class CLtzbIndicator : public CTechIndicator {
 public:
  CLtzbIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id);
  ~CLtzbIndicator() override;

  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  void SetRect(int left, int top, int right, int bottom) override;
  const char* GetHelpText() override;
  int OnStockChanged() override;
  void SubscribeData(ISubscriptionCollector* collector, int param) override;
  void OnDataArrived(int kind, RcvDataPacket* packet) override;
  BOOL IsPendingRequest(unsigned requestId) override;
  void DrawLegend(CDC* dc) override;
  void SyncParameters() override;
  void Draw(CDC* dc) override;
  BOOL CalcRange() override;

  // Copies the records of each line from its stock, with the latest push.
  void ReloadLtzbData();
  const std::vector<SQuillLtData>& Records(int line) const { return records_[line]; }
  const RECT& Box(int line) const { return boxes_[line]; }
  CLtzbDataSource& Source() { return source_; }
  // The name in the line's box, in the display's text.
  std::string BoxName(int line) const;
  void UseSources(const ChartSources& sources) { sources_ = sources; }
  // The option value the chart passes; kept only.
  void SetOption(int value) { option_ = value; }

 private:
  int Window() const;
  int StartBar();
  void DrawBox(CDC* dc, int line, float value);
  CDIBSectionLite* Picture(const std::string& path);

  int drawnFirst_ = -1, drawnLast_ = -1;
  int lines_;
  int columns_[2];
  RECT boxes_[2] = {};
  std::vector<SQuillLtData> records_[2];
  // What each line's records were copied from, so that an unchanged store
  // is not copied again.
  struct Copied {
    const void* history = nullptr;
    int count = -1;
    SQuillLtData latest{};
    bool hasLatest = false;
  } copied_[2];
  CLtzbDataSource source_;
  ChartSources sources_;
  int option_ = 0;
  std::map<std::string, std::unique_ptr<CDIBSectionLite>> pictures_;
};

// The message the embeddable chart passes its leader option with,
// registered once at start-up.
UINT GroupPercentageLineCategoryMessage();
