// Logging categories of the session and market-data store.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcStaticData)
Q_DECLARE_LOGGING_CATEGORY(lcPlugins)
