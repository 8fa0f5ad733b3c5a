/*
 * Defines the three logging categories that the header declares.
 */
#include "session_log.h"

Q_LOGGING_CATEGORY(lcSession, "termmain.session")
Q_LOGGING_CATEGORY(lcStaticData, "termmain.staticdata")
Q_LOGGING_CATEGORY(lcPlugins, "termmain.plugins")
