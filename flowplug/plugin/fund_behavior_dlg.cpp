/*
 * Hosts one tool window in a modeless dialog and hands subscription and saved-state calls on to
 * it. OnInitDialog makes the window through the tool table's makers and keeps it in view_;
 * LayoutView then stretches it over the client area whenever the dialog is sized. OnDestroy clears
 * view_, after which the forwarding calls give their no-window answers.
 */
#include "fund_behavior_dlg.h"

#include "flow_tools.h"
#include "frame_window.h"
#include "fund_flow_plugin.h"
#include "resources.h"

CFundBehaviorDlg::~CFundBehaviorDlg() {
  // Destroyed while the object is still a CFundBehaviorDlg, so that its own OnDestroy runs; from
  // the base destructor the override would no longer be reached.
  if (m_hWnd) DestroyWindow();
}

BOOL CFundBehaviorDlg::CreateFromModule(CWnd* parent) {
  const DialogTemplate* layout = wp::ui::FindDialogIn(FlowModule(), 0, kTemplateId);
  return layout && CreateIndirect(*layout, parent);
}

BOOL CFundBehaviorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const FlowToolMaker maker = FlowToolMakerOf(kSlotFundFlow);
  // makeChild takes the child id itself; makeHidden has no id parameter, so the id is set on the
  // finished window below.
  if (maker.makeChild) {
    view_ = maker.makeChild(this, kViewId);
  } else if (maker.makeHidden) {
    view_ = maker.makeHidden(this);
  }
  if (view_ && view_->GetHwnd()) {
    ::SetWindowLongPtr(view_->GetHwnd(), GWL_ID, LONG_PTR(kViewId));
    LayoutView();
    ::ShowWindow(view_->GetHwnd(), SW_SHOW);
  }
  return TRUE;
}

// The hosted window goes with the dialog's and deletes itself.
void CFundBehaviorDlg::OnDestroy() {
  view_ = nullptr;
  CDialog::OnDestroy();
}

// Hiding keeps the hosted window and its state for the next ShowFundBehaviorDlg.
void CFundBehaviorDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CFundBehaviorDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  LayoutView();
}

void CFundBehaviorDlg::LayoutView() {
  // A size message can come before OnInitDialog has set view_.
  if (!view_ || !view_->GetHwnd() || !m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  ::MoveWindow(view_->GetHwnd(), client.left, client.top, client.Width(), client.Height(), TRUE);
}

BOOL CFundBehaviorDlg::SubscribeData(ISubscriptionCollector* collector, int param) {
  void* p = nullptr;
  if (!view_ || view_->QueryInterface(IID_IDataSubscription, &p) != S_OK || !p) return 0;
  return static_cast<IDataSubscription*>(p)->SubscribeData(collector, param);
}

BOOL CFundBehaviorDlg::LoadState(const BYTE* state, int length, BOOL apply) {
  void* p = nullptr;
  if (!view_ || view_->QueryInterface(IID_IPersistState, &p) != S_OK || !p) return 1;
  return static_cast<IPersistState*>(p)->LoadState(state, length, apply);
}

int CFundBehaviorDlg::SaveState(BYTE* buffer, int size) {
  void* p = nullptr;
  if (!view_ || view_->QueryInterface(IID_IPersistState, &p) != S_OK || !p) return 0;
  return static_cast<IPersistState*>(p)->SaveState(buffer, size);
}

int CFundBehaviorDlg::GetStateTag() {
  void* p = nullptr;
  if (!view_ || view_->QueryInterface(IID_ITaggedState, &p) != S_OK || !p) return 0;
  return static_cast<ITaggedState*>(p)->GetStateTag();
}
