// 定式 pattern files and the pattern dialogs, driven by keys and clicks in
// a temporary plug-in folder; the 翻红天数 and 参数设置 dialogs.
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "list_fixture.h"
#include "pattern_dlgs.h"
#include "pattern_file.h"
#include "temp_folder.h"
#include "ui_test_util.h"

namespace flowtest {
namespace {

// Checks pattern files byte by byte and then the dialogs that list, edit, name and delete them,
// each test in a temporary plug-in folder of its own. The dialogs are modal, so a test first
// queues its actions with WhenUp and then calls DoModal, which runs them from inside its loop. An
// action that opens a further dialog must in turn queue that one's actions before the click.
// Results are carried out through captured locals and checked after DoModal returns, together with
// the files on disk.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps the bytes as they are. The stream is a temporary, closed at the end of the
// statement, so the file is complete on return. An empty string still makes an empty file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class Patterns : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    host_.pluginFolder = folder_.path();
  }
  std::string Folder() const { return folder_ / "HLPool"; }
  // Takes the file name with its extension, whereas Read adds the extension itself. A failed
  // ASSERT leaves only this function, not the test that called it.
  void Put(const std::string& name, const PatternRecord& p) {
    ASSERT_TRUE(MakeDirectoryChain(Folder()));
    ASSERT_TRUE(WritePatternFile(Folder() + "/" + name, p));
  }
  // Returns a default record when the file cannot be read; the EXPECT reports that with the
  // pattern's name.
  PatternRecord Read(const std::string& name) const {
    PatternRecord p;
    EXPECT_TRUE(ReadPatternFile(Folder() + "/" + name + ".for", &p)) << name;
    return p;
  }

  // Runs act on the dialog of a layout once it is up and active, from the
  // event loop (so inside the modal loop that shows it).
  static void WhenUp(UINT layout, std::function<void(CDialog&)> act) {
    // Captured by value, because the retries go on after this function has returned and its
    // parameters are gone.
    uitest::RetryUntil([=] {
      auto* d = dynamic_cast<CDialog*>(CWnd::FromHandle(::GetActiveWindow()));
      // Returning false asks for another try. The template check lets several queued actions wait
      // at once, each for its own dialog.
      if (!d || d->m_lpszTemplateName != layout || !d->IsWindowVisible()) return false;
      act(*d);
      return true;
    });
  }
  static QWidget* Control(CDialog& d, int id) {
    CWnd* c = d.GetDlgItem(id);
    return c ? uitest::WidgetOf(*c) : nullptr;
  }
  static void Click(CDialog& d, int id) {
    QWidget* w = Control(d, id);
    ASSERT_NE(w, nullptr) << id;
    // Near the left edge: a check box takes clicks on its box and label only.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(std::min(10, w->width() / 2), w->height() / 2));
    uitest::Pump(3);
  }
  // Replaces an edit's text by typing it.
  static void Type(CDialog& d, int id, const char* text) {
    QWidget* w = Control(d, id);
    auto* line = qobject_cast<QLineEdit*>(w);
    // The control's widget may be a wrapper, with the real line edit as a child.
    if (!line && w) line = w->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr) << id;
    // The dialog's focus, as a click into the field gives it: keys go to
    // the focus window of the active window.
    d.GetDlgItem(id)->SetFocus();
    line->selectAll();
    // Deleting the selection by key also covers an empty new text, where no character would
    // replace the old one.
    QTest::keyClick(line, Qt::Key_Delete);
    // Chinese arrives whole from the input method; the rest key by key.
    const QString typed = QString::fromUtf8(text);
    for (const QChar ch : typed)
      if (ch.unicode() < 0x80)
        QTest::keyClicks(line, QString(ch));
      else
        line->insert(QString(ch));
    uitest::Pump(2);
  }
  // Takes the names in the order of the list box. If the control is not there the result is empty,
  // which shows up in the comparison.
  static std::vector<std::string> Names(CDialog& manager) {
    auto* list = static_cast<CListBox*>(manager.GetDlgItem(CPatternManagerDlg::kNameList));
    std::vector<std::string> out;
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CString t;
      list->GetText(i, t);
      out.push_back(t.str());
    }
    return out;
  }

  // gtest builds a new fixture for each test, so no test sees another's pattern files.
  TempFolder folder_;
};

// ---- the file ----

