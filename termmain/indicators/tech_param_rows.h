// The table of the standard parameter dialogs: per indicator its template,
// its member of CTechParameters, its fields (each a control, its label and
// the member it edits) and the signal values written on every save. The
// dialog class and the templates are both made from it.
#pragma once

#include <vector>

#include "sp_array.h"
#include "sp_types.h"

class CTechParameters;
class CTechnique;

// The day-list lines of MA and VOLUME (a check box with its edit each) and
// the two day edits of RSI (the edits of the first two lines).
inline constexpr int kDayLineCount = 4;
inline constexpr int kDayEditCount = 2;
inline constexpr int kDayLineChecks[kDayLineCount] = {1181, 1183, 1185, 1187};
inline constexpr int kDayLineEdits[kDayLineCount] = {1182, 1184, 1186, 1188};

struct TechParamField {
  enum Kind {
    kWhole,     // a number-only edit, an int member
    kDecimal,   // an edit of text checked as a number, a double member
    kRadio,     // two radio buttons, an int member
    kDayLines,  // four ticked lines into a day list (ticked lines only)
    kDayEdits,  // two edits into a day list (counts above 0 only)
  };
  Kind kind = kWhole;
  int control = 0;         // the edit, or the first radio button
  int control2 = 0;        // the second radio button
  const char* label = "";  // the edit's label, or the radio group's caption
  const char* label1 = "";
  const char* label2 = "";
  int* (*whole)(CTechnique&) = nullptr;
  double* (*decimal)(CTechnique&) = nullptr;
  CSPDWordArray* (*days)(CTechnique&) = nullptr;
  // Radios: saving stores `chosen` when chosenControl is selected, else
  // `otherwise`; loading selects chosenControl when the member equals
  // `chosen` (or, with nonzeroChooses, is nonzero).
  int chosenControl = 0;
  int chosen = 0;
  int otherwise = 0;
  bool nonzeroChooses = false;

  int IntBuffers() const { return kind == kWhole ? 1 : kind == kDayLines ? kDayLineCount : kind == kDayEdits ? kDayEditCount : 0; }
  int TextBuffers() const { return kind == kDecimal ? 1 : 0; }
  int CheckBuffers() const { return kind == kDayLines ? kDayLineCount : 0; }
};

struct TechParamRow {
  int id = 0;
  UINT templateId = 0;
  CTechnique& (*member)(CTechParameters&) = nullptr;
  std::vector<TechParamField> fields;
  // The signal values written after the fields on every save.
  void (*fixed)(CTechnique&) = nullptr;
  const char* decimalFormat = "%.2f";
  bool title = true;
  const char* note = nullptr;  // the text of a dialog without fields
};

const std::vector<TechParamRow>& TechParamRows();
// The row of an indicator id, null when it has no standard dialog.
const TechParamRow* FindTechParamRow(int id);
