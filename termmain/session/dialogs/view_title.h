// The frame's private questions that every view of the lists answers the
// same way: its title (WM_VIEW_GETTITLE), the command that opens it
// (WM_VIEW_GETCOMMANDID) and a repaint after a colour-scheme change
// (WM_VIEW_COLORSCHANGED).
#pragma once

#include <functional>

#include "wnd.h"

// The title into the buffer, cut at a character within size - 1 bytes;
// the bytes copied.
LRESULT AnswerViewTitle(WPARAM size, LPARAM buffer, const char* title);

// Maps the three questions on the view; a colour change runs recolour, or
// repaints the whole view when none is given.
void MapViewQuestions(CWnd& view, const char* title, UINT commandId, std::function<void()> recolour = {});

// The title of string stringId, as AnswerViewTitle gives it.
LRESULT CopyViewTitle(UINT stringId, WPARAM size, LPARAM buffer);
