#include "kline_resources.h"

#include "resources.h"

void RegisterKLineResources() {
  static bool done = false;
  if (done) return;
  done = true;
  wp::ui::RegisterStrings(nullptr, {
      {IDS_KLINE_TITLE, "K     线"},
      {IDS_SELECT_TECH, "选择指标"},
      {IDS_PARAMETERS, "参数设置"},
      {IDS_AMOUNT, "成交额"},
      {IDS_VOLUME, "成交量"},
      {IDS_HAND_RATE, "换手率"},
      {IDS_MIKE_ITEM, "项目"},
      {IDS_MIKE_WEAK, "初级"},
      {IDS_MIKE_MEDIUM, "中级"},
      {IDS_MIKE_STRONG, "强力"},
      {IDS_MIKE_RESISTANCE, "压力"},
      {IDS_MIKE_SUPPORT, "支撑"},
      {IDS_INFO_FIRST + 0, "时    间"},
      {IDS_INFO_FIRST + 1, "开    盘"},
      {IDS_INFO_FIRST + 2, "最    高"},
      {IDS_INFO_FIRST + 3, "最    低"},
      {IDS_INFO_FIRST + 4, "收盘(最新)"},
      {IDS_INFO_FIRST + 5, "成 交 量"},
      {IDS_INFO_FIRST + 6, "成 交 额"},
      {IDS_INFO_FIRST + 7, "成交均价"},
      {IDS_INFO_FIRST + 8, "涨跌幅"},
      {IDS_INFO_FIRST + 9, "换手率"},
      {IDS_INFO_FIRST + 10, "流通盘"},
  });
}

const char* KLineString(unsigned id) {
  const char* text = wp::ui::FindString(id);
  return text ? text : "";
}
