// Dialogs from layouts in code: dialog units, modal runs with the owner
// disabled, the keyboard interface, data exchange and its failures, the
// real message box and the font dialog.
#include <gtest/gtest.h>

#include <cmath>

#include <QFontDialog>
#include <QLineEdit>

#include "dialog.h"
#include "font_dialog.h"
#include "ui_test_util.h"

using uitest::Pump;
using uitest::WidgetOf;

namespace {

// RegisterLayout files the layout under this id and the null module. FormDialog hands the id to
// CDialog, and the modeless test reads the template back with FindDialog.
constexpr UINT kLayout = 60001;

// A small form: a user field, a number field, a check box, three radio
// buttons and OK / Cancel, in dialog units.
void RegisterLayout() {
  // The FormDialog constructor calls this for each object, so the flag keeps the layout from being
  // registered a second time.
  static bool done = false;
  if (done) return;
  done = true;
  DialogTemplate t;
  t.caption = "通讯设置";
  t.cx = 200;
  t.cy = 120;
  // The order here is the tab order the keyboard test expects. WS_GROUP on 1491 opens the radio
  // group and WS_GROUP on IDOK ends it, so 1491, 1519 and 1520 are one choice. The numbers after
  // an id are x, y, width and height in dialog units.
  t.items = {
      {"Static", "用户名：", -1, 7, 9, 40, 8, SS_LEFT},
      {"Edit", "", 1494, 50, 7, 100, 14, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
      {"Edit", "", 1039, 50, 25, 60, 14, WS_TABSTOP | WS_BORDER},
      {"Button", "使用代理服务器", 1026, 7, 45, 90, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
      {"Button", "联通", 1491, 7, 60, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
      {"Button", "电信", 1519, 50, 60, 40, 10, BS_AUTORADIOBUTTON},
      {"Button", "其它", 1520, 93, 60, 40, 10, BS_AUTORADIOBUTTON},
      {"Edit", "", 1600, 7, 75, 60, 14, WS_TABSTOP | WS_BORDER | WS_DISABLED},
      {"Button", "确定(&O)", IDOK, 90, 100, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
      {"Button", "取消(&C)", IDCANCEL, 143, 100, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  wp::ui::RegisterDialog(nullptr, kLayout, t);
}

// A form whose members are the initial field values. A test sets whenShown, runs the dialog, and
// acts on the live window from that callback; the members can still be read after the window is
// gone.
class FormDialog : public CDialog {
 public:
  // The base constructor runs first and gets just the id; the layout is registered after it,
  // before a window is made from it.
  FormDialog() : CDialog(kLayout) { RegisterLayout(); }
  CString user = "王老五";
  int port = 1080;
  int useProxy = 1;
  // A position in the radio group counted from zero: 0 is 1491, 1 is 1519 and 2 is 1520.
  int isp = 2;
  int later = 77;  // exchanged after the port: keeps its value when the port fails
  std::function<void(FormDialog&)> whenShown;
  // Runs in both directions: it fills the fields from the members and reads them back. Each DDV
  // line follows the DDX line of its own field, as MFC asks, so a failed check puts the focus on
  // the right control. A failure ends the exchange, which is why the order of the lines matters.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1494, user);
    DDV_MaxChars(dx, user, 4);
    DDX_Text(dx, 1039, port);
    DDV_MinMaxInt(dx, port, 1, 65535);
    DDX_Check(dx, 1026, useProxy);
    DDX_Radio(dx, 1491, isp);
    DDX_Text(dx, 1600, later);
  }
  BOOL OnInitDialog() override {
    BOOL r = CDialog::OnInitDialog();
    // OnInitDialog runs before the modal loop does. The zero timer puts the callback off until
    // messages are being handled, so clicks, keys and EndDialog in it act on a running dialog. The
    // timer holds this, so the dialog object must outlive it.
    if (whenShown) {
      auto f = whenShown;
      QTimer::singleShot(0, [this, f] { f(*this); });
    }
    return r;
  }
};

// Replaces the whole text at once; no key events are sent and the focus stays where it is.
void Type(CWnd* edit, const char* text) {
  edit->SetWindowText(text);
}

}  // namespace

TEST(Dialogs, LayoutsInDialogUnitsBecomePixelsOfTheDialogFont) {
  RegisterLayout();
  // 宋体 9 points is 12 pixels: a dialog unit is 6/4 by 12/8 pixels.
  CRect px = wp::ui::DialogUnitsToPixels(RECT{0, 0, 200, 120}, "宋体", 9);
  // 200 * 6 / 4 = 300 across and 120 * 12 / 8 = 180 down.
  EXPECT_EQ(px, CRect(0, 0, 300, 180));
  FormDialog dlg;
  INT_PTR result = -1;
  dlg.whenShown = [&](FormDialog& d) {
    CRect client;
    d.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(300, 180));
    CRect edit;
    d.GetDlgItem(1494)->GetWindowRect(&edit);
    d.ScreenToClient(&edit);
    // Left is 50 * 1.5 = 75 and right 150 * 1.5 = 225; top is 7 * 1.5 = 10.5, rounded up to 11,
    // and bottom 21 * 1.5 = 31.5, rounded up to 32.
    EXPECT_EQ(edit, CRect(75, 11, 225, 32));  // (50, 7, 100, 14) units
    CRect mapped(50, 7, 150, 21);
    d.MapDialogRect(&mapped);
    EXPECT_EQ(mapped, edit);
    // Controls use the dialog's font.
    EXPECT_EQ(d.GetDlgItem(1494)->GetFont(), d.GetFont());
    // DoModal returns once this is called. The checks above are EXPECTs because a failing ASSERT
    // would leave the lambda early and the dialog would stay open.
    d.EndDialog(IDCANCEL);
  };
  result = dlg.DoModal();
  EXPECT_EQ(result, IDCANCEL);
}

TEST(Dialogs, ModalRunsDisableTheOwnerAndOkExchangesTheFields) {
  uitest::Host owner;
  ASSERT_TRUE(owner.Make());
  FormDialog dlg;
  // Set before DoModal, which takes the window to disable from here.
  dlg.m_pParentWnd = &owner;
  bool ownerDisabled = false;
  dlg.whenShown = [&](FormDialog& d) {
    // Noted while the dialog is up, since the owner is enabled again by the time DoModal returns.
    ownerDisabled = !owner.IsWindowEnabled();
    // The fields show the members.
    EXPECT_EQ(d.GetDlgItem(1494)->GetWindowTextString(), CString("王老五"));
    EXPECT_EQ(d.GetDlgItem(1039)->GetWindowTextString(), CString("1080"));
    EXPECT_EQ(d.IsDlgButtonChecked(1026), UINT(BST_CHECKED));
    // The member isp is 2, so the third button of the group is checked.
    EXPECT_EQ(d.GetCheckedRadioButton(1491, 1520), 1520);
    Type(d.GetDlgItem(1494), "李四");
    Type(d.GetDlgItem(1039), "8080");
    // 1519 is the second button of the group, so OK must leave isp at 1.
    d.CheckRadioButton(1491, 1520, 1519);
    // OK is 50 by 14 units, 75 by 21 pixels, so the point lies well inside it. The click takes the
    // real road through OnOK, which reads the fields into the members and ends the dialog.
    QTest::mouseClick(WidgetOf(*d.GetDlgItem(IDOK)), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(dlg.user, CString("李四"));
  EXPECT_EQ(dlg.port, 8080);
  EXPECT_EQ(dlg.isp, 1);
  EXPECT_EQ(dlg.m_hWnd, 0u);
}

// "12x" fails while the port is converted; 70000 converts but fails the range check after it. The
// five character name is over the limit of four and fails before the port is read. The limit
// counts characters, not bytes: the two characters of 李四 pass in the test above though they take
// six bytes in UTF-8.
TEST(Dialogs, AFailedFieldShowsItsMessageTakesTheFocusAndStopsTheExchange) {
  struct Case {
    const char* name;
    const char* user;
    const char* port;
    const char* message;
    int failing;
  };
  for (Case k : {Case{"not a number", "ab", "12x", "请输入一个整数。", 1039},
                 Case{"out of range", "ab", "70000", "请输入一个介于 1 和 65535 之间的整数。", 1039},
                 Case{"too long", "一二三四五", "80", "请输入不超过 4 个字符。", 1494}}) {
    SCOPED_TRACE(k.name);
    FormDialog dlg;
    std::string shown;
    HWND focusAfter = 0, failingField = 0;
    BOOL firstTry = TRUE;
    int laterAfter = 0;
    dlg.whenShown = [&](FormDialog& d) {
      Type(d.GetDlgItem(1494), k.user);
      Type(d.GetDlgItem(1039), k.port);
      // A valid number for the last field. Had the exchange gone on after the failure, later would
      // be 5 and not 77.
      d.SetDlgItemText(1600, "5");
      // Must be arranged before UpdateData, which does not return until its message box has been
      // answered.
      uitest::AnswerNextBox(&shown);
      firstTry = d.UpdateData(TRUE);
      // Focus, handle and member are read while the window exists; EndDialog takes the controls
      // away.
      focusAfter = ::GetFocus();
      failingField = d.GetDlgItemHwnd(k.failing);
      laterAfter = d.later;
      d.EndDialog(IDCANCEL);
    };
    dlg.DoModal();
    EXPECT_FALSE(firstTry);
    EXPECT_EQ(shown, k.message);
    EXPECT_EQ(focusAfter, failingField);
    // The field after the failure was not read.
    EXPECT_EQ(laterAfter, 77);
  }
}

TEST(Dialogs, EnterPressesTheDefaultButtonEscapeCancelsAndTabFollowsTheLayout) {
  {
    FormDialog dlg;
    std::vector<int> order;
    dlg.whenShown = [&](FormDialog& d) {
      QWidget* top = WidgetOf(d);
      // The focus is noted before each Tab. Six controls take the focus, so the seventh reading
      // shows that the order wraps round to 1494.
      for (int i = 0; i < 7; ++i) {
        order.push_back(CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
        QTest::keyClick(top, Qt::Key_Tab);
        Pump();
      }
      // The seventh Tab has moved on to 1039, an edit field, so Enter here goes to the default
      // button and not to a focused one.
      QTest::keyClick(top, Qt::Key_Return);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Template order, the disabled field skipped, radio group entered once.
    EXPECT_EQ(order, (std::vector<int>{1494, 1039, 1026, 1491, IDOK, IDCANCEL, 1494}));
  }
  {
    FormDialog dlg;
    dlg.whenShown = [&](FormDialog& d) { QTest::keyClick(WidgetOf(d), Qt::Key_Escape); };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  {
    // Arrow keys move within the radio group and check the button.
    FormDialog dlg;
    int checked = 0;
    dlg.whenShown = [&](FormDialog& d) {
      // The member isp starts with 1520 checked, yet the arrow counts from the focused button:
      // from 1491 to the right is 1519.
      d.GetDlgItem(1491)->SetFocus();
      QTest::keyClick(WidgetOf(d), Qt::Key_Right);
      Pump();
      checked = d.GetCheckedRadioButton(1491, 1520);
      d.EndDialog(IDCANCEL);
    };
    dlg.DoModal();
    EXPECT_EQ(checked, 1519);
  }
}

// The desktop activating the disabled owner of a modal dialog (a click on
// it) activates the dialog instead: its focus stays where it was, and the
// keys the desktop sends to the active window reach the dialog, not the
// owner, where they would go nowhere.
TEST(Dialogs, ActivatingTheDisabledOwnerOfAModalDialogActivatesTheDialog) {
  uitest::Host owner;
  ASSERT_TRUE(owner.Make());
  FormDialog dlg;
  dlg.m_pParentWnd = &owner;
  bool ownerAsked = false, dialogActive = false, focusKept = false;
  int tries = 0;
  dlg.whenShown = [&](FormDialog& d) {
    CWnd* field = d.GetDlgItem(1039);
    field->SetFocus();
    QWidget* ownerWidget = WidgetOf(owner);
    QWidget* dialogWidget = WidgetOf(d);
    // Activation may arrive later than this call, so the outcome is polled for below.
    ownerWidget->activateWindow();
    ownerAsked = true;
    // The two pointers are copied because they are locals of the callback, which has returned by
    // the time of a later try. What is taken by reference lives in the test until DoModal returns.
    uitest::RetryUntil([&, field, dialogWidget] {
      if (::IsWindow(d.m_hWnd) && d.m_nModalResult >= 0) return true;
      // Gives up after 100 tries. IDABORT makes the IDOK check fail instead of leaving the test
      // hanging in DoModal.
      if (++tries > 100) {
        d.EndDialog(IDABORT);
        return true;
      }
      if (QApplication::activeWindow() != dialogWidget || ::GetActiveWindow() != d.m_hWnd) return false;
      dialogActive = true;
      focusKept = ::GetFocus() == field->m_hWnd;
      // Sends Enter where Qt would deliver a key from the desktop. With the focus kept in 1039 it
      // presses OK, which gives the IDOK expected below.
      QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
      QTest::keyClick(keys, Qt::Key_Return);
      return true;
    });
  };
  EXPECT_EQ(dlg.DoModal(), IDOK) << "Enter reached the dialog";
  EXPECT_TRUE(ownerAsked);
  EXPECT_TRUE(dialogActive) << "the dialog stayed the active window";
  EXPECT_TRUE(focusKept);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST(Dialogs, ModelessDialogsLiveUntilDestroyedAndMayDeleteThemselves) {
  class Modeless : public FormDialog {
   public:
    // Points outside the object, so the result can be read after the dialog has deleted itself.
    bool* deleted;
    // A modeless dialog has no modal loop for EndDialog to stop, so cancelling destroys the
    // window.
    void OnCancel() override { DestroyWindow(); }
    // The last call the object gets for its window, hence the place for the delete. It requires
    // the object to come from new.
    void PostNcDestroy() override { delete this; }
    ~Modeless() override { *deleted = true; }
  };
  bool deleted = false;
  auto* dlg = new Modeless;
  dlg->deleted = &deleted;
  dlg->SetTemplate(*wp::ui::FindDialog(kLayout));
  // A copy, so that WS_VISIBLE does not get into the registered layout other tests use.
  DialogTemplate t = *wp::ui::FindDialog(kLayout);
  t.style |= WS_VISIBLE;
  ASSERT_TRUE(dlg->CreateIndirect(t));
  // Kept because dlg must not be touched once Escape has been handled.
  HWND h = dlg->m_hWnd;
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(dlg->GetDlgItem(1494)->GetWindowTextString(), CString("王老五"));
  QTest::keyClick(WidgetOf(*dlg), Qt::Key_Escape);
  Pump();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(IsWindow(h));
}

TEST(Dialogs, MessageBoxesAreRealBoxesAnsweringWithTheButtonPressed) {
  std::string text;
  // The second argument chooses the button by its Qt role: NoRole here gives IDNO, and below
  // AcceptRole gives IDOK and RejectRole gives IDCANCEL.
  uitest::AnswerNextBox(&text, QMessageBox::NoRole);
  EXPECT_EQ(MessageBox(0, "配置文件损坏，无法连接服务器！", "提示", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(text, "配置文件损坏，无法连接服务器！");
  uitest::AnswerNextBox(nullptr, QMessageBox::AcceptRole);
  EXPECT_EQ(AfxMessageBox("用户名错误"), IDOK);
  uitest::AnswerNextBox(nullptr, QMessageBox::RejectRole);
  EXPECT_EQ(MessageBox(0, "?", "", MB_OKCANCEL), IDCANCEL);
}

// ---- the font dialog ----

namespace {

// Answers the next font dialog once it is up: with a font it is accepted
// with that font, without one it is cancelled.
void AnswerNextFontDialog(const QFont* font, QFont* shown) {
  // Arranged before DoModal and retried until a font dialog is the active modal widget. The lambda
  // copies the pointers and not the fonts, so both fonts must live until the answer is given.
  uitest::RetryUntil([=] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    if (!dialog) return false;
    // Read before setCurrentFont replaces the font the dialog opened with.
    if (shown) *shown = dialog->currentFont();
    if (font) {
      dialog->setCurrentFont(*font);
      dialog->accept();
    } else {
      dialog->reject();
    }
    return true;
  });
}

// Sixteen pixels are twelve points: a size the chooser lists.
LOGFONT Hei16() {
  LOGFONT lf{};
  // In a LOGFONT a negative height is the height of the characters themselves, without the
  // internal leading of the cell.
  lf.lfHeight = -16;
  lf.lfCharSet = GB2312_CHARSET;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "黑体");
  return lf;
}

}  // namespace

TEST(FontDialog, StartsFromTheGivenFontAndGivesBackTheChosenOne) {
  uitest::Host owner;
  ASSERT_TRUE(owner.Make());
  const LOGFONT start = Hei16();
  CFontDialog dlg(&start, CF_SCREENFONTS, nullptr, &owner);
  // The chooser speaks points; the effects are its own check boxes.
  QFont chosen(QApplication::font().family());
  chosen.setPointSize(15);
  chosen.setUnderline(true);
  chosen.setStrikeOut(true);
  QFont shown;
  AnswerNextFontDialog(&chosen, &shown);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // A QFont sized in points reports a pixel size of -1, so its points are converted: 12 * 96 / 72
  // = 16.
  const int shownPixels = shown.pixelSize() > 0 ? shown.pixelSize() : int(std::lround(shown.pointSizeF() * 96 / 72));
  EXPECT_EQ(shownPixels, 16) << "the dialog opens on the font it was given";
  LOGFONT got{};
  dlg.GetCurrentFont(&got);
  EXPECT_EQ(got.lfHeight, -20) << "15 points at 96 dots per inch";
  EXPECT_EQ(got.lfUnderline, 1);
  EXPECT_EQ(got.lfStrikeOut, 1);
  EXPECT_EQ(got.lfItalic, 0);
  EXPECT_EQ(got.lfCharSet, GB2312_CHARSET) << "what the chooser does not say stays";
  EXPECT_STREQ(got.lfFaceName, chosen.family().toUtf8().constData());
}

TEST(FontDialog, CancellingKeepsTheFontAndAHookReplacesTheDialog) {
  const LOGFONT start = Hei16();
  CFontDialog dlg(&start);
  AnswerNextFontDialog(nullptr, nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_lf.lfHeight, -16);
  EXPECT_STREQ(dlg.m_lf.lfFaceName, "黑体");

  // With a hook set, DoModal shows no chooser: TRUE becomes IDOK with the hook's changes in m_lf,
  // and FALSE becomes IDCANCEL.
  wp::ui::SetFontDialogHook([](CWnd*, LOGFONT& font) -> BOOL {
    font.lfHeight = -24;
    return TRUE;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_lf.lfHeight, -24);
  wp::ui::SetFontDialogHook([](CWnd*, LOGFONT&) -> BOOL { return FALSE; });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The hook is global, so it is taken out again for whatever shows a font dialog next.
  wp::ui::SetFontDialogHook(nullptr);
}

TEST(ResourceTables, LanguagesOfOneIdAreFoundExactlyOrByPreference) {
  // The handle serves as a key for the tables and keeps these entries apart from those under the
  // null module.
  HINSTANCE module = reinterpret_cast<HINSTANCE>(uintptr_t(0x5150));
  wp::ui::RegisterString(module, 61001, "简体", LANG_ID_SIMPLIFIED_CHINESE);
  wp::ui::RegisterString(module, 61001, "繁體", LANG_ID_TRADITIONAL_CHINESE);
  wp::ui::RegisterString(module, 61002, "只有繁體", LANG_ID_TRADITIONAL_CHINESE);
  wp::ui::RegisterStrings(module, {{61001, "neutral"}});
  EXPECT_STREQ(wp::ui::FindStringIn(module, LANG_ID_TRADITIONAL_CHINESE, 61001), "繁體");
  EXPECT_STREQ(wp::ui::FindStringIn(module, LANG_ID_SIMPLIFIED_CHINESE, 61001), "简体");
  // FindStringIn does not fall back to another language; FindString below does.
  EXPECT_EQ(wp::ui::FindStringIn(module, LANG_ID_SIMPLIFIED_CHINESE, 61002), nullptr);
  EXPECT_STREQ(wp::ui::FindString(61001, module), "neutral") << "the neutral text first";
  EXPECT_STREQ(wp::ui::FindString(61002, module), "只有繁體") << "else any language's";
  // The length is given because the data begins with a zero byte; built from the literal alone the
  // string would be empty.
  wp::ui::RegisterBinary(module, 7, std::string("\0\1\2", 3));
  ASSERT_NE(wp::ui::FindBinary(7, module), nullptr);
  EXPECT_EQ(*wp::ui::FindBinary(7, module), std::string("\0\1\2", 3));
  wp::ui::ForgetModule(module);
  EXPECT_EQ(wp::ui::FindString(61001, module), nullptr);
  EXPECT_EQ(wp::ui::FindBinary(7, module), nullptr);
}

TEST(ResourceTables, ADialogsInitialisationDataFillsItsControls) {
  constexpr UINT kInitLayout = 60002;
  DialogTemplate t;
  t.caption = "限制端口";
  t.cx = 120;
  t.cy = 60;
  t.items = {{"ComboBox", "", 1048, 5, 5, 60, 60, CBS_DROPDOWNLIST}, {"ListBox", "", 1256, 5, 20, 60, 30, 0}};
  wp::ui::RegisterDialog(nullptr, kInitLayout, t);
  // Tied to the layout by sharing its id. Two of the entries go to the combo box and one to the
  // list box, which gives the counts 2 and 1 below.
  wp::ui::RegisterDialogInit(nullptr, kInitLayout,
                             {{1048, CB_ADDSTRING, "22223"}, {1048, CB_ADDSTRING, "5188"}, {1256, LB_ADDSTRING, "北京"}});
  CDialog fromTable(kInitLayout);
  ASSERT_TRUE(fromTable.Create(kInitLayout));
  EXPECT_EQ(fromTable.SendDlgItemMessage(1048, CB_GETCOUNT), 2);
  EXPECT_EQ(fromTable.SendDlgItemMessage(1256, LB_GETCOUNT), 1);
  fromTable.DestroyWindow();
  // A layout of its own takes the data handed with it, and none otherwise.
  DialogInitData own = {{1048, CB_ADDSTRING, "80"}};
  CDialog indirect;
  ASSERT_TRUE(indirect.CreateIndirect(t, nullptr, &own));
  EXPECT_EQ(indirect.SendDlgItemMessage(1048, CB_GETCOUNT), 1);
  indirect.DestroyWindow();
  CDialog bare;
  // The same template as the registered one, but CreateIndirect is given no id to look data up by,
  // so the combo box stays empty.
  ASSERT_TRUE(bare.CreateIndirect(t));
  EXPECT_EQ(bare.SendDlgItemMessage(1048, CB_GETCOUNT), 0);
  bare.DestroyWindow();
}
