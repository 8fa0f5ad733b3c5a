// The updater's own resources, in Simplified Chinese (2052): its string
// table (with the session library's texts), the layouts of its small
// dialogs and the three character tables.
#pragma once

void RegisterUpdaterResources();
