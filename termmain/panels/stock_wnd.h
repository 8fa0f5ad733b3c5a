// The base of the panels that show the stock of the chart or view that owns
// them; the stock is asked of the owner at each use, never kept.
#pragma once

#include <vector>

#include "base_wnd.h"
#include "minute_axis.h"
#include "stock_holder.h"

class CStockWnd : public CBaseWnd {
 public:
  explicit CStockWnd(IStockHolder* owner) : owner_(owner) {}

  virtual CStock* GetStock() { return owner_ ? owner_->GetStock() : nullptr; }
  IStockHolder* GetOwnerHolder() const { return owner_; }

  // The stock's two best-price order queues in hands; always TRUE.
  BOOL GetOrderQueues(OrderQueue* first, OrderQueue* second);
  // One series: per trading minute the day's volume ratio so far.
  BOOL BuildVolumeRatioSeries(std::vector<std::vector<float>>& series);
  int XToMinuteIndex(const RECT* area, int x) const { return ::XToMinuteIndex(area, x); }

 private:
  IStockHolder* owner_;
};

class CKData;

// An indicator object from outside the system that draws itself into the
// K-line chart; the slot order binds whoever supplies one. Nothing in the
// terminal adds any, so the list stays empty.
class CExtTechObject {
 public:
  virtual ~CExtTechObject() = default;
  // The K-line host's four entry points.
  virtual int DrawPanes(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int last, int cursor,
                        double min, double max, int paneIndex) = 0;
  virtual int DrawMain(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int last, int cursor,
                       double min, double max, int reserved1, int reserved2) = 0;
  virtual int DrawTitle(CDC* dc, RECT* titleBar, CKData* kdata, CStock* stock, int first, int last, int cursor,
                        double min, double max, int reserved1, int reserved2) = 0;
  virtual void ExtendRange(RECT* pane, CKData* kdata, CStock* stock, int first, int last, double* low,
                           double* high) = 0;
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  virtual void GetName(CString& name) = 0;
  virtual CWnd* CreateParameterPage(CWnd* parent) = 0;
  virtual UINT GetParameterTemplateId() = 0;
  virtual void ResetParameters() = 0;
  virtual void Refresh() = 0;
  virtual void ReleaseObject() = 0;
};

// The process-wide list: refreshed at every call, released and deleted at
// exit.
std::vector<CExtTechObject*>& GetExtTechList();
