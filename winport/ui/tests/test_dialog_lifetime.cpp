// A modeless dialog that goes away from inside a click on one of its own
// buttons: destroyed (and deleting itself afterwards) or deleted outright
// while the button's message is still being handled. The button objects
// live inside the dialog's object, so nothing may finish or free either
// until the click has returned. Built again under AddressSanitizer, where a
// touch of the freed dialog is a report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QTest>

#include "dialog.h"
#include "ui_qt.h"
#include "ui_test_util.h"

using uitest::Pump;
using uitest::WidgetOf;

namespace {

constexpr UINT kLayout = 60101;
enum : UINT { IDC_DESTROY = 1101, IDC_DELETE = 1102, IDC_PLAIN = 1103, IDC_NESTED = 1104 };

void RegisterLayout() {
  static bool done = [] {
    DialogTemplate t;
    t.caption = "连接";
    t.cx = 220;
    t.cy = 60;
    t.items = {
        {"Button", "确定", IDOK, 4, 40, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {"Button", "关闭", IDCANCEL, 48, 40, 40, 14, WS_TABSTOP},
        {"Button", "断开", IDC_DESTROY, 92, 40, 40, 14, WS_TABSTOP},
        {"Button", "删除", IDC_DELETE, 136, 40, 40, 14, WS_TABSTOP},
        {"Button", "其它", IDC_PLAIN, 180, 40, 36, 14, WS_TABSTOP},
        {"Button", "内层", IDC_NESTED, 4, 4, 40, 14, WS_TABSTOP},
    };
    wp::ui::RegisterDialog(nullptr, kLayout, t);
    return true;
  }();
  (void)done;
}

// What happened, kept outside the objects that go away.
struct Record {
  std::vector<std::string> events;
  void Add(const std::string& e) { events.push_back(e); }
  size_t Count(const std::string& e) const { return size_t(std::count(events.begin(), events.end(), e)); }
  // -1 when e did not happen.
  int At(const std::string& e) const {
    auto it = std::find(events.begin(), events.end(), e);
    return it == events.end() ? -1 : int(it - events.begin());
  }
};

// A member button that says when it is finished and destroyed; its fields
// are read after the click it is handling, as a handler's return path does.
class RecordingButton : public CButton {
 public:
  Record* record = nullptr;
  std::string name;
  ~RecordingButton() override {
    if (record) record->Add(name + " destroyed");
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT r = CButton::WindowProc(message, wParam, lParam);
    if (message == WM_LBUTTONUP) ++clicksHandled_;
    return r;
  }
  void PostNcDestroy() override {
    record->Add(name + " finished");
    CButton::PostNcDestroy();
  }

 private:
  int clicksHandled_ = 0;
};

// Modeless, deleting itself once destroyed, as the terminal's connect
// dialog and its download box are.
class SelfClosingDialog : public CDialog {
 public:
  explicit SelfClosingDialog(Record* record) : CDialog(kLayout), record_(record) { RegisterLayout(); }
  ~SelfClosingDialog() override { record_->Add("dialog deleted"); }

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    const std::pair<UINT, const char*> members[] = {
        {IDOK, "ok"}, {IDCANCEL, "close"}, {IDC_DESTROY, "destroy"}, {IDC_DELETE, "delete"}, {IDC_NESTED, "nested"}};
    for (size_t i = 0; i < std::size(members); ++i) {
      buttons_[i].record = record_;
      buttons_[i].name = members[i].second;
      buttons_[i].SubclassDlgItem(members[i].first, this);
    }
    return TRUE;
  }
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    switch (LOWORD(wParam)) {
      case IDC_DESTROY:
      case IDC_PLAIN:
        ::DestroyWindow(m_hWnd);
        return TRUE;
      case IDC_DELETE:
        delete this;
        return TRUE;
      case IDC_NESTED:
        // Destroyed from a message sent to it inside its own click.
        SendMessage(WM_CLOSE);
        record_->Add("after close");
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  void PostNcDestroy() override {
    record_->Add("dialog finished");
    CDialog::PostNcDestroy();
    delete this;
  }

 private:
  Record* record_;
  RecordingButton buttons_[5];
};

class DialogLifetime : public ::testing::Test {
 protected:
  HWND Open() {
    dlg_ = new SelfClosingDialog(&record_);
    EXPECT_TRUE(dlg_->Create(kLayout));
    dlg_->ShowWindow(SW_SHOW);
    Pump();
    return dlg_->m_hWnd;
  }
  Record record_;
  SelfClosingDialog* dlg_ = nullptr;
};

struct ButtonCase {
  UINT id;
  const char* member;  // the member object of the button, or null
  bool finishedFirst;  // the dialog is finished (PostNcDestroy) before deletion
};

TEST_F(DialogLifetime, EachButtonThatEndsTheDialogLeavesItOnlyOnceItsClickReturned) {
  const ButtonCase cases[] = {
      {IDOK, "ok", true},          {IDCANCEL, "close", true},   {IDC_DESTROY, "destroy", true},
      {IDC_DELETE, "delete", false}, {IDC_PLAIN, nullptr, true}, {IDC_NESTED, "nested", true},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.id);
    record_ = Record();
    HWND h = Open();
    ASSERT_TRUE(::IsWindow(h));
    HWND button = ::GetDlgItem(h, int(c.id));
    ASSERT_TRUE(::IsWindow(button));
    QTest::mouseClick(wp::ui::WidgetOf(button), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    Pump();
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_FALSE(::IsWindow(button));
    EXPECT_EQ(record_.Count("dialog deleted"), 1u);
    EXPECT_EQ(record_.Count("dialog finished"), c.finishedFirst ? 1u : 0u);
    if (c.finishedFirst)
      EXPECT_LT(record_.At("dialog finished"), record_.At("dialog deleted"));
    if (c.member) {
      // The clicked button is finished before the dialog that holds it
      // goes, and is destroyed with the dialog.
      const std::string name = c.member;
      EXPECT_LE(record_.Count(name + " finished"), 1u);
      if (c.finishedFirst) {
        EXPECT_EQ(record_.Count(name + " finished"), 1u);
        EXPECT_LT(record_.At(name + " finished"), record_.At("dialog finished"));
      }
      EXPECT_EQ(record_.Count(name + " destroyed"), 1u);
      EXPECT_GT(record_.At(name + " destroyed"), record_.At(name + " finished"));
    }
    if (c.id == IDC_NESTED) EXPECT_LT(record_.At("after close"), record_.At("dialog finished"));
  }
}

// Keys take the road of a click too: the focused button pressed by Space.
TEST_F(DialogLifetime, ASpaceOnTheFocusedCloseButtonEndsTheDialogAsAClickDoes) {
  HWND h = Open();
  CWnd* close = CWnd::FromHandle(::GetDlgItem(h, IDCANCEL));
  ASSERT_NE(close, nullptr);
  close->SetFocus();
  QTest::keyClick(wp::ui::WidgetOf(close->m_hWnd), Qt::Key_Space);
  Pump();
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(record_.Count("dialog deleted"), 1u);
  EXPECT_EQ(record_.Count("close finished"), 1u);
}

}  // namespace
