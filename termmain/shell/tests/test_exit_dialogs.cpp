/*
 * Drives the exit, delete-group and save-board dialogs by sending them button commands and reading
 * what they leave behind. They are created modeless, so m_nModalResult can be read without a modal
 * loop. The plate tests share the global plate container and the profile, which the fixture points
 * at a temporary folder and fills with one plate.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "board_listener.h"
#include "domain.h"
#include "exit_dialogs.h"
#include "message_box_log.h"
#include "profile.h"
#include "temp_folder.h"
#include "text_codec.h"
#include "window_broadcast.h"

namespace {

TEST(ExitDialog, RestartEndsWithItsOwnButton) {
  CExitConfirmDlg dlg;
  ASSERT_TRUE(dlg.Create(CExitConfirmDlg::IDD));
  // Restart has a result of its own, so the caller can tell it from a plain OK.
  dlg.SendMessage(WM_COMMAND, CExitConfirmDlg::IDC_RESTART);
  EXPECT_EQ(dlg.m_nModalResult, int(CExitConfirmDlg::IDC_RESTART));
  dlg.DestroyWindow();
  CExitConfirmDlg again;
  ASSERT_TRUE(again.Create(CExitConfirmDlg::IDD));
  again.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(again.m_nModalResult, IDOK);
  again.DestroyWindow();
}

class PlateDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxGetProfile().SetWorkDirectory((folder_.path() + "/").c_str());
    CDomainContainer& plates = AfxGetPlateStockContainer();
    plates.RemoveAll();
    plates.AddDomain(wp::ToCodePage("我的板块").c_str());
  }
  // The container is global, so plates left here would reach later tests.
  void TearDown() override { AfxGetPlateStockContainer().RemoveAll(); }
  TempFolder folder_;
  MessageBoxLog boxes_;
};

TEST_F(PlateDialogs, DeletingTheLastPlateStoresAnEmptyFileAndTellsTheWindows) {
  BoardListener top, child;
  ASSERT_TRUE(top.CreateEx(0, "AfxWnd", "top", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(child.CreateEx(0, "AfxWnd", "child", WS_CHILD, CRect(0, 0, 10, 10), &top, 1));
  // The dialog gets only the top window's handle; the child hears of the deletion because the
  // notice goes down to child windows too.
  CDeleteGroupDlg dlg(nullptr, top.m_hWnd);
  ASSERT_TRUE(dlg.Create(CDeleteGroupDlg::IDD));
  ASSERT_EQ(dlg.List().GetCount(), 1);
  dlg.SendMessage(WM_COMMAND, CDeleteGroupDlg::IDC_DELETE);
  EXPECT_EQ(AfxGetPlateStockContainer().GetSize(), 1) << "nothing selected: nothing happens";
  dlg.List().SetCurSel(0);
  dlg.SendMessage(WM_COMMAND, CDeleteGroupDlg::IDC_DELETE);
  EXPECT_EQ(AfxGetPlateStockContainer().GetSize(), 0);
  EXPECT_EQ(dlg.List().GetCount(), 0);
  EXPECT_EQ(top.heard, std::vector<std::string>{"我的板块"});
  EXPECT_EQ(child.heard, std::vector<std::string>{"我的板块"});
  CDomainContainer reread;
  // Load succeeding shows that the file was written, though it holds no plates.
  EXPECT_TRUE(reread.Load(AfxGetProfile().GetStkPlateFile()));
  EXPECT_EQ(reread.GetSize(), 0);
  dlg.DestroyWindow();
  child.DestroyWindow();
  top.DestroyWindow();
}

TEST_F(PlateDialogs, ANewPlateNeedsANameOfItsOwn) {
  CSaveBoardNameDlg dlg;
  ASSERT_TRUE(dlg.Create(CSaveBoardNameDlg::IDD));
  // One dialog takes all three tries: no name, a taken name, a free one. A refusal must leave it
  // open and usable.
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(boxes_.Last(), "请输入将要保存为板块的名字!");
  dlg.SetDlgItemText(CSaveBoardNameDlg::IDC_NAME, "我的板块");
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(boxes_.Last(), "保存的板块名字有重复,请重新输入一个新的名字!");
  EXPECT_NE(dlg.m_nModalResult, IDOK);
  dlg.SetDlgItemText(CSaveBoardNameDlg::IDC_NAME, "新板块");
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(dlg.m_nModalResult, IDOK);
  EXPECT_EQ(wp::FromCodePage(AfxGetProfile().GetPlateName().c_str()), "新板块");
  dlg.DestroyWindow();
}

}  // namespace
