// The answer of a view to WM_VIEW_GETTITLE: the text of its title string
// copied into the caller's buffer (wParam its size, lParam the buffer), cut
// on a whole character.
#pragma once

#include "ui_types.h"

LRESULT CopyViewTitle(UINT stringId, WPARAM size, LPARAM buffer);
