/*
 * Builds the layouts of five statistics dialogs in code and registers them, with the bitmaps,
 * under their resource ids. PlainLayout serves four dialogs and RangeLayout the fifth; both
 * assemble their items from the small helpers for texts, arrow buttons and placeholders.
 * RegisterFundFlowResources is the single entry point and has to run before one of these ids is
 * looked up.
 */
#include "fundflow_resources.h"

#include <string>

#include "interval_stat_dlgs.h"
#include "resources.h"

namespace {

// SS_NOPREFIX makes an ampersand in the text show as it is instead of underlining the next letter.
DialogItem Text(const char* text, UINT id, int x, int y, int cx, bool shown = true) {
  return DialogItem("Static", text, int(id), x, y, cx, 10, SS_LEFT | SS_NOPREFIX, 0, shown);
}

DialogItem Arrow(const char* text, UINT id, int x, int y) {
  return DialogItem("Button", text, int(id), x, y, 20, 13, BS_PUSHBUTTON | WS_TABSTOP);
}

// The chart window takes the placeholder's place; the placeholder itself
// never shows.
DialogItem Placeholder(UINT id, int x, int y, int cx, int cy) {
  // Hidden by the last argument; it still carries the id and the rectangle by which the chart
  // window can be placed.
  return DialogItem("Static", "", int(id), x, y, cx, cy, SS_LEFT, 0, false);
}

// 455, 463, 464 and 465: the interval's bounds and three figures over the
// chart window, wide enough for the behaviour bars' three pairs of columns
// and their legend's four cells.
DialogTemplate PlainLayout(const char* caption, bool dates) {
  // The flag changes only the wording of the two bounds. Ids and positions are the same for dates
  // and times, so one set of control ids works for both kinds.
  DialogTemplate t;
  t.caption = caption;
  t.cx = 284;
  // The placeholder ends at 280 across and 194 down, so a change of the dialog's size has to be
  // matched there.
  t.cy = 200;
  t.items = {
      Text(dates ? "起始日期：" : "起始时间：", IDC_STAT_START, 8, 8, 128),
      Arrow("<", IDC_STAT_START_PREV, 232, 6),
      Arrow(">", IDC_STAT_START_NEXT, 254, 6),
      Text(dates ? "截止日期：" : "截止时间：", IDC_STAT_END, 8, 24, 128),
      Arrow("<", IDC_STAT_END_PREV, 232, 22),
      Arrow(">", IDC_STAT_END_NEXT, 254, 22),
      Text("成 交 量：", IDC_STAT_LABEL3, 8, 42, 46),
      Text("", IDC_STAT_VOLUME, 56, 42, 90),
      Text("换 手 率：", IDC_STAT_LABEL1, 8, 54, 46),
      Text("", IDC_STAT_TURNOVER_VALUE, 56, 54, 90),
      Text("涨 跌 幅：", IDC_STAT_LABEL2, 8, 66, 46),
      Text("", IDC_STAT_CHANGE, 56, 66, 90),
      Placeholder(IDC_STAT_PLACEHOLDER, 4, 84, 276, 110),
  };
  return t;
}

// 466: the interval's prices and volumes in two columns over the fund
// figure, wide enough that the 主力 pair of bars stays clear of the 散户
// pair, and the behaviour wheel.
DialogTemplate RangeLayout() {
  DialogTemplate t;
  t.caption = "区域统计";
  t.cx = 364;
  t.cy = 252;
  t.items = {
      Text("起始日期:", IDC_STAT_START, 8, 8, 136),
      Arrow("<", IDC_STAT_START_PREV, 156, 6),
      Arrow(">", IDC_STAT_START_NEXT, 178, 6),
      Text("截止日期:", IDC_STAT_END, 8, 24, 136),
      Arrow("<", IDC_STAT_END_PREV, 156, 22),
      Arrow(">", IDC_STAT_END_NEXT, 178, 22),
  };
  const std::pair<UINT, const char*> left[] = {
      {IDC_STAT_COUNT, "统计个数:"}, {IDC_STAT_FIRST_PRICE, "前 收 价:"}, {IDC_STAT_HIGH, "最 高 价:"},
      {IDC_STAT_LOW, "最 低 价:"},   {IDC_STAT_CLOSE, "收 盘 价:"},       {IDC_STAT_LABEL1, "均    价:"},
      {IDC_STAT_LABEL2, "涨 跌 幅:"}, {IDC_STAT_LABEL3, "成 交 量:"}};
  const std::pair<UINT, const char*> right[] = {
      {IDC_STAT_FLOAT_SHARES, "流 通 盘:"}, {IDC_STAT_TURNOVER, "换 手 率:"}, {IDC_STAT_AMOUNT, "成交金额:"},
      {IDC_STAT_AMPLITUDE, "振    幅:"},    {IDC_STAT_BALANCE, "平 衡 价:"},   {IDC_STAT_INDEX, "同期大盘涨跌幅:"}};
  int y = 42;
  // The expression passes the old y and moves it on by 12: the eight rows stand at 42, 54 and so
  // on to 126, and end above the placeholders at 142.
  for (auto [id, text] : left) t.items.push_back(Text(text, id, 8, (y += 12) - 12, 120));
  // Starting again at 42 puts the right column on the same rows as the left.
  y = 42;
  for (auto [id, text] : right) t.items.push_back(Text(text, id, 140, (y += 12) - 12, 190));
  // These two continue the right column, whose six rows end at 102, with rows at 114 and 126. They
  // start hidden.
  t.items.push_back(Text("个人开户数:", IDC_STAT_PERSONAL, 140, 114, 120, false));
  t.items.push_back(Text("机构开户数:", IDC_STAT_INSTITUTIONAL, 140, 126, 120, false));
  t.items.push_back(Placeholder(IDC_STAT_PIE_PLACEHOLDER, 4, 142, 194, 104));
  t.items.push_back(Placeholder(IDC_STAT_WHEEL_PLACEHOLDER, 202, 142, 158, 104));
  return t;
}

}  // namespace

void RegisterFundFlowResources() {
  // A local static is initialised once, even with several threads, so repeated calls register
  // nothing twice. The returned true merely gives it a value.
  static const bool done = [] {
    // The number is also the file name: 446 loads ":/fundflow/bmp_446.png". The first four are the
    // bar bitmaps that DrawFundBars uses.
    for (unsigned id : {446u, 447u, 450u, 451u, 473u, 474u, 475u, 476u, 477u, 478u, 480u, 481u})
      wp::ui::RegisterImage(nullptr, id, ":/fundflow/bmp_" + std::to_string(id) + ".png");
    wp::ui::RegisterDialog(nullptr, IDD_MAIN_FUND_STAT, PlainLayout("主力资金统计", true));
    wp::ui::RegisterDialog(nullptr, IDD_SUPPLY_DEMAND_STAT, PlainLayout("供求资金统计", true));
    wp::ui::RegisterDialog(nullptr, IDD_MAIN_FUND_MINUTE_STAT, PlainLayout("主力资金统计", false));
    wp::ui::RegisterDialog(nullptr, IDD_SUPPLY_DEMAND_MINUTE_STAT, PlainLayout("供求资金统计", false));
    wp::ui::RegisterDialog(nullptr, IDD_RANGE_STAT, RangeLayout());
    return true;
  }();
  (void)done;
}
