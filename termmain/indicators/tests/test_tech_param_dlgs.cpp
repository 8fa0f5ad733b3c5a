// The parameter tree dialog and its parameter dialogs, driven as a user
// drives them: clicks on tree items, buttons, check boxes and radios, text
// typed into the edits, Escape and the close box; the message boxes are
// answered with their default button and kept.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "message_box.h"
#include "names.h"
#include "profile.h"
#include "resources.h"
#include "tech_param_dlg.h"
#include "tech_param_rows.h"
#include "tech_param_tree_dlg.h"
#include "tech_parameters.h"
#include "ui_test_util.h"

using uitest::Pump;
using uitest::WidgetOf;

namespace {

struct Box {
  std::string text;
  UINT type;
};

// One list for the whole process, because the hook is a plain function and can carry no state of a
// test. SetUp empties it, and a test that runs several cases clears it before each one so that
// counts and texts belong to that case.
std::vector<Box>& Boxes() {
  static std::vector<Box> boxes;
  return boxes;
}

// Stands in for the message box: it keeps text and type and answers at once, so no box waits for a
// user inside a modal loop. A null text is kept as an empty string, since std::string cannot be
// built from null.
int RecordBox(HWND, const char* text, const char*, UINT type) {
  Boxes().push_back({text ? text : "", type});
  return wp::DefaultButton(type);
}

constexpr const char* kInvalid = "您设定的参数不正确，请重新设定。";

// Every parameter field of an object, as numbers in visiting order.
class Collect : public CTechParamVisitor {
 public:
  std::vector<double> values;
  void Int(int& v) override { values.push_back(v); }
  void Double(double& v) override { values.push_back(v); }
  void Float(float& v) override { values.push_back(v); }
  void UInt(UINT& v) override { values.push_back(v); }
  // A list is preceded by a negative marker that holds its length, so lists of different lengths
  // cannot look alike when run together with the fields after them. The days {5, 20} give -3, 5,
  // 20; an empty list gives -1.
  void Days(CSPDWordArray& d) override {
    values.push_back(-1 - d.GetSize());
    for (DWORD x : d) values.push_back(x);
  }
};

// Moves every field off its value (weights stay within 0 to 1).
class Bump : public CTechParamVisitor {
 public:
  void Int(int& v) override { v += 1; }
  void Double(double& v) override { v += 0.5; }
  void Float(float& v) override { v = 0.5f; }
  void UInt(UINT& v) override { v += 1; }
  void Days(CSPDWordArray& d) override {
    for (DWORD& x : d) x += 1;
  }
};

template <class T>
std::vector<double> ValuesOf(T& object) {
  Collect c;
  object.VisitParameters(c);
  return c.values;
}

// A reference into the global profile, the object the dialogs themselves write to. A test can
// therefore see a stored value while the dialog is still open.
CTechParameters& Params() { return AfxGetProfile().GetTechParameters(); }

// Visits the parameters of the object that the dialog of id edits.
void VisitObjectOf(int id, CTechParamVisitor& v) {
  // Ids with a table row go through the row's member; the others are named here. 57 and 58 lead to
  // the same object. An id known to neither visits nothing, and ObjectValues then returns an empty
  // vector.
  CTechParameters& p = Params();
  if (const TechParamRow* row = FindTechParamRow(id)) row->member(p).VisitParameters(v);
  else if (id == 7) p.m_cyc.VisitParameters(v);
  else if (id == 57 || id == 58) p.m_ltzs.VisitParameters(v);
  else if (id == 66) p.m_gqzj.VisitParameters(v);
}

std::vector<double> ObjectValues(int id) {
  Collect c;
  VisitObjectOf(id, c);
  return c.values;
}

class TechParamTreeTest : public ::testing::Test {
 protected:
  // The work directory is the temporary folder of the test, so a stored profile does not touch a
  // real one. Defaults and dialog resources must be in place before a dialog opens, and the hook
  // before a box can appear.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AfxGetProfile().SetWorkDirectory((dir_.path().toStdString() + "/").c_str());
    AfxGetProfile().SetDefaults();
    Params().SetDefaultParametersAll();
    RegisterTechParamResources(QUILL_BIN_DIR "/");
    Boxes().clear();
    wp::SetMessageBoxHook(&RecordBox);
  }
  // Hook and profile are global, so both are put back for the tests that follow.
  void TearDown() override {
    wp::SetMessageBoxHook(nullptr);
    Params().SetDefaultParametersAll();
  }

