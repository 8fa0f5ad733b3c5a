/*
 * Supplies the quote panels with strings, colours and number formats. PanelString fills the string
 * table on its first call, and FormatWithUnit builds on it and on MakePriceFormat.
 * PriceColourIndex returns an index, which PanelColour turns into a colour.
 */
#include "quote_text.h"

#include <cstdio>

#include "profile.h"
#include "resources.h"

namespace {

// The table goes in on first use, whoever paints first.
bool RegisterPanelStrings() {
  wp::ui::RegisterStrings(
      nullptr,
      {
          {45664, "↑"},    {45665, "↓"},    {45915, "委比"}, {45916, "委差"},     {45917, "卖五"},   {45918, "卖四"},
          {45919, "卖三"}, {45920, "卖二"}, {45921, "卖一"}, {45922, "买一"},     {45923, "买二"},   {45924, "买三"},
          {45925, "买四"}, {45926, "买五"}, {45927, "成交"}, {45928, "均价"},     {45929, "涨跌"},   {45930, "开盘"},
          {45931, "幅度"}, {45932, "最高"}, {45933, "总手"}, {45934, "最低"},     {45936, "量比"},   {45937, "外盘"},
          {45938, "内盘"}, {45939, "时间"}, {45940, "价格"}, {45941, "量(手)"},   {45943, "涨家数"}, {45944, "跌家数"},
          {45970, "总额"}, {45971, "亿"},   {45972, "万"},   {45973, "平盘家数"},
          {45502, "分时行情"}, {45914, "分时行情"},
          {45947, "每笔成交明细  PageUp:上翻 PageDown:下翻"}, {45948, "分钟成交明细  PageUp:上翻 PageDown:下翻"},
      });
  return true;
}

}  // namespace

const char* PanelString(UINT id) {
  // The static initialiser runs once, before the first lookup, so no caller has to register the
  // table.
  static const bool registered = RegisterPanelStrings();
  (void)registered;
  const char* text = wp::ui::FindString(id);
  return text ? text : "";
}

COLORREF PanelColour(int index) { return AfxGetProfile().GetColor(index); }

namespace {
// For shifts up to 127 the result stays within 0 to 255: by 100, a component of 200 becomes 100
// and 30 becomes 130.
int Shifted(int component, int by) { return component > 128 ? component - by : component + by; }
}  // namespace

COLORREF ShiftedColour(COLORREF colour, int by) {
  return RGB(Shifted(GetRValue(colour), by), Shifted(GetGValue(colour), by), Shifted(GetBValue(colour), by));
}

// The doubled percent sign survives as one, so 2 decimals produce "%.2f".
void MakePriceFormat(int decimals, char* out, size_t size) { std::snprintf(out, size, "%%.%df", decimals); }

CString FormatWithUnit(double value, int decimals) {
  char format[16];
  MakePriceFormat(decimals, format, sizeof format);
  CString text;
  // The larger unit is tested first. With 2 decimals, 123456789 becomes 1.23亿 and 25000 becomes
  // 2.50万.
  if (value >= 100000000) {
    text.Format(format, value * 0.00000001);
    text += PanelString(45971);
  } else if (value >= 10000) {
    text.Format(format, value * 0.0001);
    text += PanelString(45972);
  } else {
    text.Format(format, value);
  }
  return text;
}

int PriceColourIndex(double value, double reference) {
  if (value - reference > 0.0001) return 17;
  if (reference - value > 0.0001) return 18;
  return 20;
}

std::string ColourText(COLORREF colour) {
  // Six hex digits at most plus the terminator fit in 8 bytes. Red 255, green 10, blue 0 gives
  // "ffa0".
  char text[8];
  std::snprintf(text, sizeof text, "%x%x%x", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                unsigned((colour >> 16) & 0xFF));
  return text;
}
