// Keeps the day K-line replies of the quote service in the local database,
// as the terminal's history windows do, and remembers the request ids it
// stored.
#pragma once

#include <set>

#include "database.h"
#include "messages.h"
#include "quotenet_api.h"

class DayBarKeeper : public CMessageWindow {
 public:
  DayBarKeeper() { CreateMessageWindow("history"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessage(kStkReceiverDataMessage) && wParam == DATAKIND_KDATA && lParam) {
      const auto* p = reinterpret_cast<const RcvDataPacket*>(lParam);
      if (p->m_nRequestId && AfxGetDB() && AfxGetDB()->StoreRcvDataPacket(p) > 0) replies.insert(p->m_nRequestId);
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }
  std::set<uint32_t> replies;
};
