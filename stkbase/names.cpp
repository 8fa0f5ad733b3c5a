/*
 * Turns numeric ids into the texts and colours the views display. Indicator, real-time, variant
 * and period names come from constant tables indexed directly by id, so slot 0 is a placeholder
 * and a row's position is its meaning. Quote cells take another path: the stock supplies a number
 * for a variant id, and a switch on the same id picks unit, decimals and colour. Day counts and
 * colours are read from the profile at call time, so a changed setting shows at the next call. The
 * name lookups answer an unknown id with an empty string.
 */
#include "names.h"

#include <cmath>
#include <cstring>

#include "profile.h"
#include "stock_container.h"
#include "stock_info.h"

namespace {

// One indicator row. A zeroed row, written {} in the table, marks an id without an indicator, and
// its null name is what TechOf tests for.
struct Tech {
  const char* shortName;
  const char* name;
  const char* className;
  bool needParam;
};

// AfxGetSTTClassName returns these texts as they stand, so indicators of one class must share one
// constant; a second spelling would show up as a second class.
constexpr const char* kMain = "主图指标";
constexpr const char* kTrend = "趋势类";
constexpr const char* kVolume = "能量类";
constexpr const char* kSwing = "摆动类";
constexpr const char* kOther = "其他指标";
constexpr const char* kSpecial = "特色指标";
constexpr const char* kOstrel = "Ostrel特色指标";

// Indexed by id; empty entries have no indicator.
const Tech kTechs[86] = {
    {},
    {"MA", "移动平均线", kMain, true},
    {"BBI", "多空指数", kMain, true},
    {"BOLL", "布林线", kMain, true},
    {"PV", "成交均价", kMain, true},
    {"SAR", "抛物线指标", kMain, true},
    {"CW", "筹码分布", kMain, true},
    {"CYC", "成本均线", kMain, true},
    {"DKJC", "多空决策", kMain, false},
    {"MACD", "指数平滑异同移动平均线", kTrend, true},
    {"MIKE", "麦克指标", kTrend, true},
    {"PSY", "心理线", kTrend, true},
    {"VOL", "成交量", kVolume, true},
    {"VR", "成交量变异率", kVolume, true},
    {"VROC", "量变动速率", kVolume, true},
    {"OBV", "能量潮指标", kVolume, true},
    {"VMACD", "量指数平滑异同平均线", kVolume, true},
    {"WVAD", "威廉变异离散量", kVolume, true},
    {"EMV", "简易波动指标", kVolume, true},
    {"VRSI", "量相对强弱指标", kVolume, true},
    {"NVI", "负成交量指标", kVolume, false},
    {"PVI", "正成交量指标", kVolume, false},
    {"MOBV", "主力能量潮", kVolume, false},
    {"MFI", "资金流量指标", kVolume, false},
    {"KDJ", "随机指标", kSwing, true},
    {"W&R", "威廉指标", kSwing, true},
    {"RSI", "相对强弱指标", kSwing, true},
    {"BIAS", "乖离率", kSwing, true},
    {"MTM", "动量线", kSwing, false},
    {"DMI", "趋向指标", kSwing, true},
    {"ROC", "变动速率", kSwing, true},
    {"CCI", "顺势指标", kSwing, true},
    {"CV", "佳庆离散指标", kSwing, false},
    {"ARBR", "人气意愿指标", kSwing, true},
    {"REI", "范围膨胀指数", kOther, false},
    {"DMKI", "狄马克指标", kOther, false},
    {"PCNT", "幅度比", kOther, false},
    {"HLC", "高低收指标", kOther, false},
    {"CDP", "逆势操作", kOther, false},
    {"ASI", "振动升降指标", kOther, false},
    {"ATR", "真实波幅", kOther, false},
    {"CYO", "成本摆动指标", kOther, false},
    {"DCYO", "双成本摆动指标", kOther, false},
    {"HSL", "换手率", kOther, false},
    {"DPER", "价格偏离率", kOther, false},
    {"AD", "聚散指标", kOther, false},
    {"CI", "累积指数", kOther, false},
    {"CR", "中间意愿指标", kOther, false},
    {"OSC", "变动速率线", kOther, false},
    {"UOS", "终极指标", kOther, false},
    {"MAOSC", "移动平均摆动线", kOther, false},
    {"3-6BIAS", "三减六日乖离", kOther, false},
    {"DPO", "区间震荡线", kOther, false},
    {"KST", "确然指标", kOther, false},
    {},
    {},
    {},
    {"HYLT", "行业龙头", kSpecial, true},
    {"GGLT", "个股龙头", kSpecial, true},
    {"GGGZ", "个股估值", kSpecial, false},
    {"HYGZ", "行业估值", kSpecial, false},
    {"DPGZ", "大盘估值", kSpecial, false},
    {"DDBL", "大单比率", kSpecial, false},
    {},
    {},
    {},
    {"GQZJ", "供求资金", kSpecial, true},
    {"ZLZJ", "主力资金", kSpecial, false},
    {"ZLZC", "主力增减仓", kSpecial, false},
    {"ZJLX", "资金流向", kSpecial, false},
    {"GZX", "估值线", kSpecial, false},
    {"CYQK", "博弈K线", kOstrel, false},
    {"CYS", "市场盈亏", kOstrel, false},
    {"CYS13", "短线盈亏", kOstrel, false},
    {"CYS34", "中线盈亏", kOstrel, false},
    {"CYS∞", "长线盈亏", kOstrel, false},
    {"CYW", "主力控盘", kOstrel, false},
    {"CYF", "市场能量", kOstrel, false},
    {"CYF21", "中期能量", kOstrel, false},
    {"CYF∞", "长期能量", kOstrel, false},
    {"CYD", "成本乖离", kOstrel, false},
    {"LTZS", "龙头指数", kSpecial, false},
    {},
    {"DJ", "叠加大盘", kMain, false},
    {"KLINE", "K线", kMain, false},
    {"USK", "美国线", kMain, false},
};

// The range test has to come before the table read. The id is unsigned, so -1 arrives as
// 4294967295 and fails the upper bound. Id 54 is within range but its row is empty, so it gives
// nullptr as well. The pointer refers to the static table and must not be freed.
const Tech* TechOf(DWORD id) {
  if (id < 1 || id > 85 || !kTechs[id].name) return nullptr;
  return &kTechs[id];
}

const char* const kRline[13] = {
    nullptr,    "量比指标", "买卖力道", "龙头指数",  "涨跌率",   "大单比率", "委买委卖",
    "成交笔数", "资金博弈", "供求资金", "主力资金", "主力增减仓", "资金流向",
};

struct Variant {
  const char* name;
  const char* descript;
};
// Indexed by variant id, with slot 0 empty. Raising kVariantCount without adding a row still
// compiles, but leaves a zeroed row whose null texts pass the range checks of the lookups.
const Variant kVariants[kVariantCount + 1] = {
    {},
    {"代码", "股票代码"},
    {"名称", "股票名称"},
    {"涨幅%", "最新价相对昨收盘的涨跌幅度（百分比），可设置计算天数"},
    {"现价", "最新成交价"},
    {"涨跌", "最新价相对昨收盘的涨跌，可设置计算天数"},
    {"买入", "买一价"},
    {"卖出", "卖一价"},
    {"总手", "今日成交量（手）"},
    {"现手", "最近一笔成交量（手）"},
    {"昨收", "昨日收盘价"},
    {"振幅%", "最高价与最低价之差相对昨收盘的幅度（百分比），可设置计算天数"},
    {"今开", "今日开盘价"},
    {"最高", "今日最高价"},
    {"最低", "今日最低价"},
    {"均价", "成交额除以成交量"},
    {"换手%", "成交量占流通股本的比例（百分比）"},
    {"市盈率", "股价除以每股收益"},
    {"总金额", "今日成交额"},
    {"委比%", "委买量与委卖量之差占两者之和的比例（百分比）"},
    {"委差", "委买量与委卖量之差（手）"},
    {"内盘", "以买入价成交的主动卖出量（手）"},
    {"外盘", "以卖出价成交的主动买入量（手）"},
    {"涨速%", "最近五分钟的涨跌幅度（百分比）"},
    {"流通市值", "最新价乘以流通股本"},
    {"总市值", "最新价乘以总股本"},
    {"买量", "买一量（手）"},
    {"卖量", "卖一量（手）"},
    {"流通股本", "可流通的股份数"},
    {"总股本", "全部股份数"},
    {"量比", "今日成交量与前若干日平均成交量之比，可设置计算天数"},
};

// The ids are rows of kVariants: 3 涨幅%, 5 涨跌, 11 振幅% and 30 量比. A further variant with a day
// setting needs a case here, otherwise its name never carries a day count.
int DaysOfVariant(DWORD v) {
  CStProfile& p = AfxGetProfile();
  switch (v) {
    case 3: return p.GetDiffPercentDays();
    case 5: return p.GetDiffDays();
    case 11: return p.GetScopeDays();
    case 30: return p.GetRatioVolumeDays();
    default: return 1;
  }
}

CSPString Price(double v, int digits) {
  CSPString s;
  s.Format("%.*f", digits, v);
  return s;
}

// A number of the given unit, shortened with 万 and 亿 when asked.
CSPString Quantity(double v, int decimals, bool units) {
  CSPString s;
  // The thresholds look at the magnitude, so negative amounts are shortened like positive ones:
  // -123456 becomes "-12.35万".
  const double a = std::fabs(v);
  // 亿 is tested first because such values pass the 万 test too. 万 starts at 100000, not 10000:
  // 99999 is written in full, 100000 as "10.00万".
  if (units && a >= 1e8)
    s.Format("%.2f亿", v / 1e8);
  else if (units && a >= 1e5)
    s.Format("%.2f万", v / 1e4);
  else
    s.Format("%.*f", decimals, v);
  return s;
}

}  // namespace

