// The plug-in's string table (column titles, menu and tab texts).
#pragma once

// Registers the table under the plug-in's module; RegisterFlowResources
// calls it once.
void RegisterFlowStrings();
