// Internal: replaying a window's key messages into its hosted Qt control.
#pragma once

#include "ui_types.h"

namespace wp::ui {

// Hands the key message back to the hosted control (the class default of
// WM_KEYDOWN, WM_KEYUP and WM_CHAR); false when the window hosts none.
bool ReplayKey(HWND hwnd, UINT message, WPARAM wParam);
bool ReplayingKeys();

}  // namespace wp::ui
