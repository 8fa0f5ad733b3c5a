// The dialog bases: modal runs ended by OK or Cancel with their data
// exchange, the skin's colours, modeless dialogs that delete themselves,
// the string dialog and the property sheet.
#include <gtest/gtest.h>

#include <QTimer>

#include "skin_test_util.h"
#include "string_dialog.h"
#include "ui_test_util.h"
#include "xf_dialog.h"
#include "xf_property_sheet_ex.h"

using skintest::Q;
using uitest::Pump;

namespace {

constexpr UINT kFormLayout = 61001;
constexpr UINT kPageLayout = 61002;
constexpr UINT kTitle = 45733;
constexpr UINT kSheetCaption = 61205;

// Each test calls this for itself, so the tests can run alone or in any order; the static flag
// keeps the registration to one time per process.
void RegisterResources() {
  static bool done = false;
  if (done) return;
  done = true;
  DialogTemplate form;
  form.caption = "颜色设置";
  form.cx = 180;
  form.cy = 80;
  form.items = {
      {"Static", "名称：", -1, 7, 9, 30, 8, SS_LEFT},
      {"Edit", "", 1000, 40, 7, 100, 14, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
      {"Edit", "", 1001, 40, 25, 40, 14, WS_TABSTOP | WS_BORDER},
      {"Button", "设置为实心K线", 1375, 7, 45, 90, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
      {"Button", "确定", IDOK, 70, 60, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
      {"Button", "取消", IDCANCEL, 123, 60, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  wp::ui::RegisterDialog(nullptr, kFormLayout, form);
  DialogTemplate page;
  // A page is a child window inside the sheet, hence WS_CHILD; its caption here stays empty and
  // TogglePage supplies one.
  page.style = WS_CHILD | WS_CAPTION;
  page.cx = 160;
  page.cy = 60;
  page.items = {{"Button", "显示", 1100, 7, 7, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP}};
  wp::ui::RegisterDialog(nullptr, kPageLayout, page);
  wp::ui::RegisterStrings(nullptr, {{kTitle, "请输入新分组名称"}, {kSheetCaption, "选择指标"}});
}

// Runs the step once the dialog is up (its window exists and shows).
void WhenShown(const CWnd& dlg, std::function<void()> step) {
  // DoModal blocks its caller, so the step is queued beforehand and runs from the dialog's own
  // message loop. The timer holds dlg by reference: the dialog must get shown before it goes out
  // of scope.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &dlg, step] {
    if (!dlg.m_hWnd || !dlg.IsWindowVisible()) return;
    // Stopped before the step runs, because a step may open a message box whose loop would fire
    // the timer again. deleteLater is used since this code runs inside the timer's own signal.
    poll->stop();
    poll->deleteLater();
    step();
  });
  poll->start(5);
}

class FormDialog : public CXFDialog {
 public:
  // The base takes only the template id, so registering in the body is early enough: the template
  // is needed when the window is created.
  explicit FormDialog(CWnd* parent = nullptr) : CXFDialog(kFormLayout, parent) { RegisterResources(); }
  CString name = "经典";
  int days = 5;
  int solid = 0;
  // One function serves both directions: it fills the controls when the dialog opens and reads
  // them back on OK. The order of the lines matters, as a failed check ends the exchange there.
  void DoDataExchange(CDataExchange* dx) override {
    CXFDialog::DoDataExchange(dx);
    DDX_Text(dx, 1000, name);
    DDX_Text(dx, 1001, days);
    // Follows the exchange of the same field, so a failure is tied to that edit. With 99 typed,
    // the range 1 to 30 fails and the check box below is not read.
    DDV_MinMaxInt(dx, days, 1, 30);
    DDX_Check(dx, 1375, solid);
  }
};

// Counts live objects, which lets a test see that a dialog was deleted without touching its
// memory.
struct Counted : FormDialog {
  static int alive;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};
int Counted::alive = 0;

TEST(XFDialog, ModalRunsEndWithOkOrCancelAndExchangeTheFieldsOnOk) {
  RegisterResources();
  struct Case {
    const char* name;
    UINT command;
    INT_PTR result;
    const char* nameAfter;
    int daysAfter;
    int solidAfter;
  } cases[] = {
      {"ok", IDOK, IDOK, "雅致", 12, 1},
      {"cancel", IDCANCEL, IDCANCEL, "经典", 5, 0},
  };
  for (const Case& c : cases) {
    uitest::Host owner;
    ASSERT_TRUE(owner.Make());
    FormDialog dlg(&owner);
    // Set inside the step and checked after DoModal returns; it starts false, so a step that did
    // not run fails the test.
    bool shownValues = false;
    WhenShown(dlg, [&] {
      // Read before anything is typed: this proves the members reached the controls, with the
      // number 5 shown as the text 5.
      shownValues = dlg.GetDlgItem(1000)->GetWindowTextString() == CString("经典") &&
                    dlg.GetDlgItem(1001)->GetWindowTextString() == CString("5");
      dlg.GetDlgItem(1000)->SetWindowText("雅致");
      dlg.GetDlgItem(1001)->SetWindowText("12");
      dlg.CheckDlgButton(1375, BST_CHECKED);
      // The button is found by the command id of the case, so the run ends through a real click
      // and not a direct call.
      QTest::mouseClick(uitest::WidgetOf(*dlg.GetDlgItem(int(c.command))), Qt::LeftButton, Qt::NoModifier,
                        QPoint(5, 5));
    });
    EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
    EXPECT_TRUE(shownValues) << c.name;
    // On Cancel the typed values must be lost, so the members keep their initial 经典, 5 and 0.
    EXPECT_EQ(dlg.name, CString(c.nameAfter)) << c.name;
    EXPECT_EQ(dlg.days, c.daysAfter) << c.name;
    EXPECT_EQ(dlg.solid, c.solidAfter) << c.name;
    EXPECT_EQ(dlg.m_hWnd, 0u) << c.name;
    // A modal run disables its owner, which has to be usable again afterwards.
    EXPECT_TRUE(owner.IsWindowEnabled()) << c.name;
  }
}

TEST(XFDialog, AFailedFieldKeepsTheModalDialogOpen) {
  RegisterResources();
  FormDialog dlg;
  bool stillOpen = false;
  std::string message;
  WhenShown(dlg, [&] {
    // 99 lies outside the 1 to 30 that FormDialog accepts.
    dlg.GetDlgItem(1001)->SetWindowText("99");
    dlg.CheckDlgButton(1375, BST_CHECKED);
    // Armed before the OK command, because the message box blocks inside SendMessage until it is
    // answered.
    uitest::AnswerNextBox(&message);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    stillOpen = dlg.m_hWnd && dlg.IsWindowVisible();
    // The refused OK left the dialog running, so the step has to end it or DoModal would not
    // return. This is where the IDCANCEL below comes from.
    dlg.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(dlg.solid, 0) << "the fields after the failed one keep their values";
}

TEST(XFDialog, PaintsTheSkinAndColoursItsControls) {
  RegisterResources();
  FormDialog dlg;
  ASSERT_TRUE(dlg.Create(kFormLayout, nullptr));
  dlg.ShowWindow(SW_SHOW);
  QImage shot = uitest::Grab(dlg);
  EXPECT_EQ(shot.pixelColor(2, shot.height() - 2), Q(uiskin::kDialogBack));
  // The check box sits on the dialog's colour with the skin's text colour.
  QImage check = uitest::Grab(*dlg.GetDlgItem(1375));
  // Taken at the right end of the control, past its label, so that the pixel is background.
  EXPECT_EQ(check.pixelColor(check.width() - 2, check.height() / 2), Q(uiskin::kDialogBack));
  EXPECT_GT(skintest::CountNear(check, uiskin::kText, 40), 0);
  QImage edit = uitest::Grab(*dlg.GetDlgItem(1001));
  // More than half the pixels must have the input colour, which leaves room for the border and the
  // digit.
  EXPECT_GT(skintest::CountNear(edit, uiskin::kInputBack, 4), edit.width() * edit.height() / 2);
  dlg.DestroyWindow();
}

TEST(XFDialog, AModelessDialogSetToAutoDeleteIsDeletedOnceWhenClosed) {
  RegisterResources();
  struct Case {
    const char* name;
    // Each action closes the dialog by another route. Some post their message, so the close may
    // happen only in the Pump that follows.
    std::function<void(Counted*, uitest::Host&)> close;
  } cases[] = {
      {"OK button",
       [](Counted* d, uitest::Host&) {
         QTest::mouseClick(uitest::WidgetOf(*d->GetDlgItem(IDOK)), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
       }},
      {"Cancel command", [](Counted* d, uitest::Host&) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); }},
      {"Escape key", [](Counted* d, uitest::Host&) { d->GetDlgItem(1000)->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"close box", [](Counted* d, uitest::Host&) { d->PostMessage(WM_CLOSE); }},
      {"DestroyWindow", [](Counted* d, uitest::Host&) { d->DestroyWindow(); }},
      {"owner destroyed", [](Counted*, uitest::Host& owner) { owner.DestroyWindow(); }},
  };
  for (const Case& c : cases) {
    uitest::Host owner;
    ASSERT_TRUE(owner.Make());
    // On the heap because closing is meant to delete it; the test itself has no delete.
    auto* dlg = new Counted;
    ASSERT_TRUE(dlg->Create(kFormLayout, &owner)) << c.name;
    dlg->SetAutoDelete(TRUE);
    dlg->CenterWindow();
    dlg->ShowWindow(SW_SHOW);
    // Saved now, since dlg must not be read once the dialog has closed.
    HWND h = dlg->m_hWnd;
    Pump();
    ASSERT_EQ(Counted::alive, 1) << c.name;
    c.close(dlg, owner);
    Pump();
    // Exactly 0 is wanted: 1 would be a leak and -1 a second deletion.
    EXPECT_EQ(Counted::alive, 0) << c.name;
    EXPECT_FALSE(::IsWindow(h)) << c.name;
  }
}

TEST(XFDialog, WithoutAutoDeleteOrInAModalRunTheCallerKeepsTheObject) {
  RegisterResources();
  {
    // Modeless, not set to delete itself: OK exchanges and hides it.
    Counted dlg;
    ASSERT_TRUE(dlg.Create(kFormLayout, nullptr));
    dlg.ShowWindow(SW_SHOW);
    dlg.GetDlgItem(1000)->SetWindowText("新方案");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_TRUE(dlg.m_hWnd);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.name, CString("新方案"));
    // Destroying the window must leave the object alone, as it lives on the stack; the count of 1
    // confirms it.
    dlg.DestroyWindow();
    Pump();
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
  {
    // A modal run of an object that would delete itself modeless.
    Counted dlg;
    // The flag must have no effect in a modal run: the object is on the stack, and the caller
    // still reads it after DoModal.
    dlg.SetAutoDelete(TRUE);
    WhenShown(dlg, [&] { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    Pump();
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(StringDialog, GivesTheTypedTextOnOkAndItsTitleAndPromptComeFromTheStrings) {
  RegisterResources();
  struct Case {
    const char* name;
    const char* initial;
    const char* typed;  // null: leave the field as it is
    UINT key;
    INT_PTR result;
    const char* want;
  } cases[] = {
      {"typed then Enter", nullptr, "我的自选", VK_RETURN, IDOK, "我的自选"},
      {"initial text kept", "旧分组", nullptr, VK_RETURN, IDOK, "旧分组"},
      {"empty text", nullptr, "", VK_RETURN, IDOK, ""},
      {"Escape", nullptr, "不要", VK_ESCAPE, IDCANCEL, ""},
  };
  for (const Case& c : cases) {
    uitest::Host owner;
    ASSERT_TRUE(owner.Make());
    // The same string id serves as prompt and title, so both are expected to read alike below.
    CStringDialog dlg(&owner, kTitle, kTitle, c.initial);
    CString caption, prompt, shownText;
    WhenShown(dlg, [&] {
      dlg.GetWindowText(caption);
      prompt = dlg.GetDlgItem(CStringDialog::kPromptId)->GetWindowTextString();
      CWnd* edit = dlg.GetDlgItem(CStringDialog::kEditId);
      shownText = edit->GetWindowTextString();
      if (c.typed) edit->SetWindowText(c.typed);
      // Posted to the edit, so the key passes through the dialog's message loop, where Enter
      // becomes OK and Escape becomes Cancel.
      edit->PostMessage(WM_KEYDOWN, c.key, 0);
    });
    EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
    EXPECT_EQ(caption, CString("请输入新分组名称")) << c.name;
    EXPECT_EQ(prompt, CString("请输入新分组名称")) << c.name;
    // With a null initial text, both the field and this CString are expected to be empty.
    EXPECT_EQ(shownText, CString(c.initial)) << c.name;
    if (c.result == IDOK) {
      // The marker tells an empty answer from a string that was not written at all.
      CString want = "unset";
      dlg.GetStringWant(want);
      EXPECT_EQ(want, CString(c.want)) << c.name;
    }
  }
}

class TogglePage : public CPropertyPage {
 public:
  // All pages share one template, so each sets its own caption, which becomes its tab text.
  explicit TogglePage(const char* title) : CPropertyPage(kPageLayout) { m_strCaption = title; }
  int shown = 0;
  void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 1100, shown); }
};

TEST(XFPropertySheetEx, ShowsItsPagesInOrderUnderItsCaptionAndRunsWithOkAndCancel) {
  RegisterResources();
  for (UINT press : {UINT(IDOK), UINT(IDCANCEL)}) {
    uitest::Host owner;
    ASSERT_TRUE(owner.Make());
    CXFPropertySheetEx sheet(kSheetCaption, &owner);
    // The sheet is given pointers to these locals, so they have to stay alive until DoModal
    // returns.
    TogglePage trend("趋势"), volume("量价"), swing("摆动");
    sheet.AddPage(&trend);
    sheet.AddPage(&volume);
    sheet.AddPage(&swing);
    CString caption;
    std::vector<std::string> tabs;
    // Starts true, so the check below fails if the step does not run.
    bool hasApply = true;
    WhenShown(sheet, [&] {
      sheet.GetWindowText(caption);
      CTabCtrl* tab = sheet.GetTabControl();
      // Without a tab control the loop is skipped and the empty list fails the comparison, instead
      // of a crash inside the step.
      for (int i = 0; tab && i < tab->GetItemCount(); ++i) {
        char text[64] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        tab->GetItem(i, &item);
        tabs.push_back(text);
      }
      hasApply = sheet.GetDlgItem(ID_APPLY_NOW) != nullptr;
      // No page was chosen, so the active one is the first, trend, whose value is checked at the
      // end.
      sheet.GetActivePage()->CheckDlgButton(1100, BST_CHECKED);
      sheet.PressButton(press);
    });
    EXPECT_EQ(sheet.DoModal(), INT_PTR(press));
    EXPECT_EQ(caption, CString("选择指标"));
    EXPECT_EQ(tabs, (std::vector<std::string>{"趋势", "量价", "摆动"}));
    EXPECT_FALSE(hasApply);
    EXPECT_EQ(sheet.GetPage(0), &trend);
    EXPECT_EQ(sheet.GetPage(2), &swing);
    // OK brings the tick back as 1; Cancel leaves the member at 0.
    EXPECT_EQ(trend.shown, press == IDOK ? 1 : 0);
  }
}

}  // namespace
