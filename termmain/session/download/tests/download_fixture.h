// The world of the download tests: a work folder with its local database,
// a small security list of the two exchanges, the boards and the market-wide
// series, record packets as the market-data service delivers them, and the
// dialog as the frame opens it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database.h"
#include "download_dlg.h"
#include "packet_records.h"
#include "stock_container.h"
#include "support.h"

// The download dialog, created and shown over a request object; closed,
// with the box it may have left, at the end.
class ShownDownloadDialog {
 public:
  ~ShownDownloadDialog() { Close(); }
  bool Open(INetAsyncRequest* request) {
    RegisterDownloadResources(QUILL_BIN_DIR "/");
    dlg = new CDownloadDlg(nullptr, request);
    dlg->SetAutoDelete(TRUE);
    if (!dlg->Create(CDownloadDlg::IDD, nullptr)) return false;
    dlg->ShowWindow(SW_SHOW);
    window = dlg->m_hWnd;
    return true;
  }
  void Close() {
    if (::IsWindow(window)) {
      if (::IsWindow(dlg->FinishedBox())) ::DestroyWindow(dlg->FinishedBox());
      ::DestroyWindow(window);
    }
    window = 0;
  }
  void Press(UINT id) const { ::SendMessage(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  CDownloadDlg* dlg = nullptr;
  HWND window = 0;
};

class DownloadWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    stktest::ResetWorld(dir_.path() + "/");
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDB(error, sizeof error)) << error;
    db_ = AfxGetDB();
    // Markets in the order Shenzhen, Shanghai, boards: the groups follow it.
    for (const auto& [code, id] : std::vector<std::pair<const char*, DWORD>>{{"SZHQ000001", 11},
                                                                             {"SHHQ600000", 21},
                                                                             {"SZHQ000002", 12},
                                                                             {"BARDZ01001", 31},
                                                                             {"SHHQ600001", 22},
                                                                             {"Z_SADAPAN2", 41}})
      AfxGetStockContainer().Add(stktest::Info(code, id));
  }
  void TearDown() override {
    AfxReleaseDB();
    AfxDelDB();
    AfxGetStockContainer().RemoveAll();
  }

  static DWORD Market(const char* text) { return AfxMarketFromText(text); }

  // A part of a batch reply of day K-lines, as quotenet numbers it.
  RcvDataPacket* DayPart(const std::vector<kdata_t>& bars, int index, int count, unsigned kind = DATAKIND_KDATA) {
    RcvDataPacket* p = stktest::MakePacket(buffer_, kind, bars);
    p->m_nPartIndex = uint16_t(index);
    p->m_nPartCount = uint16_t(count);
    p->m_nRequestId = 500;
    p->m_nFlag = 1;
    return p;
  }
  int Stored(const char* code, unsigned kind = DATAKIND_KDATA) { return db_->CountRecords(int(kind), code); }

  stktest::TempDir dir_;
  CStDatabase* db_ = nullptr;
  CPacketBuffer buffer_;
};
