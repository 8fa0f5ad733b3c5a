/*
 * Supplies the table of tool bars, each with its resource id, picture size, ordered buttons and
 * ground. The table is built on the first call and returned by const reference, so callers share
 * one copy that lasts for the rest of the program.
 */
#include "toolbar_art.h"

// Resource ids, as the terminal's resource table names them.
enum : unsigned { kMain = 438, kView = 138, kPeriod = 132, kStock = 136, kMenu1 = 131, kMenu2 = 139, kDraw = 360 };

// The order of the pairs is the order in the strip. A separator has id 0 and a null glyph name, so
// test the id before using the name. Ids and glyphs may recur: 34588 is in two bars, and "index"
// is drawn for both 34880 and 32836. A bar that names no ground gets the button face.
const std::vector<ToolBarArt>& TerminalToolBars() {
  static const std::vector<ToolBarArt> bars = {
      {kMain, 24, 24,
       {{34291, "gear"}, {32788, "windows"}, {34292, "wave"}, {34293, "clock"}, {0, nullptr}, {34881, "rank"},
        {34880, "index"}, {34882, "grid"}, {34883, "candle"}, {0, nullptr}, {34879, "download"},
        {34889, "palette"}},
       ToolBarGround::kSkin},
      {kView, 16, 15,
       {{32784, "line"}, {32786, "candle"}, {32785, "rank"}, {32787, "page"}, {34588, "info"}}},
      {kPeriod, 16, 15,
       {{34903, "digit1"}, {32851, "digit5"}, {32852, "digit15"}, {32853, "digit30"}, {32854, "digit60"},
        {32826, "day"}, {32849, "week"}, {32850, "month"}}},
      {kStock, 16, 15,
       {{34521, "star"}, {34301, "folder"}, {34300, "blocks"}, {32837, "list"}, {32836, "index"}}},
      {kMenu1, 16, 15,
       {{34585, "plug"}, {34586, "unplug"}, {32901, "download"}, {34770, "key"}, {34894, "save"}, {34895, "open"}}},
      {kMenu2, 16, 15, {{34915, "home"}, {34588, "info"}, {57670, "help"}}},
      // The K-line chart's drawing palette.
      {kDraw, 17, 16,
       {{34754, "pointer"},   {34718, "hline"},      {34719, "vline"},     {34720, "straight"},
        {34721, "segment"},   {34722, "arrow"},      {34723, "twoarrow"},  {34724, "parallel"},
        {34725, "rails"},     {34729, "goldarc"},    {34730, "goldfan"},   {34731, "goldpredict"},
        {34732, "cycle"},     {34733, "numbers"},    {34734, "goldsplit"}, {34735, "goldtime"},
        {34738, "uparrow"},   {34739, "downarrow"},  {0, nullptr},         {34750, "eraseall"},
        {0, nullptr},         {34749, "thick"},      {34751, "palette"},   {34752, "gear"}}},
  };
  return bars;
}

