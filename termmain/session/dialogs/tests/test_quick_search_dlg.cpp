/*
 * Tests the quick search window by sending it keys and reading its text, its result list and the
 * choices it reports. The fixture fills the process-wide code list with four stocks and the
 * command entries, opens the popup over a frame window and records each call of the chooser in
 * chosen_. A search begins with PrepareToShow, grows with each key and ends with Enter, a double
 * click or a hide. The code list outlives the window, so TearDown empties it for the tests that
 * follow.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "code_list.h"
#include "qt_wait.h"
#include "quick_search_dlg.h"
#include "text_codec.h"
#include "ui_qt.h"

namespace {

CodeListEntry Stock(const char* code, const char* name, const char* alias, DWORD index) {
  CodeListEntry e;
  // A code that begins with 6 gets the prefix SHHQ and any other SZHQ: 600036 becomes SHHQ600036
  // and 000060 becomes SZHQ000060.
  e.m_strKey = (std::string(code[0] == '6' ? "SHHQ" : "SZHQ") + code).c_str();
  e.m_strCode = code;
  // Names are kept in the code page, while the literals here are UTF-8.
  e.m_strName = wp::ToCodePage(name).c_str();
  e.m_strKind = "1";
  // The chooser hands this number back, so it tells a test which stock was chosen.
  e.m_dwTag = index;
  e.m_astrAliases.Add(alias);
  return e;
}

class QuickSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCodeList().CopyFrom({Stock("600000", "浦发银行", "PFYH", 0), Stock("600036", "招商银行", "ZSYH", 1),
                            Stock("000001", "平安银行", "PAYH", 2), Stock("000060", "中金岭南", "ZJLN", 3)});
    GetCodeList().AddCommandEntries();
    ASSERT_TRUE(owner_.CreateEx(0, "AfxWnd", "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700), nullptr, 0));
    dlg_ = new CQuickSearchDlg(CRect(0, 0, 880, 660), &owner_);
    ASSERT_TRUE(dlg_->CreatePopup());
    dlg_->SetChooser([this](bool selected, DWORD tag, bool control) {
      chosen_.push_back({selected, tag, control});
    });
    dlg_->PrepareToShow();
    dlg_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // The order matters: first the popup's window, then its object, and the owner last.
    dlg_->DestroyWindow();
    delete dlg_;
    owner_.DestroyWindow();
    GetCodeList().CopyFrom({});
  }

  // Hands the message straight to PreTranslateMessage, so the key has been dealt with when the
  // call returns and neither focus nor a message loop is needed.
  void Key(UINT key) {
    MSG m{};
    m.hwnd = dlg_->m_hWnd;
    m.message = WM_KEYDOWN;
    m.wParam = key;
    dlg_->PreTranslateMessage(&m);
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < dlg_->List().GetCount(); ++i) {
      CString t;
      dlg_->List().GetText(i, t);
      out.push_back(t.GetString());
    }
    return out;
  }
  bool AnyLineStartsWith(const std::string& prefix) {
    // rfind from position 0 can match only at the very start, which makes this a prefix test.
    for (const std::string& l : Lines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

  struct Choice {
    bool selected;
    DWORD tag;
    bool control;
  };
  CWnd owner_;
  CQuickSearchDlg* dlg_ = nullptr;
  std::vector<Choice> chosen_;
};

TEST_F(QuickSearch, TypingNarrowsAndBackspaceSearchesAgain) {
  Key('6');
  EXPECT_EQ(dlg_->Text(), "6");
  EXPECT_EQ(dlg_->ResultSide(), -1);
  std::vector<std::string> six = Lines();
  EXPECT_TRUE(AnyLineStartsWith("600000   浦发银行   PFYH"));
  // The 6 stands inside this code, so a match is not bound to the start.
  EXPECT_TRUE(AnyLineStartsWith("000060   中金岭南"));
  EXPECT_FALSE(AnyLineStartsWith("000001")) << "no 6 in its code or alias";
  Key('0');
  EXPECT_EQ(dlg_->Text(), "60");
  EXPECT_EQ(dlg_->ResultSide(), 0);
  EXPECT_LT(Lines().size(), six.size());
  EXPECT_TRUE(AnyLineStartsWith("600036   招商银行"));
  // Stays in the narrowed list because 000060 ends in 60.
  EXPECT_TRUE(AnyLineStartsWith("000060"));
  Key(VK_BACK);
  EXPECT_EQ(dlg_->Text(), "6");
  EXPECT_TRUE(AnyLineStartsWith("600000    浦发银行")) << "four blanks after the code after a backspace";
  // Backspace has to bring back the lines that the second key removed, so it cannot search just
  // the narrowed list.
  EXPECT_EQ(Lines().size(), six.size());
  Key(VK_BACK);
  EXPECT_TRUE(dlg_->IsHiddenFlag()) << "backspace on one character hides";
  EXPECT_EQ(dlg_->Text(), "");
}

TEST_F(QuickSearch, LettersAreUpperCasedAndFindIndicatorsAndAliases) {
  Key('M');
  Key('A');
  EXPECT_EQ(dlg_->Text(), "MA");
  EXPECT_TRUE(AnyLineStartsWith("MA ") || AnyLineStartsWith("MA   ")) << "the moving average";
  // Hiding and preparing again starts a new text; otherwise P and F would be added to MA.
  dlg_->Hide();
  dlg_->PrepareToShow();
  Key('P');
  Key('F');
  std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  // Found through its alias PFYH, as neither letter is in the code, and expected in first place.
  EXPECT_EQ(lines[0].rfind("600000", 0), 0u);
}

TEST_F(QuickSearch, TheNumericPadTypesDigitsAndControlTypesNothing) {
  // This is the pad's key for 5, whose key code is not the character '5', so it has to be
  // translated before it joins the text.
  Key(VK_NUMPAD0 + 5);
  EXPECT_EQ(dlg_->Text(), "5");
  dlg_->Hide();
  dlg_->PrepareToShow();
  QWidget* w = wp::ui::WidgetOf(dlg_->m_hWnd);
  ASSERT_NE(w, nullptr);
  // A message made by hand carries no modifier state, so Control is pressed through Qt and pumped
  // before the search key is tried.
  QTest::keyPress(w, Qt::Key_Control, Qt::ControlModifier);
  wp::PumpMessages();
  dlg_->OnSearchKey('5');
  // Released again so that Control does not stay down for later tests.
  QTest::keyRelease(w, Qt::Key_Control);
  wp::PumpMessages();
  EXPECT_EQ(dlg_->Text(), "");
}

TEST_F(QuickSearch, EnterAndDoubleClickChooseTheSelectedLine) {
  Key('6');
  Key('0');
  Key('0');
  Key('0');
  Key('3');
  // Among the stocks only 600036 contains 60003, which leaves a single line for Enter to take.
  ASSERT_EQ(Lines().size(), 1u);
  Key(VK_RETURN);
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_TRUE(chosen_[0].selected);
  EXPECT_EQ(chosen_[0].tag, 1u) << "600036's index";
  EXPECT_TRUE(dlg_->IsHiddenFlag());

  dlg_->PrepareToShow();
  Key('9');
  Key('9');
  Key('9');  // nothing has 999
  Key(VK_RETURN);
  ASSERT_EQ(chosen_.size(), 2u);
  // The chooser is called even when there is no line, so its receiver has to test selected before
  // it uses the tag.
  EXPECT_FALSE(chosen_[1].selected) << "Enter without a line";

  dlg_->PrepareToShow();
  Key('1');
  ASSERT_GE(dlg_->List().GetCount(), 1);
  dlg_->List().SetCurSel(0);
  // Read before the double click, since choosing may hide the window and change the list.
  const DWORD tag = DWORD(dlg_->List().GetItemData(0));
  dlg_->List().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(chosen_.size(), 3u);
  EXPECT_EQ(chosen_[2].tag, tag);
}

TEST_F(QuickSearch, ArrowsMoveIntoTheListAndEscapeHides) {
  Key('0');
  ASSERT_GE(dlg_->List().GetCount(), 2);
  EXPECT_EQ(dlg_->List().GetCurSel(), 0);
  // The first line is selected already, so a single Down goes to index 1 and moves the focus into
  // the list as well.
  Key(VK_DOWN);
  EXPECT_TRUE(dlg_->IsListFocus());
  EXPECT_EQ(dlg_->List().GetCurSel(), 1);
  Key(VK_ESCAPE);
  EXPECT_TRUE(dlg_->IsHiddenFlag());
  EXPECT_FALSE(dlg_->IsWindowVisible());
  dlg_->PrepareToShow();
  Key('8');
  EXPECT_EQ(dlg_->Text(), "8") << "the next key after a hide starts a new text";
}

// Needs no fixture, because IsQuickSearchKey is a free function that takes just the key code.
TEST(QuickSearchKeys, DigitsLettersAndTheNumericPad) {
  for (UINT k : {UINT('0'), UINT('9'), UINT('A'), UINT('Z'), UINT(VK_NUMPAD0), UINT(VK_NUMPAD9)})
    EXPECT_TRUE(IsQuickSearchKey(k)) << k;
  // 0x6A follows directly after VK_NUMPAD9, which is 0x69, so it checks the upper edge of the
  // pad's range.
  for (UINT k : {UINT(VK_RETURN), UINT(VK_BACK), UINT(VK_ESCAPE), UINT(0x6A)})
    EXPECT_FALSE(IsQuickSearchKey(k)) << k;
}

}  // namespace
