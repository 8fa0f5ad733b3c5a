// The terminal's tool bars as pictures: which command each button of a
// strip stands for and the glyph painted for it. The tool-bar layouts of
// the resources and the painter of the pictures share this table, so the
// two never disagree about the order.
#pragma once

#include <utility>
#include <vector>

// What a strip's glyphs stand on: the dark skin of the main tool bar, or
// the system's button face, on which the framework's tool bars and the
// menus draw their images.
enum class ToolBarGround { kFace, kSkin };

struct ToolBarArt {
  unsigned resourceId;
  int width, height;
  std::vector<std::pair<unsigned, const char*>> buttons;  // command id (0 separator), glyph name
  ToolBarGround ground = ToolBarGround::kFace;
};
const std::vector<ToolBarArt>& TerminalToolBars();
