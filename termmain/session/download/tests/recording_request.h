// A request object for the download tests: it records every batch request
// and cancel and answers with ids of its own, or 0 for the calls a test
// makes fail.
#pragma once

#include <set>
#include <vector>

#include "fake_net_request.h"

class RecordingRequest : public FakeNetRequest {
 public:
  struct Batch {
    HWND target = 0;
    std::vector<BatchItem> items;
    unsigned market = 0;
    int kind = 0;
    int flag = 0;
    int id = 0;  // what the call answered
  };
  std::vector<Batch> batches;
  std::vector<std::pair<unsigned, HWND>> cancelledBatches;
  std::set<size_t> failing;  // calls (counted from 0) that answer 0
  int nextId = 500;

  int RequestBatch(HWND target, const BatchItem* items, int count, unsigned market, int kind, int flag) override {
    Batch b;
    b.target = target;
    b.items.assign(items, items + count);
    b.market = market;
    b.kind = kind;
    b.flag = flag;
    b.id = failing.count(batches.size()) ? 0 : nextId++;
    batches.push_back(b);
    return b.id;
  }
  void CancelBatch(unsigned requestId, HWND target) override { cancelledBatches.emplace_back(requestId, target); }
};
