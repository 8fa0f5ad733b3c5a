// Internal: replaying a window's key messages into its hosted Qt control.
#pragma once

#include <QString>
#include <Qt>

#include "ui_types.h"

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace wp::ui {

class WindowImpl;

// Hands the key message back to the hosted control (the class default of
// WM_KEYDOWN, WM_KEYUP and WM_CHAR); false when the window hosts none.
bool ReplayKey(HWND hwnd, UINT message, WPARAM wParam);
bool ReplayingKeys();
// Keeps a key read for a window that hosts a control, for the replay;
// nothing when it hosts none.
void NoteHostedKey(HWND hwnd, UINT message, WPARAM vk, int qtKey, Qt::KeyboardModifiers mods, const QString& text,
                   bool autoRepeat, quint32 scanCode);
// Forgets a key-down that a pre-translation consumed, with its characters.
void DropHostedKey(HWND hwnd, UINT message, WPARAM wParam);

// The class default shared by windows that host one Qt view filling them
// (lists, trees, edits): the font goes to the view, keys are handed back to
// it, the focus moves into it, and the view paints itself.
LRESULT HostedDefault(WindowImpl& w, QWidget* view, UINT message, WPARAM wParam, LPARAM lParam);

// NM_CLICK, NM_DBLCLK, NM_RCLICK or NM_RDBLCLK for a release or double click.
UINT ClickCodeOf(const QMouseEvent& e);

}  // namespace wp::ui