  // Runs the dialog with the indicator preselected; script drives it and
  // must end it. Returns the DoModal result.
  INT_PTR Run(UINT initial, std::function<void(CTechParamTreeDlg&)> script) {
    CTechParamTreeDlg dlg(nullptr);
    if (initial) dlg.SetInitialTech(initial);
    bool ran = false;
    // DoModal blocks, so the script has to be arranged before it and runs from inside the modal
    // loop once the window is visible. The flag is set before the script starts, because the
    // script pumps events itself and must not be entered a second time.
    uitest::RetryUntil([&] {
      if (!::IsWindow(dlg.m_hWnd) || !dlg.IsWindowVisible()) return false;
      if (!ran) {
        ran = true;
        Pump(2);
        script(dlg);
      }
      return true;
    });
    return dlg.DoModal();
  }

  // Searches depth first. Class nodes carry the data 0, so 0 is never matched and a search for it
  // returns null.
  static HTREEITEM ItemOf(CTreeCtrl& tree, DWORD_PTR data, HTREEITEM from = TVI_ROOT) {
    for (HTREEITEM it = tree.GetChildItem(from); it; it = tree.GetNextSiblingItem(it)) {
      if (data && tree.GetItemData(it) == data) return it;
      if (HTREEITEM inner = ItemOf(tree, data, it)) return inner;
    }
    return nullptr;
  }

  // A parent comes before its children, and the branches are listed whether they are open or
  // closed.
  static std::vector<HTREEITEM> AllItems(CTreeCtrl& tree, HTREEITEM from = TVI_ROOT) {
    std::vector<HTREEITEM> all;
    for (HTREEITEM it = tree.GetChildItem(from); it; it = tree.GetNextSiblingItem(it)) {
      all.push_back(it);
      for (HTREEITEM inner : AllItems(tree, it)) all.push_back(inner);
    }
    return all;
  }

  // A real click on a tree item (its class opened first, as a user would).
  static void ClickItem(CTreeCtrl& tree, HTREEITEM item) {
    // A failed ASSERT in this helper leaves only the helper: the calling script goes on, and its
    // own checks then show the effect.
    ASSERT_NE(item, nullptr);
    if (HTREEITEM parent = tree.GetParentItem(item)) tree.Expand(parent, TVE_EXPAND);
    tree.EnsureVisible(item);
    Pump(2);
    // The control's widget may hold the tree view as a child or be the view itself, so both are
    // tried.
    auto* view = WidgetOf(tree)->findChild<QTreeWidget*>();
    if (!view) view = qobject_cast<QTreeWidget*>(WidgetOf(tree));
    ASSERT_NE(view, nullptr);
    // The Qt item is found by its text, as the handle does not lead to it here. If two items had
    // the same text, the last one would be clicked.
    const QString text = QString::fromUtf8(tree.GetItemText(item).GetString());
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(view); *it; ++it)
      if ((*it)->text(0) == text) found = *it;
    ASSERT_NE(found, nullptr);
    // The rectangle is in the viewport's coordinates and is only usable for an item that is shown,
    // which is why the class was opened and the item scrolled into view above.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualItemRect(found).center());
    Pump(3);
  }
  static void ClickTech(CTechParamTreeDlg& dlg, DWORD id) { ClickItem(dlg.GetTree(), ItemOf(dlg.GetTree(), id)); }

  static void ClickButton(CWnd* dialog, int id) {
    ASSERT_NE(dialog, nullptr);
    CWnd* b = dialog->GetDlgItem(id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(WidgetOf(*b), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    Pump(3);
  }

  // Gives null when the dialog or the control is missing. As with the tree, the line edit may be
  // the control's widget or a child of it.
  static QLineEdit* LineOf(CWnd* dialog, int id) {
    CWnd* e = dialog ? dialog->GetDlgItem(id) : nullptr;
    if (!e) return nullptr;
    QWidget* w = WidgetOf(*e);
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line;
    return w ? w->findChild<QLineEdit*>() : nullptr;
  }

  // Replaces an edit's text by typing it.
  static void Type(CWnd* dialog, int id, const char* text) {
    // The text goes in as key strokes and so passes whatever the edit filters from the keyboard.
    // Tests that need a text the keyboard would not let in use SetDlgItemText instead. Selecting
    // and deleting first makes the new text replace the old one rather than extend it.
    QLineEdit* line = LineOf(dialog, id);
    ASSERT_NE(line, nullptr) << id;
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, QString::fromUtf8(text));
    Pump(2);
  }

  static std::string Text(CWnd* dialog, int id) {
    CString s;
    if (dialog) dialog->GetDlgItemText(id, s);
    return s.GetString();
  }

  static bool Ticked(CWnd* dialog, int id) { return dialog && dialog->IsDlgButtonChecked(id) == BST_CHECKED; }

  // Ticks or unticks a check box by clicking it when it differs.
  static void SetTick(CWnd* dialog, int id, bool ticked) {
    // A click toggles, so it is sent only when the state differs; clicking regardless would undo a
    // tick that is already right.
    if (Ticked(dialog, id) != ticked) ClickButton(dialog, id);
    ASSERT_EQ(Ticked(dialog, id), ticked) << id;
  }

  // The texts of a dialog's edits and the ticks of its boxes and radios.
  static std::vector<std::string> Shown(CWnd* dialog, const DialogTemplate& layout) {
    // Walks the layout's items in order, so two results of the same layout compare position by
    // position. The low four bits of a button's style are its kind; push buttons and other
    // controls are left out.
    std::vector<std::string> shown;
    for (const DialogItem& item : layout.items) {
      const DWORD kind = item.style & 0xF;
      if (item.className == "Edit") shown.push_back(Text(dialog, item.id));
      else if (item.className == "Button" && (kind == BS_AUTOCHECKBOX || kind == BS_AUTORADIOBUTTON))
        shown.push_back(Ticked(dialog, item.id) ? "+" : "-");
    }
    return shown;
  }

  // Ends the dialog only when the values are accepted; after a refusal it stays open and the
  // script must still close it.
  static void Finish(CTechParamTreeDlg& dlg) { ClickButton(&dlg, IDOK); }
  // Closes the top-level window as its close box would, and DoModal then returns IDCANCEL.
  static void CloseBox(CTechParamTreeDlg& dlg) { WidgetOf(dlg)->window()->close(); }

  static bool Saw(const char* text) {
    for (const Box& b : Boxes())
      if (b.text == text) return true;
    return false;
  }

  QTemporaryDir dir_;
};