TEST_F(Patterns, ARecordIsNinetySixBytesAndAShortFileReadsAsZeros) {
  PatternRecord p;
  p.conditions[kPatternPrice] = {1, 5.5f, 20};
  p.conditions[kPatternPosition] = {1, 0, 0};
  const std::string bytes = EncodePatternRecord(p);
  ASSERT_EQ(bytes.size(), 96u);
  // A condition takes 12 bytes: the enabled flag as an integer, then min and max as floats, low
  // byte first. The price condition starts at byte 24. 5.5f is 0x40B00000 and 20.0f is 0x41A00000.
  // The length is given because the literal contains zero bytes.
  EXPECT_EQ(bytes.substr(24, 12), std::string("\x01\x00\x00\x00\x00\x00\xb0\x40\x00\x00\xa0\x41", 12));
  const PatternRecord back = DecodePatternRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(back.conditions[kPatternPrice].max, 20);
  EXPECT_EQ(back.conditions[kPatternPosition].enabled, 1);

  ASSERT_TRUE(MakeDirectoryChain(Folder()));
  // 30 bytes reach two bytes into the price's min. The flag at bytes 24 to 27 is complete and is
  // kept; what follows reads as zero.
  WriteBytes(Folder() + "/short.for", bytes.substr(0, 30));
  const PatternRecord shortOne = Read("short");
  EXPECT_EQ(shortOne.conditions[kPatternPrice].enabled, 1);
  EXPECT_EQ(shortOne.conditions[kPatternPrice].min, 0);  // byte 30 onwards
  EXPECT_EQ(shortOne.conditions[kPatternChange].enabled, 0);
  // Bytes after the 96th are ignored.
  WriteBytes(Folder() + "/long.for", bytes + "trailing");
  EXPECT_EQ(Read("long").conditions[kPatternPrice].max, 20);
}

TEST_F(Patterns, NamesAreListedSortedAndOnlyPlainNamesMakePaths) {
  EXPECT_TRUE(MakeDirectoryChain(Folder()));
  EXPECT_TRUE(FolderExists(Folder()));  // empty, and a folder all the same
  EXPECT_TRUE(ListPatternNames(Folder()).empty());
  for (const char* name : {"b.for", "a.b.for", "X.FOR", "c.txt"}) WriteBytes(Folder() + "/" + name, "");
  // The extension matches in either case and only the last one is cut off, so a.b.for gives a.b.
  // The order is by bytes, which puts the capital X before a.
  EXPECT_EQ(ListPatternNames(Folder()), (std::vector<std::string>{"X", "a.b", "b"}));
  EXPECT_TRUE(SamePatternName("x", "X"));
  EXPECT_TRUE(SamePatternName("龙头a", "龙头A"));
  EXPECT_FALSE(SamePatternName("龙头", "龙尾"));

  struct Case {
    const char* name;
    bool valid;
  };
  for (const Case c : {Case{"稳健", true}, {"a.b", true}, {"", false}, {".", false}, {"..", false}, {"a/b", false},
                       {"a\\b", false}, {"a\tb", false}, {"../up", false}}) {
    EXPECT_EQ(IsValidPatternName(c.name), c.valid) << c.name;
    // An invalid name gives an empty path, so a caller cannot reach another folder through it.
    EXPECT_EQ(PatternPathOf(Folder(), c.name).empty(), !c.valid) << c.name;
  }
  // An empty folder has to stay empty as well; appending to it would give a path at the root.
  EXPECT_EQ(PatternFolderOf(""), "");
  EXPECT_EQ(PatternPathOf("", "a"), "");
  EXPECT_FALSE(FolderExists(""));
  EXPECT_FALSE(MakeDirectoryChain(""));
}

TEST_F(Patterns, AFailedWriteLeavesThePreviousEntryAndNoLitter) {
  ASSERT_TRUE(MakeDirectoryChain(Folder() + "/keep.for"));  // a folder in the file's place
  // With a file inside, the folder cannot simply be replaced by the new file, so the write must
  // fail.
  WriteBytes(Folder() + "/keep.for/inside", "x");
  PatternRecord p;
  EXPECT_FALSE(WritePatternFile(Folder() + "/keep.for", p));
  EXPECT_EQ(ReadBytes(Folder() + "/keep.for/inside"), "x");
  // The folder in the way is the one entry expected; a leftover temporary file would make it two.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(Folder())) entries += e.exists();
  EXPECT_EQ(entries, 1);
}

// ---- the dialogs ----

