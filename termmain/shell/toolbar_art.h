// The terminal's tool bars as pictures: which command each button of a
// strip stands for and the glyph painted for it. The tool-bar layouts of
// the resources and the painter of the pictures share this table, so the
// two never disagree about the order.
#pragma once

#include <utility>
#include <vector>

struct ToolBarArt {
  unsigned resourceId;
  int width, height;
  std::vector<std::pair<unsigned, const char*>> buttons;  // command id (0 separator), glyph name
};
const std::vector<ToolBarArt>& TerminalToolBars();
