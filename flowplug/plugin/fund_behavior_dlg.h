// 资金行为分析: a modeless dialog of the plug-in object that holds the
// 资金流向 tool window (child 999) filling its client area. Closing it hides
// it; it lives until the plug-in object goes.
#pragma once

#include "dialog.h"

struct IPluginWindow;
struct ISubscriptionCollector;

class CFundBehaviorDlg : public CDialog {
 public:
  static constexpr UINT kTemplateId = 1041;
  static constexpr int kViewId = 999;

  CFundBehaviorDlg() = default;
  ~CFundBehaviorDlg() override;

  // Made modeless from the library's own layout.
  BOOL CreateFromModule(CWnd* parent);
  // The hosted 资金流向 window, or null when none could be made.
  IPluginWindow* View() const { return view_; }

  BOOL SubscribeData(ISubscriptionCollector* collector, int param);
  // The hosted window's answers; without a window a state is taken (1),
  // the record is empty (0) and the tag is 0.
  BOOL LoadState(const BYTE* state, int length, BOOL apply);
  int SaveState(BYTE* buffer, int size);
  int GetStateTag();

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  void PostNcDestroy() override {}

 private:
  void LayoutView();
  IPluginWindow* view_ = nullptr;
};
