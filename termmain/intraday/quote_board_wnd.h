// Two small panels of the corner pages: the quote board, fifteen figures
// of the stock in three columns, and the name line with the stock's code,
// name and, when the host knows it, its industry board.
#pragma once

#include "stock_wnd.h"
#include "win_string.h"

class CQuoteBoardWnd : public CStockWnd {
 public:
  explicit CQuoteBoardWnd(IStockHolder* owner) : CStockWnd(owner) {}
  ~CQuoteBoardWnd() override = default;

  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnStockChanged(BOOL force) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CQuoteBoardWnd"; }
};

class CNameCodeWnd : public CStockWnd {
 public:
  explicit CNameCodeWnd(IStockHolder* owner) : CStockWnd(owner) {}
  ~CNameCodeWnd() override = default;

  void OnStockChanged(BOOL force) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CNameCodeWnd"; }

  const CString& GetBoardName() const { return boardName_; }

 private:
  CString boardName_;  // empty until the lookup succeeds for the stock
};
