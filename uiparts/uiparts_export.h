// Visibility of the uiparts library's public API (the tree builds with
// hidden symbols).
#pragma once

#define UIPARTS_API __attribute__((visibility("default")))
