/*
 * Holds one atomic pointer it does not own; forgetting a receiver clears it only if no other has
 * replaced it.
 */
#include "market_wide_store.h"

#include <atomic>

namespace {

std::atomic<IStkReceiver*> g_store{nullptr};

}  // namespace

void SetMarketWideStore(IStkReceiver* receiver) { g_store = receiver; }

void ForgetMarketWideStore(IStkReceiver* receiver) {
  IStkReceiver* expected = receiver;
  g_store.compare_exchange_strong(expected, nullptr);
}

IStkReceiver* MarketWideStore() { return g_store; }
