// The string resources of the K-line chart, registered once when the
// first engine is made. They are the chart's own table, under a module
// handle of its own: the terminal's table uses some of the same ids for
// other texts (the download dialog's buttons, the updater's messages).
#pragma once

#include "win_types.h"

enum : unsigned {
  IDS_KLINE_TITLE = 45773,   // "K     线"
  IDS_SELECT_TECH = 61205,   // "选择指标"
  IDS_PARAMETERS = 61206,    // "参数设置"
  IDS_AMOUNT = 61207,        // "成交额"
  IDS_VOLUME = 61208,        // "成交量"
  IDS_HAND_RATE = 61209,     // "换手率"
  // The MIKE table's labels.
  IDS_MIKE_ITEM = 61210,
  IDS_MIKE_WEAK = 61211,
  IDS_MIKE_MEDIUM = 61212,
  IDS_MIKE_STRONG = 61213,
  IDS_MIKE_RESISTANCE = 61214,
  IDS_MIKE_SUPPORT = 61215,
  // The information box's labels, top to bottom.
  IDS_INFO_FIRST = 61216,
  IDS_INFO_LAST = IDS_INFO_FIRST + 10,
};

// The handle the chart's string table is registered under.
HINSTANCE KLineModule();
void RegisterKLineResources();
// The text of one of the chart's string resources, "" when there is none.
const char* KLineString(unsigned id);
