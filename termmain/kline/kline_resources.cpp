#include "kline_resources.h"

#include "resources.h"

namespace {
const int kModuleAnchor = 0;
}  // namespace

HINSTANCE KLineModule() {
  // The chart is linked into the program, so it has no library handle of
  // its own: the address of one of its objects stands for it.
  return const_cast<int*>(&kModuleAnchor);
}

void RegisterKLineResources() {
  static bool done = false;
  if (done) return;
  done = true;
  wp::ui::RegisterStrings(KLineModule(), {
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
      // The drawing palette's buttons: status text, a line feed, the tip.
      {34754, "取消画线工具\n指针"},
      {34718, "画水平线\n水平线"},
      {34719, "画垂直线\n垂直线"},
      {34720, "画直线\n直线"},
      {34721, "画直线段\n直线段"},
      {34722, "画单向箭头\n单向箭头"},
      {34723, "画双向箭头\n双向箭头"},
      {34724, "画平行线\n平行线"},
      {34725, "画栅形线\n栅形线"},
      {34729, "画黄金弧形线\n黄金弧形线"},
      {34730, "画黄金扇形线\n黄金扇形线"},
      {34731, "画黄金预测线\n黄金预测线"},
      {34732, "画周期线\n周期线"},
      {34733, "画数字线\n数字线"},
      {34734, "画黄金分割线\n黄金分割线"},
      {34735, "画时间黄金分割线\n时间黄金分割线"},
      {34738, "画向上箭头\n向上箭头"},
      {34739, "画向下箭头\n向下箭头"},
      {34750, "删除全部画线\n全部删除"},
      {34749, "以粗线画线\n粗线"},
      {34751, "设置画线颜色\n设置颜色"},
      {34752, "设置粗线宽度\n设置"},
  });
}

const char* KLineString(unsigned id) {
  const char* text = wp::ui::FindString(id, KLineModule());
  return text ? text : "";
}
