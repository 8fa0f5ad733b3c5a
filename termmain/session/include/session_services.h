// The services that the host hands to windows and plug-ins besides the
// receiver and its stock objects (quotenet's stk_receiver.h): board data,
// the user's plates and favourites, the stock navigator, the subscription
// collector and the drawing-tool registry, with the ids by which they are
// asked for.
//
// Buffers that these services hand out are single allocations of
// fixed-width, zero-padded text slots (32 bytes for names, 11 for market
// codes); the caller frees them with the service's FreeBuffer or with
// IHostServices::FreeBuffer. Texts are code page 936.
#pragma once

#include <cstdint>

#include "com_base.h"
#include "net_async_request.h"
#include "packet_records.h"
#include "stk_receiver.h"
#include "stock_objects.h"

struct ICommandItem;
struct ICommandHandler;
struct IHostServices;

constexpr GUID SID_BoardData = wp::MakeGuid("{F7F0606C-8539-44D6-96A8-5FDF595FEE72}");
constexpr IID IID_IBoardData = wp::MakeGuid("{41A04C93-0D67-4239-A6DF-8AE4731D95D3}");
constexpr GUID SID_StockGroups = wp::MakeGuid("{B590E454-5134-4C97-92DB-1B6FB3E39BDD}");
constexpr IID IID_IStockGroups = wp::MakeGuid("{AD8C55ED-2CD9-4204-A12E-B63ADADD4B18}");
constexpr CLSID CLSID_StockNavigator = wp::MakeGuid("{863940E1-ECB9-4AD8-876B-E96A3CF451DA}");
constexpr IID IID_IStockNavigator = wp::MakeGuid("{C0E01A88-6258-4E72-A56C-BBC18BB5BDC5}");
constexpr IID IID_IStockSequence = wp::MakeGuid("{92E5918C-64CD-475F-A395-AD3A3A18502B}");
constexpr CLSID CLSID_SubscriptionCollector = wp::MakeGuid("{2EB5114C-A127-4299-84CF-F2627FB6F71D}");
constexpr IID IID_ISubscriptionCollector = wp::MakeGuid("{53DC5885-480B-4BAD-A660-2416ECA5336B}");
constexpr CLSID CLSID_DrawToolRegistry = wp::MakeGuid("{08B8F856-B425-4D56-A623-3F746BAA40E3}");
constexpr IID IID_IDrawToolRegistry = wp::MakeGuid("{740280EA-4DC9-46B6-B64A-A280AAAAFAF0}");

constexpr size_t kNameSlot = 32;
constexpr size_t kCodeSlot = 11;

struct IBoardData : IUnknown {
  virtual int GetBoardNames(char** out) = 0;
  virtual void FreeBuffer(void** buffer) = 0;
  virtual int GetBoardStocks(const char* board, char** out) = 0;
  virtual void FreeBuffer2(void** buffer) = 0;
  virtual BOOL GetBoardIndexByStockCode(const char* code, char out[kCodeSlot]) = 0;
  virtual BOOL GetBoardIndexByBoardName(const char* name, char out[kCodeSlot]) = 0;
  virtual int GetAShareCodes(char** out) = 0;
  virtual int GetCodesOfTypes(char** out) = 0;
  virtual BOOL GetTradeBoardByStockCode(const char* code, char out[256]) = 0;

 protected:
  virtual ~IBoardData() = default;
};

struct IStockGroups : IUnknown {
  virtual BOOL PlateExists(const char* name) = 0;
  virtual int AddPlate(const char* name) = 0;
  virtual int RemovePlate(const char* name) = 0;
  virtual int GetPlateNames(char** out) = 0;
  virtual void FreeBuffer(void** buffer) = 0;
  virtual int AddStocksToPlate(const char* name, IStockObject** stocks, int n) = 0;
  virtual int RemoveStocksFromPlate(const char* name, IStockObject** stocks, int n) = 0;
  virtual int AddStocksToFavourites(IStockObject** stocks, int n) = 0;
  virtual int RemoveStocksFromFavourites(IStockObject** stocks, int n) = 0;
  virtual int SaveStocksAsPlate(HWND parent, IStockObject** stocks, int n) = 0;
  virtual int GetFavouriteStocks(char** out) = 0;
  virtual void FreeBuffer2(void** buffer) = 0;
  virtual int GetPlateStocks(const char* name, char** out) = 0;

 protected:
  virtual ~IStockGroups() = default;
};

// A stock list that offers the stocks before and after one of its stocks.
struct IStockSequence : IUnknown {
  virtual IStockObject* GetPrevStock(IStockObject* current) = 0;
  virtual IStockObject* GetNextStock(IStockObject* current) = 0;

 protected:
  ~IStockSequence() = default;
};

struct IStockNavigator : IUnknown {
  virtual void Remove(IStockSequence* sequence) = 0;
  virtual void SetActive(IStockSequence* sequence) = 0;
  virtual IStockSequence* GetActive() = 0;
  virtual ~IStockNavigator() = default;
  virtual void AddFront(IStockSequence* sequence) = 0;
};

