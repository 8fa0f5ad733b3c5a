// The terminal's own resources: string table, menus, tool-bar layouts,
// accelerators, and the pictures painted into the program folder at build
// time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolbar_art.h"
#include "ui_types.h"

// Registers everything once; pictures are looked up in programFolder
// ("res/" and "ViewSet/").
void RegisterTerminalResources(const std::string& programFolder);

// A string of the program's table ("" when it has none).
const char* LoadStringText(UINT id);

