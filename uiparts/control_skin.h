// The dark look the skinned controls share: one palette and the few
// drawing steps (faces, frames, check marks, arrows) every control paints
// with, so buttons, check boxes, combo boxes and dialogs match.
#pragma once

#include "dc.h"
#include "uiparts_export.h"
#include "wnd.h"

namespace uiskin {

inline constexpr COLORREF kDialogBack = RGB(30, 33, 39);
inline constexpr COLORREF kInputBack = RGB(16, 18, 22);
inline constexpr COLORREF kText = RGB(226, 229, 234);
inline constexpr COLORREF kTextDisabled = RGB(112, 116, 124);
inline constexpr COLORREF kFaceTop = RGB(62, 68, 80);
inline constexpr COLORREF kFaceBottom = RGB(40, 44, 52);
inline constexpr COLORREF kFaceHotTop = RGB(82, 90, 106);
inline constexpr COLORREF kFaceHotBottom = RGB(54, 60, 72);
inline constexpr COLORREF kFacePressed = RGB(22, 24, 30);
inline constexpr COLORREF kFaceDisabled = RGB(42, 44, 49);
inline constexpr COLORREF kBorder = RGB(88, 96, 110);
inline constexpr COLORREF kBorderDisabled = RGB(60, 63, 70);
// Hover, focus and the default button are marked in the accent colour.
inline constexpr COLORREF kAccent = RGB(232, 162, 36);

// The kinds of colour request an OnCtlColor handler is given.
inline constexpr UINT kCtlColorEdit = WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX;
inline constexpr UINT kCtlColorListBox = WM_CTLCOLORLISTBOX - WM_CTLCOLORMSGBOX;
inline constexpr UINT kCtlColorButton = WM_CTLCOLORBTN - WM_CTLCOLORMSGBOX;
inline constexpr UINT kCtlColorDialog = WM_CTLCOLORDLG - WM_CTLCOLORMSGBOX;
inline constexpr UINT kCtlColorStatic = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;

enum class Face { Normal, Hot, Pressed, Disabled };

// A button face: a vertical ramp (flat when pressed or disabled) inside a
// one-pixel frame, the frame in the accent colour when accented.
UIPARTS_API void DrawFace(CDC* dc, const RECT& rect, Face face, bool accented);
// A tick inside a box, drawn with two strokes of the colour.
UIPARTS_API void DrawCheckMark(CDC* dc, const RECT& box, COLORREF colour);
// A small filled triangle pointing down, centred in the rectangle.
UIPARTS_API void DrawDownArrow(CDC* dc, const RECT& rect, COLORREF colour);

// Brushes of the palette made once per process (never deleted by callers):
// what the skinned dialogs answer to their controls' colour requests.
UIPARTS_API HBRUSH DialogBrush();
UIPARTS_API HBRUSH InputBrush();

// The mouse-over state of a control that lights up under the mouse: the
// first move asks for the leave notice, the leave notice ends it.
class UIPARTS_API HoverTracker {
 public:
  // True when the mouse has just come over the control.
  bool Enter(CWnd* control);
  // True when the mouse was over it.
  bool Leave();
  bool IsIn() const { return in_; }

 private:
  bool in_ = false;
};

// A control that lights up under the mouse: it repaints as the mouse comes
// over it and as it leaves, the base handling the moves as before.
template <class Base>
class HoverLit : public Base {
 public:
  BOOL IsHot() const { return hover_.IsIn(); }

 protected:
  void OnMouseMove(UINT flags, CPoint point) override {
    if (hover_.Enter(this)) this->Invalidate(FALSE);
    Base::OnMouseMove(flags, point);
  }
  void OnMouseLeave() override {
    if (hover_.Leave()) this->Invalidate(FALSE);
    Base::OnMouseLeave();
  }

  HoverTracker hover_;
};

// The colour answer of a control drawn without a background of its own:
// the text colour set, a hollow brush so the parent's picture shows.
UIPARTS_API HBRUSH TransparentText(CDC* dc, COLORREF text);
// Ink for text drawn over whatever the parent shows behind the control:
// dark on a light picture, the palette's light text on a dark one.
inline constexpr COLORREF kInkOnLight = RGB(0, 0, 0);
UIPARTS_API COLORREF TextColourOverParent(CWnd* control);
// The ink itself where it stands out from the background by the contrast
// ratio given (1 none to 21 black on white), else the same hue darkened, or
// lightened on a dark background, just far enough to.
UIPARTS_API COLORREF InkLegibleOn(COLORREF ink, COLORREF back, double least = 4.5);
// The hand cursor over the client area; false elsewhere (the caller's
// default applies).
UIPARTS_API bool HandCursor(UINT hitTest);

// The font a control draws with: the one it was given, else the GUI font.
UIPARTS_API CFont* ControlFont(CWnd* control);

}  // namespace uiskin
