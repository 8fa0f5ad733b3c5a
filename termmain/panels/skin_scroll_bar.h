// A scroll-bar control painted in the owner's colours. The control keeps
// range, page and position as any scroll bar does; this class paints the
// arrows, track and thumb itself, runs its own capture loops for arrow
// repeat, page repeat and thumb dragging, and sends the standard scroll
// requests to its parent. Requests reflected back to the bar go to the
// owner's on-scroll callback, or are applied to the bar's own position.
#pragma once

#include "scroll_bar.h"
#include "scroll_geometry.h"

// The colour source of owners that skin their bars.
class CScrollBarSkin {
 public:
  virtual ~CScrollBarSkin() = default;
  virtual COLORREF GetPartColor(int part) = 0;  // parts 1 to 7
  virtual BOOL GetPartFlag(int part) = 0;       // part 8: raised thumb
};

// Colour record entries.
enum SkinColour {
  kSkinBackground = 0,
  kSkinFrame,
  kSkinThumb,
  kSkinRaisedThumb,
  kSkinArrowFill,
  kSkinArrowGlyph,
  kSkinThumbLines,
  kSkinArrowHeld,
  kSkinColours,
};

class CSkinScrollBar : public CScrollBar {
 public:
  using UserData = LONG_PTR;
  enum : int { kFirstArrowHeld = 1, kSecondArrowHeld = 2, kThumbHeld = 4 };

  CSkinScrollBar();

  void SetSkin(CScrollBarSkin* skin) { skin_ = skin; }
  BOOL IsVertical() const { return (GetStyle() & SBS_VERT) != 0; }
  int GetTrackPos() const { return trackPos_; }
  int GetPressedParts() const { return pressed_; }
  const SkinScrollLayout& GetLayout() const { return layout_; }

  int m_autoDelete = 1;
  void (*m_onPositionChanged)(UserData, CSkinScrollBar*, int oldPos, int newPos) = nullptr;
  void (*m_onDestroyed)(UserData, CSkinScrollBar*) = nullptr;
  void (*m_onScroll)(UserData, CSkinScrollBar*, UINT code, int pos) = nullptr;
  COLORREF (*m_colour)(UserData, CSkinScrollBar*, int which) = nullptr;
  UserData m_userData = 0;
  COLORREF m_colours[kSkinColours];

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnReflectedScroll(UINT message, UINT code, UINT pos) override;
  void PostNcDestroy() override;

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnNcPaint() override {}

 private:
  ScrollRange ReadRange();
  void Layout();
  void Colours(COLORREF out[kSkinColours]);
  void RepaintNow(const RECT& part);
  void Notify(UINT code, int pos);
  void OnPress(CPoint point);
  void ArrowLoop(bool first);
  void ThumbLoop(CPoint point);
  void TrackLoop(CPoint point);

  SkinScrollLayout layout_{};
  int pressed_ = 0;
  int trackPos_ = 0;
  CScrollBarSkin* skin_ = nullptr;
};
