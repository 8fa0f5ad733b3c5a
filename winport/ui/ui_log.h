// Logging categories of the window library (internal header).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUiGdi)
Q_DECLARE_LOGGING_CATEGORY(lcUiWnd)
Q_DECLARE_LOGGING_CATEGORY(lcUiDlg)
Q_DECLARE_LOGGING_CATEGORY(lcUiRes)