// ---- the dialogs of the table ----------------------------------------------

struct DialogCase {
  const char* name;
  UINT id;
  // May be null, which leaves the defaults as they are. It runs before the dialog opens, so the
  // dialog loads what it sets.
  std::function<void(CTechParameters&)> before;  // the profile before opening
  std::function<void(CWnd* child)> edit;          // what the user does in the child
  // Runs after DoModal has returned, when the child window is gone, and so gets the profile's
  // parameters instead of a window.
  std::function<void(CTechParameters&)> stored;   // the profile after 完成
  // Null skips the second opening.
  std::function<void(CWnd* child)> reopened;      // the child opened again
};

TEST_F(TechParamTreeTest, TheDialogsStoreWhatTheUserSetsAndShowItAgain) {
  const DialogCase cases[] = {
      {"MA lines 1 and 3", 1, nullptr,
       [](CWnd* c) {
         SetTick(c, 1181, true);
         SetTick(c, 1183, false);
         SetTick(c, 1185, true);
         SetTick(c, 1187, false);
         Type(c, 1182, "5");
         Type(c, 1186, "20");
       },
       [](CTechParameters& p) { EXPECT_EQ(p.m_ma.m_adwMADays, (CSPDWordArray{5, 20})); },
       [](CWnd* c) {
         EXPECT_TRUE(Ticked(c, 1181));
         EXPECT_TRUE(Ticked(c, 1183));
         EXPECT_FALSE(Ticked(c, 1185));
         EXPECT_FALSE(Ticked(c, 1187));
         EXPECT_EQ(Text(c, 1182), "5");
         EXPECT_EQ(Text(c, 1184), "20");
       }},
      {"MA exponential", 1, nullptr, [](CWnd* c) { ClickButton(c, 1180); },
       [](CTechParameters& p) { EXPECT_EQ(p.m_ma.m_nType, CMA::typeEXPMA); },
       [](CWnd* c) {
         EXPECT_TRUE(Ticked(c, 1180));
         EXPECT_FALSE(Ticked(c, 1179));
       }},
      {"RSI 0 and 12", 26, nullptr,
       [](CWnd* c) {
         // A day count of 0 means no line and is not stored. The list becomes {12}, which moves to
         // the first edit on reopening, while the empty place shows 0.
         Type(c, 1182, "0");
         Type(c, 1184, "12");
       },
       [](CTechParameters& p) { EXPECT_EQ(p.m_rsi.m_adwDays, (CSPDWordArray{12})); },
       [](CWnd* c) {
         EXPECT_EQ(Text(c, 1182), "12");
         EXPECT_EQ(Text(c, 1184), "0");
       }},
      {"BOLL 2.5", 3, nullptr, [](CWnd* c) { Type(c, 1196, "2.5"); },
       [](CTechParameters& p) { EXPECT_DOUBLE_EQ(p.m_boll.m_dMultiUp, 2.5); },
       [](CWnd* c) { EXPECT_EQ(Text(c, 1196), "2.50"); }},
      {"CCI 0.1", 31, nullptr, [](CWnd* c) { Type(c, 1288, "0.1"); },
       [](CTechParameters& p) { EXPECT_DOUBLE_EQ(p.m_cci.m_dQuotiety, 0.1); },
       [](CWnd* c) { EXPECT_EQ(Text(c, 1288), "0.100"); }},
      {"SAR from the recent high", 5, nullptr, [](CWnd* c) { ClickButton(c, 1199); },
       [](CTechParameters& p) { EXPECT_EQ(p.m_sar.m_bFirstUp, 0); },
       [](CWnd* c) { EXPECT_TRUE(Ticked(c, 1199)); }},
      {"KDJ J=3D-2K", 24, nullptr, [](CWnd* c) { ClickButton(c, 1289); },
       [](CTechParameters& p) { EXPECT_EQ(p.m_kdj.m_nJMode, CKDJ::mode3D2K); },
       [](CWnd* c) { EXPECT_TRUE(Ticked(c, 1289)); }},
      {"ARBR signals after its day count",
       33,
       [](CTechParameters& p) {
         CARBR& a = p.m_arbr;
         // The four values are set to 9, which is not among the results expected below, so the
         // check proves that storing a new day count writes them again.
         a.m_itsLong = a.m_itsShort = a.m_itsGoldenFork = a.m_itsDeadFork = 9;
       },
       [](CWnd* c) { Type(c, 1195, "21"); },
       [](CTechParameters& p) {
         const CARBR& a = p.m_arbr;
         EXPECT_EQ(a.m_nDays, 21);
         EXPECT_EQ(std::vector<int>({a.m_itsLong, a.m_itsShort, a.m_itsGoldenFork, a.m_itsDeadFork}),
                   std::vector<int>({0, 6, 1, 5}));
       },
       nullptr},
      {"VMACD edits the second MACD slot", 16, nullptr, [](CWnd* c) { Type(c, 1278, "30"); },
       [](CTechParameters& p) {
         // Both ids use the same kind of object, so the test also looks at the first one: it must
         // keep its default 26 while the other takes 30.
         EXPECT_EQ(p.m_vmacd.m_nEMA2Days, 30);
         EXPECT_EQ(p.m_macd.m_nEMA2Days, 26);
       },
       [](CWnd* c) { EXPECT_EQ(Text(c, 1278), "30"); }},
      {"DMI its day count alone", 29, nullptr, [](CWnd* c) { Type(c, 1195, "20"); },
       [](CTechParameters& p) { EXPECT_EQ(p.m_dmi.m_nDays, 20); }, nullptr},
      {"cost averages", 7, nullptr,
       [](CWnd* c) {
         Type(c, 1513, "6");
         Type(c, 1516, "89");
       },
       [](CTechParameters& p) {
         EXPECT_EQ(p.m_cyc.m_nDays1, 6u);
         EXPECT_EQ(p.m_cyc.m_nDays4, 89u);
       },
       [](CWnd* c) { EXPECT_EQ(Text(c, 1516), "89"); }},
      {"fund weights", 66, nullptr,
       [](CWnd* c) {
         Type(c, 1513, "0.3");
         Type(c, 1519, "12");
       },
       [](CTechParameters& p) {
         EXPECT_FLOAT_EQ(p.m_gqzj.m_afWeights[0], 0.3f);
         EXPECT_EQ(p.m_gqzj.m_nMADays, 12);
       },
       [](CWnd* c) { EXPECT_EQ(Text(c, 1519), "12"); }},
  };
  for (const DialogCase& k : cases) {
    SCOPED_TRACE(k.name);
    // The profile outlives each case, so the defaults are restored here; otherwise the values of
    // one dialog would carry over into the next case.
    Params().SetDefaultParametersAll();
    if (k.before) k.before(Params());
    Boxes().clear();
    EXPECT_EQ(Run(k.id, [&](CTechParamTreeDlg& dlg) {
                ASSERT_NE(dlg.GetOpenChild(), nullptr);
                k.edit(dlg.GetOpenChild());
                Finish(dlg);
              }),
              IDOK);
    // front() is reached only when the list is not empty, because gtest evaluates the message only
    // on failure.
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().text;
    k.stored(Params());
    if (!k.reopened) continue;
    // A second dialog is built from the profile alone, which shows that the value went through
    // storing and loading and was not just left in the edit.
    Run(k.id, [&](CTechParamTreeDlg& dlg) {
      k.reopened(dlg.GetOpenChild());
      CloseBox(dlg);
    });
  }
}

