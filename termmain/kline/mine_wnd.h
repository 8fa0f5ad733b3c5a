// The small list of information-mine titles that a chart shows where the
// mouse met a marker: one day's items on the K-line chart, one minute's on
// the intraday chart. A click on a title opens the mine dialog on that
// item, or moves the open dialog to it; leaving the list hides it.
#pragma once

#include "base_wnd.h"

class CMineIndex;

// The information-mine dialog as the list opens it: made modeless once,
// shown again and moved to another item afterwards.
class CMineDialog {
 public:
  virtual ~CMineDialog() = default;
  virtual CWnd* Window() = 0;
  virtual void SelectItem(int index) = 0;
};

class CMineWnd : public CBaseWnd {
 public:
  explicit CMineWnd(CMineIndex* index);
  ~CMineWnd() override;

  // The run of same-day items from the index on.
  void SelectMine(int index);
  // Widest title + 6 by rows x row height + 2; (0, 0) without a window or
  // without items to show.
  SIZE CalcTipSize();
  // The open dialog's caption, while it is shown.
  void SetTipText(const char* text);
  // Asks for the notice that the mouse has left the list (which hides it),
  // once until it comes.
  void TrackLeave();

  const char* GetClassName() override { return "CMineWnd"; }

  int GetFirst() const { return first_; }
  int GetCount() const { return count_; }
  int GetHoverRow() const { return hoverRow_; }
  int GetRowHeight() const { return rowHeight_; }
  CMineDialog* GetDialog() const { return dialog_; }

 protected:
  void Draw(CDC* dc) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonUp(UINT flags, CPoint point) override;

 private:
  void DrawRow(CDC* dc, int row);
  void RedrawRow(int row);

  CMineDialog* dialog_ = nullptr;
  CMineIndex* index_;
  int first_ = 0;
  int count_ = 0;
  BOOL tracking_ = FALSE;
  int hoverRow_ = -1;
  int rowHeight_ = 20;
};
