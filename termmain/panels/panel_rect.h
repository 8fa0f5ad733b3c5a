// The rectangle array in which layouts hand their results to the panels:
// element i is the rectangle of child i.
#pragma once

#include "grow_array.h"
#include "win_types.h"

using CRectArray = quill::CGrowArray<RECT>;
