// RECT, POINT and the scalar names of the drawing vocabulary, for the pure
// geometry of the controls.
#pragma once

#include "win_types.h"
