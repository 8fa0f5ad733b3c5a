// Visibility of the dialog bases' and small controls' public API (the tree
// builds with hidden symbols; the terminal and its plug-in reach the one
// copy).
#pragma once

#define UIHELP_API __attribute__((visibility("default")))
