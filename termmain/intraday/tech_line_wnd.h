// The intraday indicator panes under the minute line: a pane with a title
// strip, a close button and a dotted minute cursor over the day's 240
// minutes, and the volume-ratio pane (量比指标) among them.
#pragma once

#include <vector>

#include "stock_wnd.h"
#include "win_string.h"

class CTechLineWnd : public CStockWnd {
 public:
  static constexpr int kTitleHeight = 20;

  CTechLineWnd(IStockHolder* owner, const char* name) : CStockWnd(owner), name_(name) {}

  const CString& GetTechName() const { return name_; }
  void OnMinuteCursor(int minute) override;
  void OnStockChanged(BOOL force) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CTechLineWnd"; }

  // The series to draw, one value per trading minute; FALSE without data.
  virtual BOOL BuildSeries(std::vector<std::vector<float>>& series) { return FALSE; }
  int GetCursorMinute() const { return cursor_; }
  // The close button of the title strip in client coordinates.
  RECT CloseButtonRect() const;
  // The plot under the title: 10 % of its height kept above the values and
  // 20 % below them.
  static RECT PlotRect(const RECT& client);

 protected:
  void OnLButtonDown(UINT flags, CPoint point) override;

 private:
  CString name_;
  int cursor_ = -1;
};

// The day's volume ratio so far, minute by minute.
class CTechWndLBDK : public CTechLineWnd {
 public:
  CTechWndLBDK(IStockHolder* owner, const char* name) : CTechLineWnd(owner, name) {}
  BOOL BuildSeries(std::vector<std::vector<float>>& series) override { return BuildVolumeRatioSeries(series); }
  const char* GetClassName() override { return "CTechWndLBDK"; }
};
