// Internal: cursors and icons behind their handles.
#pragma once

#include <QCursor>
#include <QImage>

#include "ui_types.h"

namespace wp::ui {

struct CursorData {
  QCursor cursor;
  QImage image;   // icons, and cursors made from pictures
  bool shared = false;  // system and resource handles are never destroyed
  uintptr_t handle = 0;
};

CursorData* LookupCursor(HCURSOR handle);
HCURSOR NewCursor(CursorData data);
// Drops the cursor pictures of a module and the icons and cursors loaded
// from it.
void ForgetModuleCursors(HINSTANCE module);

}  // namespace wp::ui
