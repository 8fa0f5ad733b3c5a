// The child window through which a decision tool shows a terminal chart of
// one stock: it owns the embeddable chart the host makes inside it, keeps
// it sized to its client area, forwards the tool's requests, and passes
// the zoom keys pressed in it to a linked pane as well.
#pragma once

#include <string>

#include "wnd.h"

struct IStockChart;
struct IStockObject;

class CKLinePaneWnd : public CWnd {
 public:
  CKLinePaneWnd(CWnd* owner, const char* name, int techListFlag);
  ~CKLinePaneWnd() override;

  void SetNotifyWnd(CWnd* pane) { notify_ = pane; }
  int SetStock(IStockObject* stock);
  void SetChartMode(int mode);
  int AddTech(int indicatorId, int replace);
  int SaveState(BYTE* buffer, int size);
  BOOL LoadState(const BYTE* state, int length, BOOL apply);
  void PostToChart(UINT message, LPARAM lParam);
  IStockObject* GetStock();
  IStockChart* Chart() const { return chart_; }

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnDestroy() override;

 private:
  void DestroyChart();

  CWnd* owner_;
  IStockChart* chart_ = nullptr;
  std::string name_;
  CWnd* notify_ = nullptr;
  int techListFlag_;
};
