// The boards and stocks that 板块轮值表 and 资金流向 cover, from the board
// containers of the static data (行业, 概念, 地域 and the index family) and
// the host's code list, each resolved to its stock through the receiver.
#pragma once

#include <vector>

class CDomainContainer;
struct IBoardData;
struct IStkReceiver;
struct IStockObject;

// The container's boards in order, null for a board whose market code gives
// no stock (板块轮值表 counts those in its progress).
std::vector<IStockObject*> BoardStocksOf(const CDomainContainer& container, IStkReceiver* receiver);

// The container's domain whose market code is the board's, or null.
class CDomain;
const CDomain* DomainOfBoard(const CDomainContainer& container, IStockObject* board);

// 资金流向's entries in order: the boards of 行业, 地域 and 概念, the index
// family, then the code list (11-byte codes); a stock met twice keeps its
// first place.
std::vector<IStockObject*> FundFlowEntries(const CDomainContainer& trade, const CDomainContainer& region,
                                           const CDomainContainer& notion, const CDomainContainer& index,
                                           IBoardData* board, IStkReceiver* receiver);
