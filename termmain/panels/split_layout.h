// Layout rules of the container panels: a rule cuts an area into parts and
// appends one rectangle per leaf, depth-first, so that a child panel's index
// in its plate is its leaf's position in that order.
#pragma once

#include "panel_rect.h"

// Plain abstract rule, not a window.
class CLayout {
 public:
  virtual ~CLayout() = default;
  virtual void CalcRects(const RECT& area, CRectArray& out) = 0;
};

// A two-way split of an area, top/bottom or left/right, with each part
// appended as it is or cut further by a sub-rule.
class CSplitLayout : public CLayout {
 public:
  enum Orientation { kTopBottom = 0, kLeftRight = 1 };
  enum Mode { kFirstPixels = 0, kSecondPixels = 1, kFraction = 2 };

  CSplitLayout(int orientation, int mode, float size, CLayout* first, CLayout* second, BOOL noOverlap);
  ~CSplitLayout() override;
  CSplitLayout(const CSplitLayout&) = delete;
  CSplitLayout& operator=(const CSplitLayout&) = delete;

  void CalcRects(const RECT& area, CRectArray& out) override;
  // The old sub-rule is deleted unless it is the new one.
  void SetFirst(CLayout* layout);
  void SetSecond(CLayout* layout);

  CLayout* GetFirst() const { return first_; }
  CLayout* GetSecond() const { return second_; }

 private:
  int orientation_;
  int mode_;
  float size_;
  CLayout* first_;
  CLayout* second_;
  BYTE noOverlap_;
};
