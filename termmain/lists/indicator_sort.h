// The indicator sort (指标排序计算): for every stock of the quote list, the
// reference values of the N-day columns computed from the stock's daily
// K-lines, on a worker thread that works on a private copy of the list and
// takes the list's lock only to write its results back and to sort.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sp_types.h"

class CStockContainer;
class CStockInfo;
struct IKDataObject;
struct IStkReceiver;
struct IStockObject;

// The day counts of the N-day columns.
struct NDayCounts {
  int diff = 1;         // variant 5
  int diffPercent = 1;  // variant 3
  int scope = 1;        // variant 11
};

// The index of the bar that the trade date has or would have among the
// day bars: the bar of that date, else the first later one, else one past
// the last. 0 for a series without bars.
int TodayBarIndex(IKDataObject* kdata, DWORD tradeDate);

// Writes into info the reference values that the N-day variants among
// columns need, from the day bars; values whose bars are missing stay.
void ComputeNDayReferences(IKDataObject* kdata, DWORD tradeDate, const std::vector<DWORD>& columns,
                           const NDayCounts& days, CStockInfo& info);

// Copies the five N-day reference values.
void CopyNDayReferences(const CStockInfo& from, CStockInfo& to);

// One run of the indicator sort. The view fills it on the user-interface
// thread, then hands it to IndicatorSortThread.
struct CIndicatorSortJob {
  CStockContainer* list = nullptr;
  IStkReceiver* receiver = nullptr;
  // The trade date is read from this container when the worker starts.
  CStockContainer* tradeDateSource = nullptr;
  std::vector<DWORD> columns;
  NDayCounts days;
  // Set while the worker should go on; the user's cancel clears it.
  std::atomic<int>* running = nullptr;
  // Called on the worker for each stock before it is computed (the view
  // notes it and posts itself a notice; the stock is lent for the call
  // only), at the end before the sort (the view sends the progress dialog
  // its cancel), and to sort the list under its lock.
  std::function<void(int index, IStockObject* stock)> progress;
  std::function<void()> finished;
  std::function<void()> sort;
  // How many stocks were computed in the last run.
  int computed = 0;

  void Run();
};

// What the progress dialog shows of the stock being computed. The worker
// names the stock while it holds it and posts the view a notice; the view
// reads the newest name when it serves the notice. No pointer to a stock
// waits in the message queue, so a notice served late, or never, neither
// reads a released stock nor keeps one alive.
class CSortProgressNote {
 public:
  // On the worker, with the stock held.
  void Put(IStockObject* stock);
  // The code and the name (code page 936) put last; false before any.
  bool Get(std::string& code, std::string& name) const;

 private:
  mutable std::mutex mu_;
  std::string code_, name_;
  bool set_ = false;
};

// The worker procedure: param is the job.
UINT IndicatorSortThread(void* param);
