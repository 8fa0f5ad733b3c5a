// The right-hand page of an intraday chart: the stock's name line over one
// of three tab sheets, chosen by the kind of the stock: the level-2 sheet
// (分笔, 逐笔, 资金) for a market that offers level-2 quotes, the index sheet
// (笔, 价, 分) for an index, the basic sheet (笔, 价, 分, 金) otherwise. Data,
// subscriptions, redraws and the minute cursor go to the sheet on show;
// the page keeps the sheet's current page in its state record and blob.
#pragma once

#include <cstdint>

#include "wnd.h"

class CBaseWnd;
class CBaseWndPlate;
class CNameCodeWnd;
class CTabSheet;
class IStockHolder;
struct ISubscriptionCollector;
struct RcvDataPacket;

// How the composite window keeps a child's layout between sessions: a blob
// of the child's own. Deleting through it deletes the child.
class IRlineBlob {
 public:
  virtual ~IRlineBlob() = default;
  // A new[] buffer of *outSize bytes, freed by the caller.
  virtual uint8_t* SaveBlob(int* outSize) = 0;
  virtual void LoadBlob(const void* data, int size) = 0;
  virtual int Reserved3() { return 0; }
  virtual int Reserved4() { return 0; }
};

class CRlineCornerPage : public CWnd, public IRlineBlob {
 public:
  static constexpr UINT kNameHeaderId = 1;
  static constexpr UINT kBasicPlateId = 2;
  static constexpr UINT kLevel2SheetId = 3;
  static constexpr UINT kIndexSheetId = 4;
  static constexpr int kHeaderHeight = 25;

  explicit CRlineCornerPage(IStockHolder* owner);
  ~CRlineCornerPage() override;
  CRlineCornerPage(const CRlineCornerPage&) = delete;
  CRlineCornerPage& operator=(const CRlineCornerPage&) = delete;

  virtual int SaveState(uint8_t* buffer, int size);
  virtual BOOL LoadState(const uint8_t* buffer, int size, BOOL apply);
  virtual const char* GetClassName() { return "CRlineCornerPage"; }

  uint8_t* SaveBlob(int* outSize) override;
  void LoadBlob(const void* data, int size) override;

  BOOL IsLevel2Stock();
  BOOL IsIndexStock();
  // Shows the sheet of the stock's kind, hides the others.
  void ShowSheetForStock();
  void SubscribeData(ISubscriptionCollector* collector, int cookie);
  void OnData(int kind, RcvDataPacket* packet);
  void RedrawNow(int hint);
  void OnMinuteCursor(int minute);
  BOOL SelectPage(int index);
  // The current page of the sheet on show; -1 while a sheet is missing.
  int GetCurPage();

  CNameCodeWnd* NameHeader() const { return nameHeader_; }
  CTabSheet* Level2Sheet() const { return level2Sheet_; }
  CBaseWndPlate* BasicPlate() const { return basicPlate_; }
  CTabSheet* BasicSheet() const { return basicSheet_; }
  CTabSheet* IndexSheet() const { return indexSheet_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

 private:
  BOOL BuildPages();
  void DestroyChildren();
  bool HasSheets() const { return basicSheet_ && level2Sheet_ && indexSheet_; }
  // The container that takes the panel calls now, and the sheet on show.
  CBaseWnd* ShownContainer();
  CTabSheet* ShownSheet();

  IStockHolder* owner_;
  CTabSheet* level2Sheet_ = nullptr;
  CBaseWndPlate* basicPlate_ = nullptr;
  CTabSheet* basicSheet_ = nullptr;  // owned by the basic plate
  CTabSheet* indexSheet_ = nullptr;
  CNameCodeWnd* nameHeader_ = nullptr;
};
