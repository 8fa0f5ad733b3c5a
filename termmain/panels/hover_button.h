// An image push button with four looks (normal, hover, pressed, disabled),
// each a rectangle of one image, the hover look shown while the mouse is
// over it.
#pragma once

#include "controls.h"

class CDIBSectionLite;

class CHoverButton : public CButton {
 public:
  enum Look { kNormal = 0, kHover, kPressed, kDisabled };

  // The image is not owned: the caller keeps it alive.
  void SetImages(CDIBSectionLite* image, const RECT& normal, const RECT& hover, const RECT& pressed,
                 const RECT& disabled);
  // The look for an owner-draw item state.
  int LookFor(UINT itemState) const;
  BOOL IsHovering() const { return hover_; }
  BOOL IsTracking() const { return tracking_; }

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void PreSubclassWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseHover(UINT flags, CPoint point) override;
  void OnMouseLeave() override;

 private:
  CDIBSectionLite* image_ = nullptr;
  RECT looks_[4]{};
  int hover_ = 0;
  int tracking_ = 0;
};
