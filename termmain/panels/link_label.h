// A static text drawn by itself: own colours and font, a solid or gradient
// background or none, raised or sunken 3D text, rotated or blinking text,
// and link behaviour (a click opens an address or a mail message, or tells
// the parent). Every setter returns the label and repaints it.
#pragma once

#include <vector>

#include "controls.h"
#include "gdi.h"

// The bands of a horizontal gradient: at most steps (and at most one per
// pixel of width), each colour channel advancing in 8.8 fixed point. An
// empty rectangle has none.
struct GradientBand {
  RECT rect;
  COLORREF colour;
};
std::vector<GradientBand> GradientBands(const RECT& rect, COLORREF from, COLORREF to, int steps);

class CLinkLabel : public CStatic {
 public:
  static constexpr UINT kNotifyCode = 0x8200;
  enum LinkKind { kNoLink = 0, kOpenLink = 1, kMailLink = 2 };

  CLinkLabel();
  ~CLinkLabel() override;

  virtual CLinkLabel& SetBkColour(COLORREF colour, COLORREF endColour = 0, BOOL gradient = FALSE);
  virtual CLinkLabel& SetTextColour(COLORREF colour);
  virtual CLinkLabel& SetText(const CString& text);
  virtual CLinkLabel& SetFontBold(BOOL bold);
  virtual CLinkLabel& SetFontName(const CString& face, BYTE charSet = DEFAULT_CHARSET);
  virtual CLinkLabel& SetFontUnderline(BOOL underline);
  virtual CLinkLabel& SetFontItalic(BOOL italic);
  virtual CLinkLabel& SetFontSize(int points);
  virtual CLinkLabel& SetSunken(BOOL sunken);
  virtual CLinkLabel& SetBorder(BOOL border);
  virtual CLinkLabel& SetTransparent(BOOL transparent);
  virtual CLinkLabel& FlashText(BOOL on);
  virtual CLinkLabel& FlashBackground(BOOL on);
  virtual CLinkLabel& SetLink(BOOL link, BOOL notify);
  virtual CLinkLabel& SetLinkCursor(HCURSOR cursor);
  virtual CLinkLabel& Set3DText(BOOL on, BOOL raised = TRUE);
  virtual CLinkLabel& SetFontRotation(int degrees, BOOL rotated = TRUE);
  virtual CLinkLabel& Set3DColour(COLORREF colour);
  virtual CLinkLabel& SetLogFont(const LOGFONT& font);
  virtual CLinkLabel& SetMailLink(BOOL mail, BOOL notify);
  virtual CLinkLabel& SetLinkUrl(const CString& url);

  void SetAutoSize(BOOL autoSize);
  void SetNotifyLink(int itemIndex, COLORREF textColour);
  void RedrawNow();
  int GetItemIndex() const { return itemIndex_; }
  COLORREF GetTextColour() const { return textColour_; }
  int GetLinkKind() const { return linkKind_; }
  const LOGFONT& GetLogFontRecord() const { return fontRecord_; }
  BOOL IsFlashPhase() const { return flashPhase_; }

  void PreSubclassWindow() override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnSysColorChange() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  void TakeWindowFont();
  void RemakeFont();
  void ApplyAutoSize();
  void StopFlashTimer();
  COLORREF BrushColour(HBRUSH brush) const;

  COLORREF textColour_;
  COLORREF colour3D_ = 0xFFFFFF;
  HBRUSH defaultBrush_ = nullptr;
  HBRUSH customBrush_ = nullptr;
  LOGFONT fontRecord_{};
  CFont font_;
  BOOL flashPhase_ = FALSE;
  BOOL timerRunning_ = FALSE;
  int linkKind_ = kNoLink;
  BOOL transparent_ = FALSE;
  BOOL text3D_ = FALSE;
  BOOL notify_ = FALSE;
  BOOL rotated_ = FALSE;
  int flashKind_ = 0;
  HCURSOR linkCursor_ = nullptr;
  BOOL raised3D_ = TRUE;
  BOOL gradient_ = FALSE;
  COLORREF gradientEnd_ = 0;
  COLORREF background_ = 0;
  CString linkUrl_;
  int itemIndex_ = -1;
  BOOL autoSize_ = TRUE;
  bool fontTaken_ = false;
};
