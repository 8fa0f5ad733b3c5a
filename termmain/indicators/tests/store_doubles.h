// The store around a test chart: a receiver that hands out the test's
// stock doubles by code and by StkID, the boards of shares, and a
// subscription collector that writes down what it is given and answers
// for the data sets the test makes available.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host_doubles.h"
#include "indicator_chart.h"
#include "session_services.h"

namespace indtest {

// Stands in for the stock store around a chart under test. The test fills public maps and sets
// first, and the doubles answer from them when the code under test asks. Receiver keeps raw
// pointers to stocks the test owns and adds a reference before handing one out, so the caller has
// one to release, while an unknown code or id gives null. Boards answers from its map from stock
// code to board code. Collector notes stocks in the order they arrive, so a test can compare the
// whole request list.
class Receiver : public qn_test::ReceiverDouble {
 public:
  std::map<std::string, PeriodStock*> stocks;
  IStockObject* GetStockByMarketCode(const char* code) override {
    auto it = stocks.find(code);
    if (it == stocks.end()) return nullptr;
    it->second->AddRef();
    return it->second;
  }
  // Compares the id the stock itself reports, not its key in the map. If two stocks share an id,
  // the one whose code sorts first wins, and a null entry in the map would crash here.
  IStockObject* GetStockById(uint32_t id) override {
    for (auto& [code, s] : stocks)
      if (s->GetStkID() == id) {
        s->AddRef();
        return s;
      }
    return nullptr;
  }
};

class Boards : public IBoardData {
 public:
  std::map<std::string, std::string> boardOf;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetBoardNames(char**) override { return 0; }
  void FreeBuffer(void**) override {}
  int GetBoardStocks(const char*, char**) override { return 0; }
  void FreeBuffer2(void**) override {}
  // A code not in the map returns FALSE and leaves the caller's buffer untouched. A longer board
  // code is cut to the slot and still ends in a zero.
  BOOL GetBoardIndexByStockCode(const char* code, char out[kCodeSlot]) override {
    auto it = boardOf.find(code);
    if (it == boardOf.end()) return FALSE;
    std::snprintf(out, kCodeSlot, "%s", it->second.c_str());
    return TRUE;
  }
  BOOL GetBoardIndexByBoardName(const char*, char*) override { return FALSE; }
  int GetAShareCodes(char**) override { return 0; }
  int GetCodesOfTypes(char**) override { return 0; }
  BOOL GetTradeBoardByStockCode(const char*, char*) override { return FALSE; }
};

class Collector : public ISubscriptionCollector {
 public:
  std::vector<std::pair<std::string, uint32_t>> added;
  std::set<int> available = {90, 132};
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Begin() override {}
  int Commit() override { return 0; }
  int AddKey(int, uint32_t, int, uint32_t, uint32_t) override { return 0; }
  int AddStock(int, IStockObject* s, uint32_t kind, uint32_t) override {
    added.emplace_back(s->GetStockMarketCode(), kind);
    return 1;
  }
  int AddFlagged(int, uint32_t, uint32_t, int) override { return 0; }
  void AddStocks(int, int, IStockObject**, uint32_t, uint32_t) override {}
  // Looks at the id alone, so a test switches a data set off by erasing its number from the set.
  BOOL IsKindAvailable(const char*, int dynamicId) override { return available.count(dynamicId) != 0; }
  BOOL HasDynamicData(uint32_t, int) override { return 0; }
  BOOL HasRequestKind(uint32_t, int) override { return 0; }
  int Reserved12(int, int) override { return 0; }
};

}  // namespace indtest