TEST_F(Patterns, ANewPatternIsNamedOnceItsNameIsFreeAndSavesUncheckedConditionsAsZero) {
  PatternRecord old;
  // The name that the prompt later refuses when it is typed as "steady".
  Put("Steady.for", old);
  std::string duplicateText, badText;
  std::vector<std::string> listed;
  // Queued before DoModal at the end, which does not return until the manager is closed. The
  // dialogs nest in the same way: the manager's click on IDOK returns once the editor is closed,
  // and the editor's once the prompt is.
  WhenUp(CPatternManagerDlg::kTemplateId, [&](CDialog& manager) {
    WhenUp(CPatternEditDlg::kTemplateId, [&](CDialog& editor) {
      CString caption;
      editor.GetWindowText(caption);
      EXPECT_EQ(caption, "定式编辑器");
      // 最新价 checked with a range; 涨幅 typed but left unchecked.
      Click(editor, 1006);
      EXPECT_TRUE(editor.GetDlgItem(1007)->IsWindowEnabled());
      EXPECT_FALSE(editor.GetDlgItem(1010)->IsWindowEnabled());
      Type(editor, 1007, "5");
      Type(editor, 1008, "20.5");
      // Enabled by hand, since the box of this condition stays unchecked. The numbers 3 and 7 have
      // to be dropped on saving, which the zeros at the end of the test confirm.
      editor.GetDlgItem(1010)->EnableWindow(TRUE);
      editor.SetDlgItemText(1010, "3");
      editor.SetDlgItemText(1011, "7");
      Click(editor, 1012);  // 持仓提示

      // First the prompt is cancelled: the editor stays with its values.
      WhenUp(CPatternNameDlg::kTemplateId, [&](CDialog& prompt) { Click(prompt, IDCANCEL); });
      Click(editor, IDOK);
      ASSERT_TRUE(editor.IsWindowVisible());
      CString min;
      editor.GetDlgItemText(1007, min);
      EXPECT_EQ(min, "5");

      WhenUp(CPatternNameDlg::kTemplateId, [&](CDialog& prompt) {
        // A name in another case is taken; a path is no name.
        Type(prompt, CPatternNameDlg::kNameEdit, "steady");
        // Arranged before the click, because the message box is modal and the click returns only
        // when the box has been answered.
        uitest::AnswerNextBox(&duplicateText);
        Click(prompt, IDOK);
        EXPECT_TRUE(prompt.IsWindowVisible());
        EXPECT_EQ(CWnd::GetFocus(), prompt.GetDlgItem(CPatternNameDlg::kNameEdit));
        Type(prompt, CPatternNameDlg::kNameEdit, "../evil");
        uitest::AnswerNextBox(&badText);
        Click(prompt, IDOK);
        EXPECT_TRUE(prompt.IsWindowVisible());
        Type(prompt, CPatternNameDlg::kNameEdit, "突破");
        Click(prompt, IDOK);
      });
      Click(editor, IDOK);
    });
    Click(manager, IDOK);  // 添加新定式
    listed = Names(manager);
    // IDOK is the add button here, so the manager is closed with IDCANCEL, and DoModal returns
    // IDOK all the same.
    Click(manager, IDCANCEL);
  });
  CPatternManagerDlg dlg(&owner_);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(duplicateText, CPatternNameDlg::kDuplicateText);
  EXPECT_EQ(badText, kBadPatternNameText);
  EXPECT_EQ(listed, (std::vector<std::string>{"Steady", "突破"}));
  const std::string bytes = ReadBytes(Folder() + "/突破.for");
  ASSERT_EQ(bytes.size(), 96u);
  const PatternRecord p = Read("突破");
  EXPECT_EQ(p.conditions[kPatternPrice].enabled, 1);
  EXPECT_EQ(p.conditions[kPatternPrice].min, 5);
  EXPECT_EQ(p.conditions[kPatternPrice].max, 20.5f);
  EXPECT_EQ(p.conditions[kPatternChange].enabled, 0);
  EXPECT_EQ(p.conditions[kPatternChange].min, 0);
  EXPECT_EQ(p.conditions[kPatternChange].max, 0);
  EXPECT_EQ(p.conditions[kPatternPosition].enabled, 1);
  // Joined to the pattern folder, "../evil" would have ended up here, one level higher.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "evil.for"));
}

TEST_F(Patterns, AnExistingPatternIsEditedUnderItsNameAndDeletedOnce) {
  PatternRecord p;
  p.conditions[kPatternTurnover] = {1, 1, 5};
  Put("b.for", p);
  Put("a.b.for", p);
  std::vector<std::string> before, after;
  CString caption;
  WhenUp(CPatternManagerDlg::kTemplateId, [&](CDialog& manager) {
    before = Names(manager);
    auto* list = static_cast<CListBox*>(manager.GetDlgItem(CPatternManagerDlg::kNameList));
    // The manager opens with the first name selected.
    EXPECT_EQ(list->GetCurSel(), 0);
    list->SetCurSel(1);  // "b"
    WhenUp(CPatternEditDlg::kTemplateId, [&](CDialog& editor) {
      editor.GetWindowText(caption);
      EXPECT_EQ(editor.IsDlgButtonChecked(1022), 1u);
      // Only the maximum is retyped; the file must then hold 9 in place of 5.
      Type(editor, 1024, "9");
      Click(editor, IDOK);  // no name asked
    });
    Click(manager, CPatternManagerDlg::kEdit);
    list->SetCurSel(0);
    Click(manager, CPatternManagerDlg::kDelete);
    // After a deletion nothing is selected, so a second click on the button cannot take the next
    // pattern with it.
    EXPECT_EQ(list->GetCurSel(), -1);
    Click(manager, CPatternManagerDlg::kDelete);  // nothing selected: nothing
    after = Names(manager);
    Click(manager, IDCANCEL);
  });
  CPatternManagerDlg dlg(&owner_);
  dlg.DoModal();
  EXPECT_EQ(before, (std::vector<std::string>{"a.b", "b"}));
  EXPECT_EQ(caption, "b");
  EXPECT_EQ(Read("b").conditions[kPatternTurnover].max, 9);
  EXPECT_EQ(after, std::vector<std::string>{"b"});
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/a.b.for"));
}