TEST_F(TechParamTreeTest, DecimalsShowInTheirFormatAndATextThatIsNoNumberWritesNothing) {
  Params().m_cci.m_dQuotiety = 0.015;
  Run(31, [](CTechParamTreeDlg& dlg) {
    EXPECT_EQ(Text(dlg.GetOpenChild(), 1288), "0.015");
    CloseBox(dlg);
  });
  const std::vector<double> before = ObjectValues(3);
  Run(3, [&](CTechParamTreeDlg& dlg) {
    // The first value is good and the second is not. All the edits of the dialog have to be read
    // before any is written, or the 30 would already be in the object when 2.5x is refused.
    Type(dlg.GetOpenChild(), 1195, "30");
    Type(dlg.GetOpenChild(), 1196, "2.5x");
    Finish(dlg);
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd)) << "the dialog stays for correction";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kInvalid);
    EXPECT_EQ(Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(ObjectValues(3), before) << "nothing of the row is written";
    CloseBox(dlg);
  });
}

// Pressing 默认 shows the defaults at once, and the profile holds them
// already, in every dialog.
TEST_F(TechParamTreeTest, TheDefaultButtonOfEveryDialogPutsTheDefaultsBackAtOnce) {
  // These four have no row in the table and are added by hand; the others follow from the table,
  // so a new row is tested without a change here.
  std::vector<UINT> ids = {7, 57, 58, 66};
  for (const TechParamRow& r : TechParamRows()) ids.push_back(UINT(r.id));
  for (UINT id : ids) {
    SCOPED_TRACE(id);
    Params().SetDefaultParametersAll();
    const std::vector<double> defaults = ObjectValues(int(id));
    // What the controls show for the defaults.
    std::vector<std::string> shown;
    const DialogTemplate* layout = nullptr;
    Run(id, [&](CTechParamTreeDlg& dlg) {
      CTechParamDlg* child = dlg.GetOpenChild();
      ASSERT_NE(child, nullptr);
      // The layout is looked up during the first run and used again in the second, so it must not
      // belong to the dialog that is closed in between.
      layout = wp::ui::FindDialog(child->m_lpszTemplateName);
      ASSERT_NE(layout, nullptr);
      shown = Shown(child, *layout);
      CloseBox(dlg);
    });
    // The fields are moved between the two runs, so the second dialog opens on other values and
    // the button has something to put back.
    Bump bump;
    VisitObjectOf(int(id), bump);
    Run(id, [&](CTechParamTreeDlg& dlg) {
      CTechParamDlg* child = dlg.GetOpenChild();
      ClickButton(child, IDC_TECH_DEFAULT);
      // Checked while the dialog is still open and before anything is confirmed, which is what
      // shows that the button writes to the profile itself.
      EXPECT_EQ(ObjectValues(int(id)), defaults);
      EXPECT_EQ(Shown(child, *layout), shown);
      CloseBox(dlg);
    });
  }
}

