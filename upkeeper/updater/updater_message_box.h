// The updater's message boxes. In quiet mode (modes 1 and 2 with a
// nonzero "/slient=") none is shown: the text goes to the log and each box
// answers with the default of its box type; the ending box then also posts
// the quit message with -1.
#pragma once

#include <QLoggingCategory>

#include "ui_types.h"

// The updater's log ("upkeeper.updater"): what a quiet run would have shown.
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)

// The run the boxes belong to: "/model=" and "/slient=" of the command line.
void SetQuietModeSource(int mode, int silent);
bool IsQuietMode();
// The answer a box of this type gives in quiet mode.
int QuietAnswer(UINT type);

// The framework's box, by text or by string id (read through IUIResource).
int UpdaterMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int UpdaterMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = 0);
// The system's box with a caption, without an owner or over one.
int UpdaterSystemMessageBox(const char* text, const char* caption, UINT type);
int UpdaterSystemMessageBox(HWND owner, const char* text, const char* caption, UINT type);
// As the system's box without an owner; in quiet mode the program ends.
int UpdaterEndingMessageBox(const char* text, const char* caption, UINT type);