CSPString AfxGetSTTName(DWORD id) {
  const Tech* t = TechOf(id);
  return t ? CSPString(t->name) : CSPString();
}

CSPString AfxGetSTTShortName(DWORD id) {
  const Tech* t = TechOf(id);
  return t ? CSPString(t->shortName) : CSPString();
}

CSPString AfxGetSTTFullName(DWORD id) {
  const Tech* t = TechOf(id);
  if (!t) return CSPString();
  CSPString s;
  s.Format("%s(%s)", t->name, t->shortName);
  return s;
}

CSPString AfxGetSTTClassName(DWORD id) {
  const Tech* t = TechOf(id);
  return t ? CSPString(t->className) : CSPString();
}

BOOL AfxGetSTTNeedParam(DWORD id) {
  const Tech* t = TechOf(id);
  return t && t->needParam;
}

CSPString AfxGetRlineSTTName(DWORD id) { return id >= 1 && id <= 12 ? CSPString(kRline[id]) : CSPString(); }

// A day count of 1 or less gives the plain name. With the profile's default of 5 days, variant 30
// reads "5日量比" when days is set and "量比" when it is not.
CSPString AfxGetVariantName(DWORD v, BOOL days) {
  if (v < 1 || v > kVariantCount) return CSPString();
  int n = days ? DaysOfVariant(v) : 1;
  if (n <= 1) return CSPString(kVariants[v].name);
  CSPString s;
  s.Format("%d日%s", n, kVariants[v].name);
  return s;
}

