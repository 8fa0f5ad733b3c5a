// 指标说明: the note of one technical indicator, from the notes file or
// from a text its chart hands over.
#pragma once

#include <string>
#include <vector>

#include "dialog.h"
#include "richedit.h"

class CIndicatorNoteDlg : public CDialog {
 public:
  static constexpr UINT IDD = 330;
  static constexpr UINT IDC_NOTE = 1355;

  // klineIds: the K-line chart's ids, else the intraday chart's 1 to 4.
  CIndicatorNoteDlg(UINT indicatorId, BOOL klineIds, CWnd* parent = nullptr);

  // A text to show instead of the file's note; null changes nothing.
  void SetNoteText(const char* text);

  BOOL OnInitDialog() override;

  // What the dialog shows (after OnInitDialog).
  const std::string& NoteText() const { return text_; }
  BOOL IsFileRead() const { return fileRead_; }

 private:
  std::vector<std::string> lines_;
  std::string text_;
  bool textSet_ = false;
  UINT id_;
  BOOL fileRead_ = FALSE;
  BOOL klineIds_;
  CRichEditCtrl note_;
};

// The notes file of the work folder.
std::string IndicatorNotesFile();