TEST_F(TechParamTreeTest, TheCostAveragesFallBackOnAnEditThatIsNoNumber) {
  Run(7, [](CTechParamTreeDlg& dlg) {
    CTechParamDlg* child = dlg.GetOpenChild();
    Type(child, 1513, "8");
    // Pasted: the edit takes digits only from the keyboard.
    child->SetDlgItemText(1514, "abc");
    // The command is sent straight to the child dialog, without the tree dialog's own button and
    // what it does afterwards.
    child->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(Saw("请输入一个整数。"));
    CloseBox(dlg);
  });
  const CCYCPara& c = Params().m_cyc;
  // The bad second edit brings all four fields back to their defaults, so the valid 8 typed into
  // the first one is lost as well.
  EXPECT_EQ(std::vector<UINT>({c.m_nDays1, c.m_nDays2, c.m_nDays3, c.m_nDays4}), std::vector<UINT>({5, 13, 34, 0}));
}

TEST_F(TechParamTreeTest, FundWeightsOutsideTheirRangeAreRefused) {
  // Each value lies just beyond its upper limit, 1 for a weight and 1000 for the day count. Two
  // boxes are expected: one that names the range and the general one after it.
  struct Case {
    int control;
    const char* typed;
    const char* message;
  } cases[] = {{1513, "1.2", "请输入一个介于 0 和 1 之间的数字。"},
               {1519, "1001", "请输入一个介于 0 和 1000 之间的整数。"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    Params().SetDefaultParametersAll();
    const std::vector<double> before = ObjectValues(66);
    Boxes().clear();
    Run(66, [&](CTechParamTreeDlg& dlg) {
      Type(dlg.GetOpenChild(), k.control, k.typed);
      Finish(dlg);
      EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
      EXPECT_TRUE(Saw(k.message));
      EXPECT_TRUE(Saw(kInvalid));
      CloseBox(dlg);
    });
    // Compared after closing, so it covers both the refusal and the cancel that follows it.
    EXPECT_EQ(ObjectValues(66), before);
  }
}

TEST_F(TechParamTreeTest, EscapeInsideAParameterDialogDoesNothing) {
  const INT_PTR result = Run(9, [](CTechParamTreeDlg& dlg) {
    CTechParamDlg* child = dlg.GetOpenChild();
    Type(child, 1278, "30");
    QTest::keyClick(LineOf(child, 1278), Qt::Key_Escape);
    Pump(3);
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    EXPECT_EQ(dlg.GetOpenChild(), child);
    EXPECT_TRUE(child->IsWindowVisible());
    EXPECT_EQ(Text(child, 1278), "30");
    // The typed 30 is still only in the edit, and the profile holds the default 26 until the
    // dialog is finished.
    EXPECT_EQ(Params().m_macd.m_nEMA2Days, 26);
    Finish(dlg);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Params().m_macd.m_nEMA2Days, 30);
}

// ---- the tree ---------------------------------------------------------------

TEST_F(TechParamTreeTest, AnInitialIndicatorIsSelectedWithItsClassOpenAndItsDialogBesideTheTree) {
  Run(9, [](CTechParamTreeDlg& dlg) {
    CTreeCtrl& tree = dlg.GetTree();
    HTREEITEM sel = tree.GetSelectedItem();
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(tree.GetItemData(sel), DWORD_PTR(9));
    EXPECT_TRUE(tree.GetItemState(tree.GetParentItem(sel), TVIS_EXPANDED));
    CTechParamDlg* child = dlg.GetOpenChild();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsWindowVisible());
    // The child's rectangle comes in screen coordinates and has to be converted to the parent's
    // client area before it can be compared with the fixed position.
    CRect r;
    child->GetWindowRect(&r);
    dlg.ScreenToClient(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(CTechParamTreeDlg::kChildX, CTechParamTreeDlg::kChildY));
    for (int id : {1278, 1279, 1280}) EXPECT_NE(child->GetDlgItem(id), nullptr);
    EXPECT_EQ(Text(child, IDC_TECH_TITLE), AfxGetSTTFullName(9).c_str());
    CloseBox(dlg);
  });
}

TEST_F(TechParamTreeTest, WithoutAnItemForTheInitialIdTheMainClassOpensOnItsFirstIndicator) {
  // Run does not preselect anything for 0, the tree has no item for 34, and 8 is an indicator that
  // needs no parameters. All three must end on the same item.
  for (UINT initial : {0u, 34u, 8u}) {
    SCOPED_TRACE(initial);
    // Checks the condition the case for 8 rests on, so a change in that table fails here and not
    // in the tree.
    ASSERT_FALSE(AfxGetSTTNeedParam(8));
    Run(initial, [](CTechParamTreeDlg& dlg) {
      CTreeCtrl& tree = dlg.GetTree();
      HTREEITEM sel = tree.GetSelectedItem();
      ASSERT_NE(sel, nullptr);
      HTREEITEM main = tree.GetParentItem(sel);
      EXPECT_EQ(tree.GetItemText(main), CString(AfxGetSTTClassName(1).c_str()));
      EXPECT_EQ(tree.GetChildItem(main), sel);
      EXPECT_TRUE(tree.GetItemState(main, TVIS_EXPANDED));
      EXPECT_EQ(tree.GetItemData(sel), DWORD_PTR(1));
      CloseBox(dlg);
    });
  }
}

TEST_F(TechParamTreeTest, TheTreeOffersOnlyIndicatorsWithParametersUnderTheirClasses) {
  Run(0, [](CTechParamTreeDlg& dlg) {
    CTreeCtrl& tree = dlg.GetTree();
    std::set<DWORD_PTR> shown;
    std::vector<CString> classes;
    for (HTREEITEM it = tree.GetRootItem(); it; it = tree.GetNextSiblingItem(it)) {
      EXPECT_EQ(tree.GetItemData(it), DWORD_PTR(0));
      classes.push_back(tree.GetItemText(it));
    }
    for (HTREEITEM it : AllItems(tree))
      if (DWORD_PTR id = tree.GetItemData(it)) {
        shown.insert(id);
        EXPECT_EQ(tree.GetItemText(it), CString(AfxGetSTTFullName(DWORD(id)).c_str()));
        EXPECT_EQ(tree.GetItemText(tree.GetParentItem(it)), CString(AfxGetSTTClassName(DWORD(id)).c_str()));
      }
    for (DWORD_PTR never : {20, 21, 22, 23, 28, 32})
      EXPECT_EQ(shown.count(never), 0u) << never;
    for (DWORD_PTR never = 34; never <= 44; ++never) EXPECT_EQ(shown.count(never), 0u) << never;
    for (DWORD_PTR never = 71; never <= 85; ++never) EXPECT_EQ(shown.count(never), 0u) << never;
    for (DWORD_PTR id : {1, 7, 9, 15, 26, 33, 57, 58, 66}) EXPECT_EQ(shown.count(id), 1u) << id;
    // The order matters only for the first class, which holds indicator 1 and is the one opened by
    // default.
    ASSERT_GE(classes.size(), 4u);
    EXPECT_EQ(classes[0], CString(AfxGetSTTClassName(1).c_str()));
    CloseBox(dlg);
  });
}

TEST_F(TechParamTreeTest, AClassNodeStoresAndClosesTheOpenDialog) {
  Run(9, [](CTechParamTreeDlg& dlg) {
    Type(dlg.GetOpenChild(), 1278, "20");
    CTreeCtrl& tree = dlg.GetTree();
    // Selecting the class node leaves the open dialog just as selecting another indicator would:
    // its values are stored first, then it is closed, and no other dialog takes its place.
    ClickItem(tree, tree.GetParentItem(tree.GetSelectedItem()));
    EXPECT_EQ(dlg.GetOpenChild(), nullptr);
    EXPECT_EQ(Params().m_macd.m_nEMA2Days, 20);
    EXPECT_TRUE(Boxes().empty());
    CloseBox(dlg);
  });
  EXPECT_EQ(Params().m_macd.m_nEMA2Days, 20) << "Cancel keeps what was stored";
}

// A whole number that does not parse writes nothing and keeps the dialog;
// so does a decimal that is no number.
TEST_F(TechParamTreeTest, AnUnacceptableValueKeepsTheSelectionAndTheDialog) {
  // pasted is the text that does not parse, put into control; boxes lists the expected message
  // texts in their order. A whole number brings its own message before the general one, a decimal
  // only the general one.
  struct Case {
    const char* name;
    UINT id;
    int control;
    const char* pasted;
    int typedFirst;  // an edit changed before it, written neither
    std::vector<const char*> boxes;
  } cases[] = {{"whole number", 9, 1279, "12x", 1278, {"请输入一个整数。", kInvalid}},
               {"decimal", 3, 1196, "2.5x", 1195, {kInvalid}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Params().SetDefaultParametersAll();
    const std::vector<double> before = ObjectValues(int(k.id));
    Boxes().clear();
    Run(k.id, [&](CTechParamTreeDlg& dlg) {
      CTechParamDlg* child = dlg.GetOpenChild();
      Type(child, k.typedFirst, "30");
      child->SetDlgItemText(k.control, k.pasted);
      // The click tries to leave for indicator 24. Leaving stores the open dialog, and since that
      // fails, the selection must return to the old item and the same child window must stay.
      ClickTech(dlg, 24);
      EXPECT_EQ(dlg.GetTree().GetItemData(dlg.GetTree().GetSelectedItem()), DWORD_PTR(k.id));
      EXPECT_EQ(dlg.GetOpenChild(), child);
      std::vector<std::string> seen;
      for (const Box& b : Boxes()) seen.push_back(b.text);
      EXPECT_EQ(seen, std::vector<std::string>(k.boxes.begin(), k.boxes.end()));
      EXPECT_EQ(ObjectValues(int(k.id)), before) << "nothing written";
      // Corrected, the move goes ahead.
      child->SetDlgItemText(k.control, "3");
      ClickTech(dlg, 24);
      EXPECT_EQ(dlg.GetTree().GetItemData(dlg.GetTree().GetSelectedItem()), DWORD_PTR(24));
      CloseBox(dlg);
    });
  }
}

TEST_F(TechParamTreeTest, ResetAllThenCancelLeavesTheDefaults) {
  Bump bump;
  Params().ForEachSlot([&](auto& slot) { slot.VisitParameters(bump); });
  // Adding to every field can produce sets an indicator refuses. Those are put back here, so what
  // remains is valid and differs from the defaults only by accepted values.
  Params().ResetInvalidParameters();
  // The reference bytes come from a separate object, not from the profile under test.
  const std::vector<uint8_t> defaults = [] {
    CTechParameters fresh;
    fresh.SetDefaultParametersAll();
    return fresh.SaveToBytes();
  }();
  // Without a difference at this point the final comparison would hold even if the button did
  // nothing.
  ASSERT_NE(Params().SaveToBytes(), defaults);
  EXPECT_EQ(Run(9, [](CTechParamTreeDlg& dlg) {
              ClickButton(&dlg, CTechParamTreeDlg::IDC_RESET_ALL);
              EXPECT_EQ(Text(dlg.GetOpenChild(), 1278), "26") << "the open dialog shows the defaults";
              CloseBox(dlg);
            }),
            IDCANCEL);
  // Cancel does not bring back the moved values: the reset took effect when the button was
  // pressed.
  EXPECT_EQ(Params().SaveToBytes(), defaults);
}

// Cancel (or the close box) puts back the defaults of the objects whose
// stored values their indicator refuses, and keeps what was accepted.
TEST_F(TechParamTreeTest, CancelResetsOnlyTheRefusedObjects) {
  EXPECT_EQ(Run(11, [](CTechParamTreeDlg& dlg) {
              Type(dlg.GetOpenChild(), 1195, "15");
              // Moving to another indicator stores the 15, which is valid and has to survive the
              // cancel.
              ClickTech(dlg, 9);
              // 0 is a number, so unlike a text that does not parse it is written to the object;
              // only the check of the indicator afterwards refuses it.
              Type(dlg.GetOpenChild(), 1278, "0");
              Finish(dlg);
              EXPECT_TRUE(Saw(kInvalid));
              EXPECT_EQ(Params().m_macd.m_nEMA2Days, 0) << "stored before it was found refused";
              // The key goes to the tree and not to an edit, since Escape inside the parameter
              // dialog is swallowed.
              QTest::keyClick(WidgetOf(dlg.GetTree()), Qt::Key_Escape);
            }),
            IDCANCEL);
  EXPECT_EQ(Params().m_psy.m_nDays, 15);
  EXPECT_EQ(Params().m_macd.m_nEMA2Days, 26);
}

TEST_F(TechParamTreeTest, TheTwoLeaderIdsEditOneDayCount) {
  Run(57, [](CTechParamTreeDlg& dlg) {
    Type(dlg.GetOpenChild(), 1195, "11");
    // The move stores 11 through the first id, and the dialog of the second then reads the same
    // m_ltzs object.
    ClickTech(dlg, 58);
    ASSERT_NE(dlg.GetOpenChild(), nullptr);
    EXPECT_EQ(Text(dlg.GetOpenChild(), 1195), "11");
    Finish(dlg);
  });
  EXPECT_EQ(Params().m_ltzs.m_nDays, 11);
}

TEST_F(TechParamTreeTest, TheBehaviourPanelsOpenerShowsTheSixWeights) {
  // Kept only to compare with null at the end. The dialog belongs to the function called below and
  // no longer exists by then, so the pointer must not be followed.
  CTechParamTreeDlg* seen = nullptr;
  uitest::RetryUntil([&] {
    // The dialog is created inside RunTechParamTreeDlg, so it is found as the active window. Until
    // it is up and has its child open, the check returns false and is tried again.
    auto* dlg = dynamic_cast<CTechParamTreeDlg*>(CWnd::FromHandle(::GetActiveWindow()));
    if (!dlg || !dlg->GetOpenChild()) return false;
    seen = dlg;
    EXPECT_EQ(dlg->GetTree().GetItemData(dlg->GetTree().GetSelectedItem()), DWORD_PTR(66));
    for (int id = 1513; id <= 1518; ++id) EXPECT_TRUE(dlg->GetOpenChild()->GetDlgItem(id)->IsWindowVisible());
    CloseBox(*dlg);
    return true;
  });
  // The call is made with 68, yet the item selected is 66, whose dialog holds the weights.
  EXPECT_EQ(RunTechParamTreeDlg(68), IDCANCEL);
  EXPECT_NE(seen, nullptr);
}

TEST_F(TechParamTreeTest, StoredValuesSurviveTheProfileFile) {
  Run(9, [](CTechParamTreeDlg& dlg) {
    Type(dlg.GetOpenChild(), 1279, "10");
    Finish(dlg);
  });
  ASSERT_TRUE(AfxGetProfile().StoreProfile());
  // The profile in memory is set back before loading, so the 10 checked below can only have come
  // from the file.
  Params().SetDefaultParametersAll();
  ASSERT_TRUE(AfxGetProfile().LoadProfile());
  EXPECT_EQ(Params().m_macd.m_nEMA1Days, 10);
}

}  // namespace

// The values of the parameter dialogs stand out from the dark fields: their
// strokes are drawn in the text colour the dialog gives its edits, not in a
// dim grey between it and the field.
TEST_F(TechParamTreeTest, TheEditsShowTheirValuesInTheirTextColour) {
  Run(9, [](CTechParamTreeDlg& dlg) {
    CTechParamDlg* child = dlg.GetOpenChild();
    ASSERT_NE(child, nullptr);
    for (int id : {1278, 1279, 1280}) {
      SCOPED_TRACE(id);
      CWnd* edit = child->GetDlgItem(id);
      ASSERT_NE(edit, nullptr);
      ASSERT_FALSE(Text(child, id).empty());
      const QImage image = uitest::Grab(*edit);
      // Taken near the right edge at half height, clear of a short value at the left, so it gives
      // the colour of the field itself.
      const QColor ground = image.pixelColor(image.width() - 4, image.height() / 2);
      int text = 0, dim = 0;
      for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x) {
          const QColor c = image.pixelColor(x, y);
          if (c == QColor(240, 240, 240)) ++text;
          else if (c != ground) ++dim;
        }
      EXPECT_GT(text, 10) << "pixels in the text colour";
      // Smoothed strokes have some blended pixels at their edges, so a few are allowed, but they
      // must stay fewer than those in the full text colour.
      EXPECT_LT(dim, text) << "pixels between the text and the field";
    }
    CloseBox(dlg);
  });
}
