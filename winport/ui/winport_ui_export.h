// Visibility of the window library's public API (the tree builds with
// hidden symbols; the terminal and its plug-in reach the one copy).
#pragma once

#define WINPORT_UI_API __attribute__((visibility("default")))
