// The statistics dialogs opened modeless and shown, their buttons clicked
// and the service's replies delivered as the receiver does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fund_fixture.h"
#include "interval_stat_dlgs.h"
#include "quotenet_api.h"

namespace fundtest {

// Holds one modeless statistics dialog per test and drives it by window messages, the way its user
// and the data receiver would. OpenOver has to come first, since Click, Deliver and Text all go
// through the dialog it stores. TearDown destroys a window that is still open, then frees the
// object, and runs the base teardown last.
class StatDialogTest : public FundPanelTest {
 protected:
  void TearDown() override {
    if (dialog && ::IsWindow(dialog->m_hWnd)) dialog->DestroyWindow();
    dialog.reset();
    FundPanelTest::TearDown();
  }
  template <class Dialog, class Context>
  Dialog* OpenOver(UINT templateId, Context* context) {
    auto* d = new Dialog(context, frame);
    dialog.reset(d);
    EXPECT_TRUE(d->Create(templateId, frame));
    d->ShowWindow(SW_SHOWNOACTIVATE);
    Pump();
    return d;
  }
  void Click(UINT button) {
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(dialog->GetDlgItem(int(button))->m_hWnd));
  }
  template <class Record>
  void Deliver(unsigned kind, unsigned requestId, const std::vector<Record>& records, const char* key = "") {
    // The packet lives in this local buffer, which is enough because SendMessage returns only
    // after the dialog has handled it.
    std::vector<uint8_t> p = RecordPacket(kind, records, key);
    AsPacket(p)->m_nRequestId = requestId;
    static const UINT message = ::RegisterWindowMessage(kStkReceiverDataMessage);
    dialog->SendMessage(message, WPARAM(kind), LPARAM(AsPacket(p)));
  }
  std::string Text(UINT id) { return dialog->ControlText(id); }

  std::unique_ptr<CIntervalStatDlg> dialog;
};

}  // namespace fundtest
