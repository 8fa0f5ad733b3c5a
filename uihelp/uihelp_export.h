// Visibility of the uihelp library's public API (the tree builds with
// hidden symbols).
#pragma once

#define UIHELP_API __attribute__((visibility("default")))
