// 信息地雷: the information-mine items of one stock, newest first, with
// the body of the chosen one below them. Modeless: the chart's marker
// window makes it once, brings it back on the next item with SelectItem,
// and closing it only hides it. The index belongs to the marker window.
#pragma once

#include "commctrl.h"
#include "dialog.h"
#include "richedit.h"
#include "splitter_bar.h"

class CMineIndex;

class CInfoMineDlg : public CDialog {
 public:
  static constexpr UINT IDD = 326;
  static constexpr UINT IDC_BODY = 1360;
  static constexpr UINT IDC_SPLITTER = 1361;
  static constexpr UINT IDC_ITEMS = 1362;
  static constexpr int kSplitterMargin = 40;

  CInfoMineDlg(CMineIndex* index, int itemIndex, CWnd* parent = nullptr);

  // Refills the list and shows the item (an index into the records); -1
  // does nothing.
  void SelectItem(int index);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  CListCtrl& Items() { return list_; }
  CRichEditCtrl& Body() { return body_; }
  CSplitterBar& Splitter() { return splitter_; }
  // The id whose body was last asked for (-1: none yet).
  int LastRequestedId() const { return lastRequested_; }

 protected:
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void FillList();
  void ShowItem(int index);
  void SelectRowOf(int index);
  void SetSplitterRange();
  void OnSplitterMoved(int delta);

  CMineIndex* index_;
  int first_;
  int lastRequested_ = -1;
  CListCtrl list_;
  CRichEditCtrl body_;
  CSplitterBar splitter_;
};
