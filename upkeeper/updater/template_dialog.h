// Dialogs whose layout comes from the resource service: the layout the
// service gives for the dialog's id (program module, no copy), with the
// initialisation data found with it.
#pragma once

#include <string>

#include "dialog.h"

struct UITemplateRecord;

// Runs the dialog modally over that layout: -1 without showing anything
// when the service has no such layout.
INT_PTR DoModalFromResource(CDialog& dialog, UINT id);

// A wizard page's title: the string with its layout's id, from the module
// the layout came from (at most 255 bytes). Empty when there is none: the
// page then shows the layout's caption.
std::string PageTitle(const UITemplateRecord& record);
