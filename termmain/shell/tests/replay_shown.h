// Whether the intraday view's replay dialog shows on the screen.
#pragma once

#include "replay_dlg.h"

inline bool ReplayShown(CReplayDlg& dialog) { return ::IsWindow(dialog.m_hWnd) && dialog.IsWindowVisible(); }
