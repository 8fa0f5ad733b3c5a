// The small floating window beside a K-line chart with the values of the
// bar under the cursor. It never takes the focus, moves when dragged
// anywhere, paints through a memory DC and, every 300 ms, keeps itself
// shown only while its chart is on show (a K-line view active in a main
// frame that is not minimised) and the chart wants it. The object deletes
// itself once its window is destroyed.
#pragma once

#include "dc.h"
#include "kline_info_source.h"
#include "wnd.h"

// A DC over a paint DC's clip box that paints off screen and copies the
// box to the target when it goes; on a printing target it paints there.
class CKlineInfoMemDC : public CDC {
 public:
  explicit CKlineInfoMemDC(CDC* target);
  ~CKlineInfoMemDC() override;
  CKlineInfoMemDC(const CKlineInfoMemDC&) = delete;
  CKlineInfoMemDC& operator=(const CKlineInfoMemDC&) = delete;
  const RECT& Rect() const { return rect_; }

 private:
  CBitmap bitmap_;
  CBitmap* oldBitmap_ = nullptr;
  CDC* target_;
  RECT rect_{};
  BOOL offscreen_ = FALSE;
};

class CKlineInfoWnd : public CWnd {
 public:
  static constexpr UINT_PTR kTimer = 1001;
  static constexpr UINT kTimerMs = 300;
  // 0: no main frame or no active view (hide); 1: minimised or another
  // view active (hide); 2: a K-line view on show. Set by the program.
  using ShowRule = int (*)();
  static void SetShowRule(ShowRule rule);

  explicit CKlineInfoWnd(IKlineInfoSource* source) : source_(source) {}
  ~CKlineInfoWnd() override;

  // One round of the timer (the tests call it directly).
  void CheckShown();

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnNcPaint() override;
  LRESULT OnNcHitTest(CPoint point) override;
  int OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message) override;
  void OnTimer(UINT_PTR id) override;
  void PostNcDestroy() override;

 private:
  IKlineInfoSource* source_;
};
