// The connect dialog: one panel per configured quote service with the
// server it reached and its state, and a button that connects or
// disconnects it by hand. Disconnecting by hand stops the main frame's
// automatic reconnection; connecting by hand starts it again.
#pragma once

#include <memory>
#include <vector>

#include "gui_button.h"
#include "gui_check_box.h"
#include "net_notify_sink.h"
#include "static_ex.h"
#include "dialog.h"

class CConnectPanel : public CDialog {
 public:
  static constexpr UINT IDD = 104;
  enum : UINT { IDC_SERVER = 1516, IDC_STATE = 1178, IDC_TOGGLE = 1027, IDC_CHOOSE = 1028, IDC_AUTO = 1029 };

  CConnectPanel();
  void SetServiceId(int id) { serviceId_ = id; }
  int ServiceId() const { return serviceId_; }
  void UpdateState();
  CString StateText() const;
  COLORREF StateColour() const { return state_.GetTextColor(); }
  CString ButtonText() const;
  CString ServerText() const;

  int m_nAutoConnect = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void OnConnectToggle();
  void ConnectService();
  void SetState(const char* text, COLORREF colour);

  int serviceId_ = 0;
  CStaticEx server_, state_;
  CGuiButton toggle_, choose_;
  CGuiCheckBox auto_;
};

class CConnectDlg : public CDialog, private INetNotifySink {
 public:
  static constexpr UINT IDD = 103;
  static constexpr int kPanelStep = 75;

  explicit CConnectDlg(CWnd* parent = nullptr);
  ~CConnectDlg() override;
  const std::vector<std::unique_ptr<CConnectPanel>>& Panels() const { return panels_; }

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  void PostNcDestroy() override;

 private:
  void OnNetNotify(int notifyKind, int serviceId, const char* text, int code, int state) override;

  CGuiButton close_;
  std::vector<std::unique_ptr<CConnectPanel>> panels_;
  bool sinkRegistered_ = false;
};

void RegisterConnectDialogs();
