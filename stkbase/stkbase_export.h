// The tree builds with hidden visibility; what stkbase offers to the
// terminal and the plug-in is marked with STKBASE_API.
#pragma once

#define STKBASE_API __attribute__((visibility("default")))
