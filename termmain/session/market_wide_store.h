// The store in which the stock objects look up the market-wide series of
// the indices (index_market_data.h): the receiver that was made last,
// until it goes.
#pragma once

struct IStkReceiver;

void SetMarketWideStore(IStkReceiver* receiver);
void ForgetMarketWideStore(IStkReceiver* receiver);
IStkReceiver* MarketWideStore();
