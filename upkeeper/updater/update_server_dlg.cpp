/*
 * Offers the provinces that have servers in a list box, with a countdown that confirms the
 * highlighted one. The caller fills m_provinces, which CountProvinces can make from the server
 * records, and m_serviceName before DoModal. The OK button and the timer both end in OnOK, which
 * stores the province through WriteChosenProvince; the caller gets only IDOK and has to pick the
 * server from the stored choice.
 */
#include "update_server_dlg.h"

#include <algorithm>

#include "gdi.h"
#include "number_formats.h"
#include "region_groups.h"
#include "server_filter.h"
#include "template_dialog.h"
#include "ui_resource.h"

// Null records give an empty result. Records from provinces 5, 9 and 5 give {5, 2} and {9, 1}.
std::vector<CUpdateServerDlg::ProvinceCount> CUpdateServerDlg::CountProvinces(const ServerListRecord* records,
                                                                              int count) {
  std::vector<ProvinceCount> out;
  for (int i = 0; records && i < count; ++i) {
    UINT province = ServerProvince(records[i]);
    auto it = std::find_if(out.begin(), out.end(), [&](const ProvinceCount& p) { return p.province == province; });
    if (it == out.end()) out.push_back({province, 1});
    else ++it->count;
  }
  return out;
}

CUpdateServerDlg::CUpdateServerDlg(CWnd* parent) : CDialog(IDD, parent) {}

CUpdateServerDlg::~CUpdateServerDlg() {
  if (font_) ::DeleteObject(font_);
}

INT_PTR CUpdateServerDlg::DoModal() { return DoModalFromResource(*this, IDD); }

BOOL CUpdateServerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  IUIResource* resources = GetUIResource();
  if (resources && !font_) font_ = resources->CreateFontCopy();
  if (font_) {
    SetFont(CFont::FromHandle(font_), FALSE);
    SendDlgItemMessage(IDC_SERVERS, WM_SETFONT, WPARAM(font_), FALSE);
    SendDlgItemMessage(IDC_COUNTDOWN, WM_SETFONT, WPARAM(font_), FALSE);
  }
  SetWindowText(m_serviceName.c_str());
  const DWORD chosen = ReadChosenProvince();
  list_.SubclassDlgItem(IDC_SERVERS, this);
  bool selected = false;
  for (const ProvinceCount& p : m_provinces) {
    if (p.count == 0) continue;
    std::string text = GetRegionName(p.province) + FormatNumbers("服务器（%u个）", {p.count});
    int item = list_.AddString(text.c_str());
    // The province travels with the item, so OnOK does not depend on the order of the list.
    list_.SetItemData(item, DWORD_PTR(p.province));
    if (p.province == chosen) {
      list_.SetCurSel(item);
      selected = true;
    }
  }
  if (!selected) list_.SetCurSel(0);
  countdown_ = kCountdownSeconds;
  SetTimer(kCountdownTimer, 1000);
  return TRUE;
}

void CUpdateServerDlg::OnTimer(UINT_PTR id) {
  if (id != kCountdownTimer) {
    CDialog::OnTimer(id);
    return;
  }
  // Shows the number, then lowers it: the first tick shows 30, the thirtieth shows 1, and the one
  // after that confirms.
  if (countdown_ > 0) {
    std::string format;
    if (IUIResource* resources = GetUIResource())
      resources->GetString(format, AfxGetInstanceHandle(), IDS_SERVER_COUNTDOWN);
    SetDlgItemText(IDC_COUNTDOWN, FormatNumbers(format, {countdown_}).c_str());
    --countdown_;
    return;
  }
  KillTimer(kCountdownTimer);
  if (CWnd* note = GetDlgItem(IDC_COUNTDOWN)) note->ShowWindow(SW_HIDE);
  OnOK();
}

void CUpdateServerDlg::OnOK() {
  int item = list_.m_hWnd ? list_.GetCurSel() : -1;
  // With nothing selected the dialog stays open and no choice is stored.
  if (item < 0) return;
  WriteChosenProvince(DWORD(list_.GetItemData(item)));
  EndDialog(IDOK);
}
