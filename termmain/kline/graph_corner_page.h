// The page at the side of the K-line chart: the stock's name line over one
// of three tab sheets, chosen by the kind of the stock: the index sheet
// for an index, the full sheet (分笔, 逐笔, 财务, 筹码, 资金) for a market
// that offers level-2 quotes, the basic sheet (笔, 价, 分, 筹, 金)
// otherwise. Stock changes, data, subscriptions and the chart's cursor go
// to the sheet on show only; the state record keeps its tab.
#pragma once

#include <cstdint>

#include "kline_corner_codes.h"
#include "wnd.h"

class CBaseWnd;
class CNameCodeWnd;
class CTabSheet;
class IStockHolder;
struct DrawContext;
struct ISubscriptionCollector;
struct RcvDataPacket;

// The panels of later modules stand behind these makers; a maker that
// gives null leaves its page empty. Each new panel is not yet a window.
struct KLineCornerPanels {
  CBaseWnd* (*financial)(IStockHolder* holder, DrawContext* context) = nullptr;   // 财务
  CBaseWnd* (*chips)(IStockHolder* holder, DrawContext* context) = nullptr;       // 筹码, 筹
  CBaseWnd* (*fundFlow)(IStockHolder* holder, DrawContext* context) = nullptr;    // 资金, 金
  CBaseWnd* (*level1)(IStockHolder* holder, DrawContext* context, int mode) = nullptr;  // 笔 价 分
};
KLineCornerPanels& CornerPanels();
void ResetCornerPanels();

class CGraphCornerPage : public CWnd {
 public:
  static constexpr UINT kNameHeaderId = 1;
  static constexpr UINT kBasicSheetId = 2;
  static constexpr UINT kFullSheetId = 3;
  static constexpr UINT kIndexSheetId = 4;
  static constexpr int kHeaderHeight = 25;

  CGraphCornerPage(IStockHolder* holder, DrawContext* context);
  ~CGraphCornerPage() override;
  CGraphCornerPage(const CGraphCornerPage&) = delete;
  CGraphCornerPage& operator=(const CGraphCornerPage&) = delete;

  virtual const char* GetClassName() { return "CGraphCornerPage"; }
  BOOL CreateChild(const RECT& rect, CWnd* parent, UINT id);

  void OnStockChanged();
  void OnCursorMoved();
  void SubscribeData(ISubscriptionCollector* collector, int param);
  int OnData(int kind, RcvDataPacket* packet);
  int SaveState(uint8_t* buffer, int size);
  int LoadState(const uint8_t* data, int size, BOOL apply);
  void SetCaptions();

  // The sheet the stock takes (null while one is missing).
  CTabSheet* ShownSheet();
  CNameCodeWnd* NameHeader() const { return nameHeader_; }
  CTabSheet* FullSheet() const { return fullSheet_; }
  CTabSheet* BasicSheet() const { return basicSheet_; }
  CTabSheet* IndexSheet() const { return indexSheet_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

 private:
  BOOL BuildPanels();
  void DestroyChildren();
  bool Complete() const { return nameHeader_ && fullSheet_ && basicSheet_ && indexSheet_; }
  bool IsLevel2Stock();

  IStockHolder* holder_;
  CTabSheet* fullSheet_ = nullptr;
  CTabSheet* basicSheet_ = nullptr;
  CTabSheet* indexSheet_ = nullptr;
  CNameCodeWnd* nameHeader_ = nullptr;
  DrawContext* context_;
};