TEST_F(Patterns, EveryWayOfClosingTheManagerPostsEditDoneOnce) {
  const std::function<void(CDialog&)> closes[] = {
      [](CDialog& d) { Click(d, IDCANCEL); },
      [](CDialog& d) { QTest::keyClick(uitest::WidgetOf(d), Qt::Key_Escape); },
      [](CDialog& d) { d.SendMessage(WM_CLOSE); },
  };
  for (const auto& close : closes) {
    // Cleared for each way of closing, so that the count of one stands for this round alone.
    owner_.heard.clear();
    WhenUp(CPatternManagerDlg::kTemplateId, close);
    CPatternManagerDlg dlg(&owner_);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The message is posted, so it may still be in the queue when DoModal returns.
    uitest::Pump();
    EXPECT_EQ(owner_.HeardOf("EditDone").size(), 1u);
  }
}

TEST_F(Patterns, WithoutAPluginFolderNothingIsMadeAtTheRoot) {
  // An empty plug-in folder is the case where a plain join would give /HLPool.
  host_.pluginFolder.clear();
  std::vector<std::string> listed;
  WhenUp(CPatternManagerDlg::kTemplateId, [&](CDialog& manager) {
    WhenUp(CPatternEditDlg::kTemplateId, [&](CDialog& editor) {
      WhenUp(CPatternNameDlg::kTemplateId, [&](CDialog& prompt) {
        Type(prompt, CPatternNameDlg::kNameEdit, "无处");
        Click(prompt, IDOK);
      });
      Click(editor, IDOK);
    });
    Click(manager, IDOK);
    listed = Names(manager);
    Click(manager, IDCANCEL);
  });
  CPatternManagerDlg dlg(&owner_);
  dlg.DoModal();
  EXPECT_EQ(listed, std::vector<std::string>{"无处"});  // listed, though not written
  EXPECT_FALSE(std::filesystem::exists("/HLPool"));
}

TEST_F(Patterns, TheTurnRedDaysAndParameterDialogsExchangeTheirValues) {
  CTurnRedDaysDlg days(&owner_);
  EXPECT_EQ(days.m_days, 20u);
  CString shown;
  WhenUp(CTurnRedDaysDlg::kTemplateId, [&](CDialog& d) {
    // Read before typing, to see the value that the dialog was opened with.
    d.GetDlgItemText(CTurnRedDaysDlg::kDaysEdit, shown);
    Type(d, CTurnRedDaysDlg::kDaysEdit, "35");
    Click(d, IDOK);
  });
  EXPECT_EQ(days.DoModal(), IDOK);
  EXPECT_EQ(shown, "20");
  EXPECT_EQ(days.m_days, 35u);

  CZJLSParamDlg params(&owner_);
  params.m_params.conditions[0] = {1, -5, 5};
  // Both start as the opposite of what is expected, so the test fails if the queued actions never
  // run.
  bool mainEnabled = false, supplyEnabled = true;
  WhenUp(CZJLSParamDlg::kTemplateId, [&](CDialog& d) {
    mainEnabled = d.GetDlgItem(1025)->IsWindowEnabled();
    supplyEnabled = d.GetDlgItem(1027)->IsWindowEnabled();
    // Checking the box enables its range fields; 1029 belongs to it. Only the maximum in 1030 is
    // typed afterwards.
    Click(d, 1020);  // 15分钟涨停概率
    EXPECT_TRUE(d.GetDlgItem(1029)->IsWindowEnabled());
    Type(d, 1030, "80");
    Click(d, IDOK);
  });
  EXPECT_EQ(params.DoModal(), IDOK);
  EXPECT_TRUE(mainEnabled);
  EXPECT_FALSE(supplyEnabled);
  // The first condition was not touched, so its negative minimum must come through the dialog's
  // text fields unchanged.
  EXPECT_EQ(params.m_params.conditions[0].min, -5);
  EXPECT_EQ(params.m_params.conditions[2].enabled, 1);
  EXPECT_EQ(params.m_params.conditions[2].max, 80);
}

}  // namespace
}  // namespace flowtest
