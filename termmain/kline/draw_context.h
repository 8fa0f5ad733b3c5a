// The records that the K-line chart engine allocates and keeps in step, and
// hands to the drawing lines, the special indicators and the panels of its
// corner page: the chart's stock and K-line data (DrawContext) and where
// the chart stands (ChartViewState).
#pragma once

#include "win_types.h"

struct IStockObject;
struct IKDataObject;
struct IHostServices;
class CKLineGraphBase;

struct ChartViewState {
  int firstBar = -1;   // visible range, inclusive
  int lastBar = -1;
  int cursorBar = -1;
  int lockedBar = -1;  // the bar locked in lock mode; -1 none
  float lowPrice = 0;  // of the main pane's visible range
  float highPrice = 0;
  float barPitch = 0;
  int bodyWidth = 0;
  BOOL format3 = FALSE;  // prices adjusted downwards (format 3)
  CKLineGraphBase* engine = nullptr;
  void* armedTool = nullptr;  // the armed drawing tool, null none
};

struct DrawContext {
  IStockObject* stock = nullptr;  // null without a stock
  IKDataObject* kdata = nullptr;  // of the period shown; null without data
  IHostServices* host = nullptr;
  HWND owner = 0;
  ChartViewState* view = nullptr;
};
