// Visibility of winport's public API: the tree builds with hidden symbols,
// and every module of a process must reach the one copy in libwinport.
#pragma once

#define WINPORT_API __attribute__((visibility("default")))
