// Points, sizes and rectangles in the classic framework's shape. A rectangle
// holds its right and bottom edges exclusive, as the drawing calls do.
#pragma once

#include <algorithm>

#include "ui_types.h"

// Adds constructors, arithmetic and comparison to the plain SIZE, POINT and RECT records without
// adding data members. Combining rectangles goes through CRect's IntersectRect and UnionRect,
// which both rely on IsRectEmpty, and the operators and free functions reuse them. The free
// functions check their pointers and report failure through the return value, while CRect methods
// such as CopyRect and EqualRect read through theirs directly. Edges may end up reversed after
// arithmetic, and they stay so until NormalizeRect is called.
class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int x, int y) : SIZE{x, y} {}
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
  bool operator!=(const SIZE& o) const { return !(*this == o); }
  CSize operator+(SIZE o) const { return CSize(cx + o.cx, cy + o.cy); }
  CSize operator-(SIZE o) const { return CSize(cx - o.cx, cy - o.cy); }
};

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x_, int y_) : POINT{x_, y_} {}
  CPoint(POINT p) : POINT(p) {}
  // The packed coordinates of a mouse message's lParam.
  explicit CPoint(LPARAM lp) : POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)} {}
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(POINT p) { Offset(p.x, p.y); }
  void SetPoint(int x_, int y_) {
    x = x_;
    y = y_;
  }
  bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  bool operator!=(const POINT& o) const { return !(*this == o); }
  CPoint operator+(POINT o) const { return CPoint(x + o.x, y + o.y); }
  CPoint operator-(POINT o) const { return CPoint(x - o.x, y - o.y); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint& operator+=(POINT o) {
    Offset(o);
    return *this;
  }
  CPoint& operator-=(POINT o) {
    Offset(-o.x, -o.y);
    return *this;
  }
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // A null pointer gives the all-zero rectangle, so this conversion can be used without a check.
  CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  CRect(POINT tl, POINT br) : RECT{tl.x, tl.y, br.x, br.y} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // These conversions let a CRect be passed where a RECT pointer is expected, without taking its
  // address.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }

  // Empty when it has no area; null when every edge is 0.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // The left and top edges belong to the rectangle, the right and bottom do not: for edges 0 and
  // 10, 9 is inside and 10 is outside. Reversed edges contain no point.
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  // The pointer must not be null; the free CopyRect is the variant that checks.
  void CopyRect(const RECT* r) { *static_cast<RECT*>(this) = *r; }
  bool EqualRect(const RECT* r) const {
    return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
  }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  // Shifting by the distance to the target keeps the size: a rectangle from 10 to 30 moved to x 15
  // runs from 15 to 35.
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToX(int x) { OffsetRect(x - left, 0); }
  void MoveToY(int y) { OffsetRect(0, y - top); }
  // Both opposite edges move, so the width grows by twice dx and the height by twice dy.
  void InflateRect(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  // Nothing stops the edges from crossing: a width of 10 deflated by 6 becomes -2, which
  // IsRectEmpty reports as empty.
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // FALSE (and an empty rectangle) when the two do not meet.
  BOOL IntersectRect(const RECT* a, const RECT* b) {
    // The overlap runs from the larger near edges to the smaller far edges: 0..10 and 5..20 give
    // 5..10. Rectangles that merely touch, 0..10 and 10..20, give 10..10 and count as not meeting.
    // Building it in a local lets either input be this rectangle.
    CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    if (r.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    *this = r;
    return TRUE;
  }
  // An empty operand is ignored, so joining with 0,0,0,0 does not stretch the result to the
  // origin. When both are empty the result is a copy of b, not necessarily zeros, and the return
  // is FALSE.
  BOOL UnionRect(const RECT* a, const RECT* b) {
    CRect ra(a), rb(b);
    if (ra.IsRectEmpty()) *this = rb;
    else if (rb.IsRectEmpty()) *this = ra;
    else SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom));
    return IsRectEmpty() ? FALSE : TRUE;
  }

  bool operator==(const RECT& o) const { return EqualRect(&o); }
  bool operator!=(const RECT& o) const { return !EqualRect(&o); }
  CRect operator+(POINT p) const {
    CRect r(*this);
    r.OffsetRect(p);
    return r;
  }
  CRect operator-(POINT p) const {
    CRect r(*this);
    r.OffsetRect(-p.x, -p.y);
    return r;
  }
  CRect operator&(const RECT& o) const {
    CRect r;
    r.IntersectRect(this, &o);
    return r;
  }
  CRect operator|(const RECT& o) const {
    CRect r;
    r.UnionRect(this, &o);
    return r;
  }
  CRect& operator&=(const RECT& o) {
    CRect me(*this);
    IntersectRect(&me, &o);
    return *this;
  }
  CRect& operator|=(const RECT& o) {
    CRect me(*this);
    UnionRect(&me, &o);
    return *this;
  }
};

inline BOOL SetRect(RECT* r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rr, b};
  return TRUE;
}
inline BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
// A null pointer counts as empty here.
inline BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
inline BOOL PtInRect(const RECT* r, POINT p) { return r && CRect(r).PtInRect(p) ? TRUE : FALSE; }
inline BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  CRect c(r);
  c.OffsetRect(dx, dy);
  *r = c;
  return TRUE;
}
inline BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  CRect c(r);
  c.InflateRect(dx, dy);
  *r = c;
  return TRUE;
}
inline BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // The result is built apart and stored last, so out may be the same record as a or b. Without an
  // overlap, out becomes all zeros.
  CRect c;
  BOOL ok = c.IntersectRect(a, b);
  *out = c;
  return ok;
}
inline BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  CRect c;
  BOOL ok = c.UnionRect(a, b);
  *out = c;
  return ok;
}
inline BOOL CopyRect(RECT* out, const RECT* in) {
  if (!out || !in) return FALSE;
  *out = *in;
  return TRUE;
}
inline BOOL EqualRect(const RECT* a, const RECT* b) {
  // Two null pointers do not compare as equal.
  return a && b && CRect(a).EqualRect(b) ? TRUE : FALSE;
}
