// Lets the user choose a province when the session library offers several
// servers and the server filter cannot decide alone. Without an answer it
// takes the highlighted province by itself after 30 seconds.
#pragma once

#include <string>
#include <vector>

#include "controls.h"
#include "dialog.h"
#include "server_list_record.h"
#include "updater_resource_ids.h"

class CUpdateServerDlg : public CDialog {
 public:
  enum : UINT { IDD = IDD_UPDATE_SERVER, IDC_SERVERS = 1256, IDC_COUNTDOWN = 1114 };
  enum : UINT_PTR { kCountdownTimer = 1001 };
  static constexpr int kCountdownSeconds = 30;

  struct ProvinceCount {
    UINT province;
    UINT count;
  };
  // The records' provinces with their numbers of servers, in the order in
  // which each province first occurs.
  static std::vector<ProvinceCount> CountProvinces(const ServerListRecord* records, int count);

  explicit CUpdateServerDlg(CWnd* parent = nullptr);
  ~CUpdateServerDlg() override;

  INT_PTR DoModal() override;

  UINT m_serviceId = 0;
  std::string m_serviceName;  // the caption
  std::vector<ProvinceCount> m_provinces;

 protected:
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  void OnOK() override;

 private:
  CListBox list_;
  int countdown_ = 0;
  HFONT font_ = nullptr;
};