CSPString AfxGetSLHDescript(DWORD v) {
  return v >= 1 && v <= kVariantCount ? CSPString(kVariants[v].descript) : CSPString();
}

CSPString AfxGetVariantDispString(DWORD v, const CStockInfo& info, const CStockContainer*, BOOL units) {
  if (v == 1) return CSPString(info.GetStockCode());
  if (v == 2) return CSPString(info.GetStockName());
  double x = 0;
  // A ratio can come out as infinity or NaN, for instance after a division by zero; the cell then
  // shows "-" instead of "inf" or "nan".
  if (!info.GetVariantValue(v, &x) || !std::isfinite(x)) return CSPString("-");
  const int digits = info.DigitBit();
  switch (v) {
    case 4: case 6: case 7: case 10: case 12: case 13: case 14: case 15:
      // A price of zero or below counts as no price. Variant 5, the price change, skips this test
      // because zero and negative values are normal there.
      return x > 0 ? Price(x, digits) : CSPString("-");
    case 5: return Price(x, digits);
    case 3: case 11: case 16: case 19: case 23: case 17: case 30: return Price(x, 2);
    // Share counts become lots of 100 shares before they are shortened: 12345600 shares are 123456
    // lots, shown as "12.35万" with units set.
    case 8: case 9: case 20: case 21: case 22: case 26: case 27: return Quantity(x / 100.0, 0, units);
    case 18: case 24: case 25: return Quantity(x, 0, units);
    // Share capital is shortened even when the caller did not ask for units.
    case 28: case 29: return Quantity(x, 0, true);
    default: return Price(x, 2);
  }
}

