// The embeddable stock chart as the terminal hands it out
// (IHostServices::CreateKLineWindow) and the decision-tools plug-in drives
// it: a COM-style table in its fixed slot order. The chart also answers
// IDataSubscription and IPersistState; it lives until Destroy.
#pragma once

#include "com_base.h"
#include "win_types.h"

struct IStockObject;

constexpr IID IID_IStockChart = wp::MakeGuid("{CC5AEE68-5FA4-45DC-9ABD-5FBDE8B46500}");

struct IStockChart : IUnknown {
  // 1 K-line, any other value intraday.
  virtual void SetChartMode(int mode) = 0;
  virtual int SetStock(IStockObject* stock) = 0;
  virtual IStockObject* GetStock() = 0;
  virtual int Reserved1() = 0;
  virtual void GetRect(RECT* out) = 0;
  virtual void SetRect(int left, int top, int right, int bottom) = 0;
  // Deletes the chart and its window.
  virtual void Destroy() = 0;
  // The trading day (yyyymmdd) the intraday chart shows, 0 the current one.
  virtual void SetMinuteOption(int day) = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3(int a) = 0;
  virtual HWND GetHwnd() = 0;
  virtual int GetChartMode() = 0;
  virtual void Reserved4(int a) = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6(int a) = 0;
  virtual void Reserved7(int a, int b) = 0;
  virtual void Reserved8(int a, int b) = 0;
  virtual void Reserved9() = 0;
  // The K-line chart's zoom and move keys.
  virtual void HandleKey(int virtualKey) = 0;
  virtual void SetTechListMode(int flag) = 0;
  virtual int AddTech(int indicatorId, int replace) = 0;

 protected:
  ~IStockChart() = default;
};
