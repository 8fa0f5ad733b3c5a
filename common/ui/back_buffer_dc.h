// Flicker-free painting: a paint is composed in a memory bitmap the size of
// the target rectangle and copied to the target in one blit. The memory
// context has the bitmap's own origin, so drawing at (0, 0) lands at the
// rectangle's top-left corner of the target.
#pragma once

#include "dc.h"

class CBackBufferDC {
 public:
  explicit CBackBufferDC(CDC* target);
  virtual ~CBackBufferDC();
  CBackBufferDC(const CBackBufferDC&) = delete;
  CBackBufferDC& operator=(const CBackBufferDC&) = delete;

  // The client area of the target's window; FALSE without a window or for
  // an empty client area.
  BOOL BeginForWindow();
  BOOL Begin(const RECT& rect);
  // Copies the picture to the target; the copy is always SRCCOPY.
  BOOL Flush(DWORD rop = SRCCOPY);
  void End();

  CDC* GetMemDC() { return &memDC_; }
  BOOL IsActive() const { return active_ != 0; }
  const RECT& GetRect() const { return rect_; }

 private:
  CDC* target_;
  CDC memDC_;
  CBitmap bitmap_;
  CGdiObject* oldBitmap_ = nullptr;
  RECT rect_{};
  BYTE active_ = 0;
};

// A line with a pen made for it (the end point is not drawn); nothing for a
// null context.
void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour, int width, int penStyle);
