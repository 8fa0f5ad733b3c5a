// Accelerator tables: keys that stand for commands, loaded from the
// resource tables (or built in code) and applied to key messages before
// they are dispatched. A matching key becomes WM_COMMAND with the
// accelerator code 1 in the high word.
#pragma once

#include "resources.h"
#include "winport_ui_export.h"

using HACCEL = struct HACCEL__*;

// The same handle for every load of one table; null when there is none.
WINPORT_UI_API HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name);
WINPORT_UI_API HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
WINPORT_UI_API BOOL DestroyAcceleratorTable(HACCEL table);
// The number of entries; with out, copies at most count of them.
WINPORT_UI_API int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count);
// When msg is a key message that matches an entry, sends its command to
// hwnd and answers nonzero (the key is used up).
WINPORT_UI_API int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);
