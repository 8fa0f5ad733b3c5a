// What the pool lists ask of the tools that own them. A tool window
// implements the one its list needs; the lists build and test without the
// tools.
#pragma once

class CString;
struct IStockObject;

// 行业龙头: shows a board (list kind 0) or a stock (kind 1) in its panes.
class DragonListOwner {
 public:
  virtual void ShowItem(IStockObject* item, int listKind, int showIndex) = 0;

 protected:
  ~DragonListOwner() = default;
};

// 技术决策 and 资金决策: shows the selected stock in both panes.
class DecisionListOwner {
 public:
  virtual void ShowStock(IStockObject* stock) = 0;

 protected:
  ~DecisionListOwner() = default;
};

// 化龙池: shows the stock of list 0 to 4, and tells list 4 which tab of
// the favourites (0) and the plates is current.
class BoardListOwner {
 public:
  virtual void ShowStock(IStockObject* stock, int listNumber) = 0;
  virtual int GetCurrentTab() = 0;
  // The name of the current tab's plate; out unchanged past the tabs.
  virtual void GetCurrentBoardName(CString* out) = 0;

 protected:
  ~BoardListOwner() = default;
};

// The 操盘精灵监控 pool window: shows the stock of pool 1, 2 or 3.
class SignalListOwner {
 public:
  virtual void ShowStock(IStockObject* stock, int pool) = 0;

 protected:
  ~SignalListOwner() = default;
};
