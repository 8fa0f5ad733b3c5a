// The short numeric keyboard codes of the quick search as main-frame
// commands.
#pragma once

// Posts the code's command (ShortcutCommandId) to the main frame; code 5
// asks the document's active view which of the two charts it means. A code
// without a command, or no main frame, posts nothing.
void PostShortcutCommand(int code);
