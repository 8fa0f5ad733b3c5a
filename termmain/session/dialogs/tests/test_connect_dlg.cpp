/*
 * Checks the connection dialog against a fake request object: what each service's panel shows, and
 * what its button does to the service and to the profile's reconnect state. The fixture installs
 * the fake as the process-wide request and takes it out again, as it dies with the fixture. Tests
 * fill the fake before they open the dialog, because the panels are expected to be right without
 * any notice. After that they click through Qt or send notices with Notify, and compare texts,
 * colours and the button.
 */
#include <cstring>

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "clock_timer.h"
#include "connect_dlg.h"
#include "fake_net_request.h"
#include "net_notify_sink.h"
#include "profile.h"
#include "server_config.h"
#include "skin_test_util.h"
#include "temp_folder.h"
#include "terminal_globals.h"
#include "ui_qt.h"

namespace {

using quill::settings::GetServerConfig;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

ServiceInfo Info(const char* name) {
  ServiceInfo info{};
  // The copy stops one byte short of the field and info starts zeroed, so a name that is too long
  // is cut but still ends in a zero.
  std::strncpy(info.serverName, name, sizeof info.serverName - 1);
  std::strncpy(info.serverHost, "127.0.0.1", sizeof info.serverHost - 1);
  info.serverPort = 4010;
  return info;
}

class ConnectDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    GetServerConfig().SetAppFolder(program_.path() + "/");
    // The order sets the panels' order: panel 0 is service 5, panel 1 is service 6 and panel 2 is
    // service 7.
    GetServerConfig().m_serverTypes = {5, 6, 7};
    SetNetRequest(&net_);
    // Neither a disconnect nor a connect click is expected to leave this state, so the tests can
    // tell that a click changed it.
    AfxGetProfile().SetReconnectState(RECONNECT_RETRYING);
  }
  void TearDown() override {
    // The dialog deletes itself with its window, so dlg_ may dangle while it is not null. The
    // window handle tells whether the dialog still exists.
    if (dlg_ && ::IsWindow(window_)) ::DestroyWindow(window_);
    // Comes after the window is destroyed, so the request that holds the dialog's sink is still
    // set while the dialog closes.
    SetNetRequest(nullptr);
    GetServerConfig().SetAppFolder("");
    AfxGetProfile().SetReconnectState(RECONNECT_IDLE);
  }
  // The dialog as the main frame makes it: modeless, deleting itself.
  void Open() {
    dlg_ = new CConnectDlg;
    ASSERT_TRUE(dlg_->Create(CConnectDlg::IDD));
    window_ = dlg_->m_hWnd;
  }
  // at() throws for a missing panel instead of reading past the list.
  CConnectPanel& Panel(size_t i) { return *dlg_->Panels().at(i); }
  void Click(CConnectPanel& panel) {
    CWnd* button = panel.GetDlgItem(CConnectPanel::IDC_TOGGLE);
    // The click enters through the Qt widget, as a user's would; the pump then delivers what it
    // posted before the test looks at the result.
    QTest::mouseClick(wp::ui::WidgetOf(button->m_hWnd), Qt::LeftButton);
    wp::PumpMessages();
  }
  bool ButtonEnabled(CConnectPanel& panel) { return panel.GetDlgItem(CConnectPanel::IDC_TOGGLE)->IsWindowEnabled(); }

  TempFolder program_;
  FakeNetRequest net_;
  CConnectDlg* dlg_ = nullptr;
  HWND window_ = 0;
};

