// The intraday indicator panes under the minute line, in three steps: the
// pane frame (name, the left and right axis strips around the plot, the
// dotted minute cursor, the close button and the mouse), the pane of line
// series with their value scale, colours and the values at the cursor, and
// the volume-ratio pane (量比指标) that fills one such line.
#pragma once

#include <vector>

#include "stock_wnd.h"
#include "win_string.h"

class CMinuteTechWnd : public CStockWnd {
 public:
  static constexpr int kLeftAxisWidth = 60;
  static constexpr int kRightAxisWidth = 45;
  static constexpr int kCloseButtonSize = 20;

  CMinuteTechWnd(IStockHolder* owner, const char* name);

  // 0..239, or -1 for none; the sender repaints.
  void OnMinuteCursor(int minute) override;
  // The left axis, the plot and the right axis, in this order.
  void CalcLayout(const RECT& client, CRectArray& out) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CMinuteTechWnd"; }

  virtual void DrawBody(CDC* dc) {}
  virtual void DrawValues(CDC* dc) {}
  virtual void DrawCursorLine(CDC* dc);
  virtual void DrawCloseButton(CDC* dc);
  virtual const char* GetTechName() { return name_.GetString(); }

  int GetCursorMinute() const { return cursor_; }
  // In client coordinates: the plot between the axis strips, and the
  // close button at the top of the right strip.
  RECT PlotRect() const;
  RECT CloseButtonRect() const;

 protected:
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

 private:
  CString name_;
  int cursor_ = -1;
};

class CTechLineWnd : public CMinuteTechWnd {
 public:
  CTechLineWnd(IStockHolder* owner, const char* name) : CMinuteTechWnd(owner, name) {}

  const char* GetClassName() override { return "CTechLineWnd"; }
  // The lines, their scale and the title, over the plot.
  void DrawBody(CDC* dc) override;
  // The value of every line at the cursor minute, in the lines' colours.
  void DrawValues(CDC* dc) override;

  // Fills the lines, one value per trading minute; a value at or below
  // -1e38 (or one that is not a number) means none for that minute. FALSE:
  // nothing to draw.
  virtual BOOL Calculate(std::vector<std::vector<float>>& lines) = 0;
  // One colour per line: profile colours 26 to 30 for the first five, 26
  // for any further line.
  virtual void GetLineColors(std::vector<COLORREF>& colours);
  virtual CString GetValueFormat() { return "%.2f"; }
  // Pixels between two values of the read-out.
  virtual int GetValueStep() { return 90; }
  virtual void GetLineFormats(std::vector<CString>& formats);
  virtual CString GetTitle() { return GetTechName(); }

  // The lines of the last paint.
  const std::vector<std::vector<float>>& Lines() const { return lines_; }

 private:
  std::vector<std::vector<float>> lines_;
};

// The day's volume ratio so far, minute by minute.
class CTechWndLBDK : public CTechLineWnd {
 public:
  CTechWndLBDK(IStockHolder* owner, const char* name) : CTechLineWnd(owner, name) {}

  const char* GetClassName() override { return "CTechWndLBDK"; }
  BOOL Calculate(std::vector<std::vector<float>>& lines) override { return BuildVolumeRatioSeries(lines); }
  // Minute lines repaint the pane; the line window merged them.
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnStockChanged(BOOL force) override;
};
