/*
 * Gives the logging categories declared in ui_log.h their single definitions.
 */
#include "ui_log.h"

Q_LOGGING_CATEGORY(lcUiGdi, "winport.gdi")
Q_LOGGING_CATEGORY(lcUiWnd, "winport.window")
Q_LOGGING_CATEGORY(lcUiDlg, "winport.dialog")
Q_LOGGING_CATEGORY(lcUiRes, "winport.resource")