TEST_F(ConnectDialog, OnePanelPerServiceSeventyFivePixelsApartShowingItsState) {
  net_.infos[5] = Info("上海电信一");
  net_.connected[5] = 1;
  net_.infos[7] = Info("深圳联通二");
  net_.connected[7] = 0;
  // Service 6 never connected: no record.
  Open();
  ASSERT_EQ(dlg_->Panels().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    CRect r;
    Panel(i).GetWindowRect(&r);
    dlg_->ScreenToClient(&r);
    // In client coordinates the three tops are 0, 75 and 150.
    EXPECT_EQ(r.top, int(75 * i)) << i;
    EXPECT_EQ(r.left, 0) << i;
    EXPECT_EQ(Panel(i).ServiceId(), GetServerConfig().m_serverTypes[i]);
  }
  EXPECT_EQ(Panel(0).ServerText(), "上海电信一");
  EXPECT_EQ(Panel(0).StateText(), "己连接");
  EXPECT_EQ(Panel(0).StateColour(), kBlack);
  EXPECT_EQ(Panel(0).ButtonText(), "断开连接");
  // Without a record the panel keeps empty texts and its template button. Service 7 differs: it
  // has a record with connected at 0, so it shows the red state.
  EXPECT_EQ(Panel(1).ServerText(), "");
  EXPECT_EQ(Panel(1).StateText(), "");
  EXPECT_EQ(Panel(1).ButtonText(), "开始连接") << "the template's text";
  EXPECT_EQ(Panel(2).ServerText(), "深圳联通二");
  EXPECT_EQ(Panel(2).StateText(), "己断开");
  EXPECT_EQ(Panel(2).StateColour(), kRed);
  EXPECT_EQ(Panel(2).ButtonText(), "开始连接");
  EXPECT_EQ(net_.sinks.size(), 1u) << "the dialog follows the state notices";
}

TEST_F(ConnectDialog, DisconnectingByHandStopsTheReconnectionAndConnectingStartsIt) {
  net_.infos[5] = Info("上海电信一");
  net_.connected[5] = 1;
  Open();
  // closeResult is 1 here, so the fake also sets connected[5] to 0, and the connection attempt
  // further down returns 0.
  Click(Panel(0));
  EXPECT_EQ(net_.closes, std::vector<int>{5});
  EXPECT_EQ(AfxGetProfile().GetReconnectState(), RECONNECT_USER_OFF);
  EXPECT_EQ(Panel(0).StateText(), "服务器已断开！");
  EXPECT_EQ(Panel(0).StateColour(), kRed);
  EXPECT_EQ(Panel(0).ButtonText(), "开始连接");
  EXPECT_TRUE(ButtonEnabled(Panel(0)));

  // The attempt does not finish at once: its text shows in red and the
  // button waits for the service's next state notice.
  net_.lastText = "正在连接行情服务器";
  Click(Panel(0));
  EXPECT_EQ(net_.connects, std::vector<int>{5});
  EXPECT_EQ(AfxGetProfile().GetReconnectState(), RECONNECT_IDLE);
  EXPECT_EQ(Panel(0).StateText(), "正在连接行情服务器");
  EXPECT_EQ(Panel(0).StateColour(), kRed);
  EXPECT_FALSE(ButtonEnabled(Panel(0)));

  // Notices of other kinds or services change nothing.
  net_.connected[5] = 1;
  // The fake already reports service 5 as connected, so a panel that refreshed on either of these
  // two notices would enable its button and fail the check. The first has the right service but
  // the wrong kind, the second the right kind but the wrong service.
  net_.Notify(NETNOTIFY_MESSAGE, 5, "x", 0, 5);
  net_.Notify(NETNOTIFY_STATE, 6, "", 0, 3);
  EXPECT_FALSE(ButtonEnabled(Panel(0)));
  // Kind and service both match now. The notice carries no text, and the panel takes its state
  // from the connection.
  net_.Notify(NETNOTIFY_STATE, 5, "", 0, 3);
  EXPECT_EQ(Panel(0).StateText(), "己连接");
  EXPECT_EQ(Panel(0).ButtonText(), "断开连接");
  EXPECT_TRUE(ButtonEnabled(Panel(0)));
}

