// Internal: drawing shared by the library's skinned bars.
#pragma once

#include "dc.h"

namespace uiparts {

// The bitmap stretched over the rectangle.
void DrawStretched(CDC* dc, HBITMAP picture, const CRect& rect);

}  // namespace uiparts