struct ISubscriptionCollector : IUnknown {
  virtual void Begin() = 0;
  virtual int Commit() = 0;
  virtual int AddKey(int reserved, uint32_t key, int ignored, uint32_t kind, uint32_t subKey) = 0;
  virtual int AddStock(int reserved, IStockObject* stock, uint32_t kind, uint32_t subKey) = 0;
  virtual int AddFlagged(int reserved, uint32_t key, uint32_t kind, int ignored) = 0;
  virtual void AddStocks(int reserved, int count, IStockObject** stocks, uint32_t kind, uint32_t subKey) = 0;
  virtual BOOL IsKindAvailable(const char* stockKey, int dynamicId) = 0;
  virtual BOOL HasDynamicData(uint32_t market, int dynamicId) = 0;
  virtual BOOL HasRequestKind(uint32_t market, int kind) = 0;
  virtual int Reserved12(int a, int b) = 0;
  virtual ~ISubscriptionCollector() = default;
};

struct HDC__;  // the window library's device context
struct IKLineGraph;
struct DrawContext;
struct IDrawLineList;
struct IDrawTool;

// A line drawn on a K-line chart's price pane, an object of the drawing-tool
// provider. Its slots 7 and 15 are the provider's own.
struct IDrawLine : IUnknown {
  // Clipped to the price pane.
  virtual void Draw(HDC__* dc, const RECT* pricePane) = 0;
  // The line deletes itself.
  virtual void Destroy() = 0;
  virtual IDrawTool* GetTool() = 0;
  virtual int Reserved7() = 0;
  // 0 a miss, 1 on the line, 2 on one of its handles (client coordinates).
  virtual int HitTest(int x, int y) = 0;
  virtual void SetSelected(BOOL selected) = 0;
  virtual void SetColour(COLORREF colour) = 0;
  virtual COLORREF GetColour() = 0;
  virtual void FinishDrawing() = 0;
  virtual BOOL IsDrawing() = 0;
  // Moves the line, or the handle at the point, with the mouse.
  virtual void BeginDrag(int x, int y) = 0;
  virtual int Reserved15() = 0;
  // 0 for a line that is to be dropped (one never finished).
  virtual BOOL IsComplete() = 0;
  virtual void SetWidth(int width) = 0;

 protected:
  ~IDrawLine() = default;
};

// A drawing tool of the provider: the registry keeps it by its name (UTF-8
// here; code page 936 in the line files), the chart's line store asks it
// for new lines and to read and write theirs. Its slot 12 is the
// provider's own.
struct IDrawTool : IUnknown {
  virtual BOOL Initialize(IHostServices* host) = 0;
  // The tool deletes itself.
  virtual void Destroy() = 0;
  virtual const char* GetName() = 0;
  // Non-zero: the chart is asked (IKLineGraph::CanDraw) before a line starts.
  virtual BOOL NeedsChartCheck() = 0;
  // A new line begun at the client point; non-zero with *out set.
  virtual BOOL CreateLine(int x, int y, IKLineGraph* chart, DrawContext* context, IDrawLine** out,
                          IDrawLineList* list) = 0;
  // One line read from the open file at its position.
  virtual BOOL LoadLine(HANDLE file, IDrawLine** out, DrawContext* context, IKLineGraph* chart,
                        IDrawLineList* list) = 0;
  // The line's data written at the file's position; failures show in the
  // file handle (wp::FileWriteFailed).
  virtual void SaveLine(HANDLE file, IDrawLine* line, IKLineGraph* chart) = 0;
  // Fills the tool's command code; non-zero when it has one.
  virtual BOOL GetCommandCode(int* code) = 0;
  virtual int Reserved12() = 0;
  // The bytes written, negative on failure.
  virtual int SaveLineToBuffer(IDrawLine* line, BYTE* buffer, int room) = 0;
  virtual BOOL LoadLineFromBuffer(IDrawLine** out, DrawContext* context, IKLineGraph* chart, IDrawLineList* list,
                                  const BYTE* data, int size, BOOL apply) = 0;

 protected:
  ~IDrawTool() = default;
};

using DrawToolPosition = void*;

struct IDrawToolRegistry : IUnknown {
  // 0 registered (or already), 1 another tool has the name, 2 refused.
  virtual int RegisterTool(IDrawTool* tool) = 0;
  virtual IDrawTool* FindTool(const char* name) = 0;
  virtual DrawToolPosition GetHeadPosition() = 0;
  virtual IDrawTool* GetNextTool(DrawToolPosition* position) = 0;
  virtual int Reserved7() = 0;
  virtual IDrawTool* GetToolAt(int index) = 0;
  virtual int Reserved9() = 0;
  virtual int Reserved10() = 0;
  virtual void AddToolCommands(ICommandItem* parent, ICommandHandler* handler, BOOL asMenu, int groupSize,
                               ICommandHandler* extraHandler) = 0;
  virtual BOOL IsToolBarShown() = 0;
  virtual ~IDrawToolRegistry() = default;
};