TEST_F(ConnectDialog, AConnectionMadeAtOnceAndAFailedCloseLeaveTheButtonUsable) {
  net_.infos[6] = Info("备用");
  Open();
  // Runs before the fake reads connected[6], so ConnectQuoteService returns 1 within the click and
  // the button needs no later notice to become usable.
  net_.duringConnect = [this](int id) { net_.connected[id] = 1; };  // the attempt succeeds at once
  net_.lastText = "已连接到备用";
  Click(Panel(1));
  EXPECT_EQ(Panel(1).StateText(), "已连接到备用");
  EXPECT_EQ(Panel(1).StateColour(), kBlack);
  EXPECT_EQ(Panel(1).ButtonText(), "断开连接");
  EXPECT_TRUE(ButtonEnabled(Panel(1)));

  // The fake logs this close but leaves connected[6] at 1.
  net_.closeResult = 0;
  Click(Panel(1));
  EXPECT_EQ(Panel(1).StateText(), "已连接到备用") << "a failed close changes no text";
  EXPECT_EQ(Panel(1).ButtonText(), "断开连接");
  EXPECT_TRUE(ButtonEnabled(Panel(1)));
  // The connecting click left this value; a failed close must not turn it into RECONNECT_USER_OFF.
  EXPECT_EQ(AfxGetProfile().GetReconnectState(), RECONNECT_IDLE);
}

// 关闭 is a member of the dialog that its own click deletes.
TEST_F(ConnectDialog, ClosingUnregistersAndDeletesTheDialog) {
  Open();
  ASSERT_EQ(net_.sinks.size(), 1u);
  dlg_->ShowWindow(SW_SHOW);
  QTest::mouseClick(wp::ui::WidgetOf(dlg_->GetDlgItem(IDCANCEL)->m_hWnd), Qt::LeftButton, Qt::NoModifier,
                    QPoint(5, 5));
  wp::PumpMessages();
  EXPECT_FALSE(::IsWindow(window_));
  EXPECT_TRUE(net_.sinks.empty());
  // A late notice reaches nobody.
  net_.Notify(NETNOTIFY_STATE, 5, "", 0, 3);
  // The object is gone, and a null pointer makes TearDown skip it.
  dlg_ = nullptr;
}

}  // namespace

TEST_F(ConnectDialog, ThePanelsShowNoHiddenControlAndTheirTextsRead) {
  net_.infos[5] = Info("上海电信一");
  net_.connected[5] = 1;
  net_.infos[6] = Info("深圳联通二");
  net_.connected[6] = 0;
  Open();
  dlg_->ShowWindow(SW_SHOW);
  // Several rounds, as messages handled in one may post others for the next.
  for (int i = 0; i < 3; ++i) wp::PumpMessages();
  // Only the first two panels are measured, one connected and one lost. The third has no record,
  // so its server and state texts are empty and the count of four would not hold.
  for (size_t i = 0; i < 2; ++i) {
    CConnectPanel& panel = Panel(i);
    const QImage shot = wp::ui::GrabWindow(panel.m_hWnd);
    int texts = 0;
    // Goes through the child controls as siblings. Other classes, hidden controls and empty texts
    // are skipped, so the count covers only what can be read on the panel.
    for (CWnd* c = panel.GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
      char cls[32] = {};
      ::GetClassName(c->m_hWnd, cls, sizeof cls);
      if (std::strcmp(cls, "Static") != 0 || !c->IsWindowVisible() || c->GetWindowTextString().IsEmpty()) continue;
      ++texts;
      // A lost link shows its state in plain red, which stands out less.
      const double least = c->GetDlgCtrlID() == int(CConnectPanel::IDC_STATE) ? 2.5 : 4.5;
      EXPECT_GE(skintest::TextContrast(shot, skintest::RectInDialog(panel, *c)), least)
          << "panel " << i << " text " << c->GetWindowTextString().GetString();
    }
    EXPECT_EQ(texts, 4) << "two labels, the server and its state";
    for (UINT id : {CConnectPanel::IDC_CHOOSE, CConnectPanel::IDC_AUTO}) {
      EXPECT_FALSE(panel.GetDlgItem(int(id))->IsWindowVisible()) << id;
      EXPECT_TRUE(skintest::LeavesNoMark(panel, id)) << id;
    }
  }
}