COLORREF AfxGetVariantColor(DWORD v, const CStockInfo& info) {
  CStProfile& p = AfxGetProfile();
  // The small tolerance keeps floating-point noise from colouring an unchanged value: a difference
  // of 0.00000001 still gets colour 20.
  auto signColour = [&](double d) { return p.GetColor(d > 1e-7 ? 17 : d < -1e-7 ? 18 : 20); };
  double x = 0;
  switch (v) {
    case 1: return p.GetColor(25);
    case 2: return p.GetColor(24);
    case 4: case 6: case 7: case 12: case 13: case 14: case 15:
      // Without a positive price and a positive m_fLast there is nothing to compare, so the cell
      // stays neutral; a zero price would otherwise look like a fall. At 10.50 against 10.00 the
      // difference is +0.50 and gives colour 17.
      if (!info.GetVariantValue(v, &x) || !(x > 0) || !(info.m_fLast > 0)) return p.GetColor(20);
      return signColour(x - info.m_fLast);
    case 3: case 5: case 19: case 20: case 23:
      // These variants are differences or rates already, so their own sign decides.
      return info.GetVariantValue(v, &x) ? signColour(x) : p.GetColor(20);
    // 外盘 and 内盘 name a side of the trade, so their colours are fixed whatever the amounts.
    case 22: return p.GetColor(17);
    case 21: return p.GetColor(18);
    default: return p.GetColor(20);
  }
}

// The index follows CKData::KTypes, from 1 for one-minute bars to 12 for 13-day bars. A new period
// needs both a name here and a wider range test.
CSPString AfxGetKTypeString(int ktype) {
  static const char* const kNames[] = {"",     "一分钟线", "五分钟线", "十五分钟线", "三十分钟线", "六十分钟线", "日线",
                                       "周线", "月线",     "宝塔线3",  "宝塔线5",    "宝塔线8",    "宝塔线13"};
  return ktype >= 1 && ktype <= 12 ? CSPString(kNames[ktype]) : CSPString();
}

// The number is a key of its own and often differs from the typed code: number 17 is typed as
// "61". Codes are kept as text so that leading zeros, as in "01", survive.
CSPString AfxGetAccelerator(int number, int width) {
  static const struct {
    int number;
    const char* code;
    const char* text;
  } kShortcuts[] = {
      {1, "01", "每笔成交明细"},   {2, "02", "股票列表"},       {3, "03", "上证指数分时线"},
      {4, "04", "深证成指分时线"}, {5, "05", "分时与技术分析"}, {6, "06", "自选股"},
      {7, "07", "综合排名"},       {10, "10", "F10资料"},       {11, "1", "上证A股"},
      {12, "2", "上证B股"},        {13, "3", "深证A股"},        {14, "4", "深证B股"},
      {15, "5", "上证债券"},       {16, "6", "深证债券"},       {17, "61", "上证A股涨幅排名"},
      {18, "62", "上证B股涨幅排名"}, {19, "63", "深证A股涨幅排名"}, {20, "64", "深证B股涨幅排名"},
      {21, "65", "上证债券涨幅排名"}, {22, "66", "深证债券涨幅排名"}, {26, "81", "上证A股综合排名"},
      {27, "82", "上证B股综合排名"}, {28, "83", "深证A股综合排名"}, {29, "84", "深证B股综合排名"},
      {30, "85", "上证债券综合排名"}, {31, "86", "深证债券综合排名"}, {32, "32", "动态选股"},
      {34, "34", "量比（多空）指标"}, {35, "35", "买卖力道（涨跌率）"}, {36, "60", "沪深A股涨幅排名"},
      {37, "80", "沪深A股综合排名"},
  };
  for (const auto& s : kShortcuts) {
    if (s.number != number) continue;
    CSPString out(s.code);
    // Code and text are kept apart by at least one space even when width is too small: "61" with
    // width 6 gets four spaces, with width 2 it gets one.
    const int pad = width > out.GetLength() ? width : out.GetLength() + 1;
    while (out.GetLength() < pad) out += ' ';
    out += s.text;
    return out;
  }
  return CSPString();
}
