// Visibility of the skinned controls' public API (the tree builds with
// hidden symbols; the terminal and its plug-in reach the one copy).
#pragma once

#define UIPARTS_API __attribute__((visibility("default")))
