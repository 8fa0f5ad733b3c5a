/*
 * Turns board containers and the host's code list into stock pointers through one shared look-up,
 * and leads from a stock back to its domain by market code. Without a receiver the first list
 * holds only nulls and the combined one is empty.
 */
#include "fund_flow_boards.h"

#include <unordered_set>

#include "domain.h"
#include "session_services.h"
#include "stk_receiver.h"

namespace {

// Gives the look-up's reference back at once, so callers hold a bare pointer and must not release
// it.
IStockObject* StockOf(IStkReceiver* receiver, const char* marketCode) {
  IStockObject* stock = receiver && marketCode ? receiver->GetStockByMarketCode(marketCode) : nullptr;
  if (stock) stock->Release();
  return stock;
}

}  // namespace

std::vector<IStockObject*> BoardStocksOf(const CDomainContainer& container, IStkReceiver* receiver) {
  std::vector<IStockObject*> out;
  out.reserve(size_t(container.GetSize()));
  for (int i = 0; i < container.GetSize(); ++i)
    out.push_back(StockOf(receiver, container.ElementAt(i).GetMarketCode().c_str()));
  return out;
}

// The result points into container and lasts no longer than that does.
const CDomain* DomainOfBoard(const CDomainContainer& container, IStockObject* board) {
  const char* code = board ? board->GetStockMarketCode() : nullptr;
  if (!code) return nullptr;
  for (int i = 0; i < container.GetSize(); ++i)
    if (container.ElementAt(i).GetMarketCode() == code) return &container.ElementAt(i);
  return nullptr;
}

std::vector<IStockObject*> FundFlowEntries(const CDomainContainer& trade, const CDomainContainer& region,
                                           const CDomainContainer& notion, const CDomainContainer& index,
                                           IBoardData* board, IStkReceiver* receiver) {
  std::vector<IStockObject*> out;
  std::unordered_set<IStockObject*> seen;
  // insert tells whether the stock is new: A, B, A leaves A, B.
  auto add = [&](IStockObject* stock) {
    if (stock && seen.insert(stock).second) out.push_back(stock);
  };
  for (const CDomainContainer* c : {&trade, &region, &notion, &index})
    for (IStockObject* stock : BoardStocksOf(*c, receiver)) add(stock);
  char* codes = nullptr;
  const int count = board ? board->GetCodesOfTypes(&codes) : 0;
  if (!codes) return out;
  for (int i = 0; i < count; ++i) {
    // Entry 2 covers bytes 22 to 32 of the list; the twelfth byte here stays zero and ends the
    // string.
    char code[12] = {};
    std::copy(codes + 11 * size_t(i), codes + 11 * size_t(i) + 11, code);
    add(StockOf(receiver, code));
  }
  board->FreeBuffer2(reinterpret_cast<void**>(&codes));
  return out;
}
