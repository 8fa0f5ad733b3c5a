/*
 * Shows the note of one indicator in a read-only text field. When the dialog opens it reads the
 * notes file, turns the id into a name and looks that name up, unless a text was handed over
 * before.
 */
#include "indicator_note_dlg.h"

#include "indicator_notes.h"
#include "profile.h"

namespace {

void RegisterIndicatorNoteDialog() {
  static const bool done = [] {
    DialogTemplate t;
    t.caption = "指标说明";
    t.cx = 300;
    t.cy = 190;
    t.items = {
        DialogItem("RICHEDIT", "", CIndicatorNoteDlg::IDC_NOTE, 7, 7, 286, 154,
                   ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
        DialogItem("Button", "关 闭", IDOK, 125, 168, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CIndicatorNoteDlg::IDD, t);
    return true;
  }();
  (void)done;
}

}  // namespace

// The path is simply joined, so the work directory has to end with a separator.
std::string IndicatorNotesFile() { return std::string(AfxGetProfile().GetWorkDirectory().c_str()) + "data/indnote.tb"; }

CIndicatorNoteDlg::CIndicatorNoteDlg(UINT indicatorId, BOOL klineIds, CWnd* parent)
    : CDialog(IDD, parent), id_(indicatorId), klineIds_(klineIds) {
  RegisterIndicatorNoteDialog();
}

void CIndicatorNoteDlg::SetNoteText(const char* text) {
  if (!text) return;
  text_ = text;
  textSet_ = true;
}

BOOL CIndicatorNoteDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  lines_.clear();
  // Read even when a text was handed over, so IsFileRead tells about the file in both cases.
  fileRead_ = ReadIndicatorNoteLines(IndicatorNotesFile(), &lines_) ? TRUE : FALSE;
  // A separate flag, so an empty text handed over also replaces the file's note.
  if (!textSet_) {
    // The K-line family has negative ids: the id is handed over as UINT.
    const std::string name = IndicatorNoteName(int(id_), klineIds_ != FALSE);
    text_ = fileRead_ ? FindIndicatorNote(lines_, name) : std::string();
  }
  note_.SubclassDlgItem(IDC_NOTE, this);
  SetDlgItemText(IDC_NOTE, text_.c_str());
  return TRUE;
}
