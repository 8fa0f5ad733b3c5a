// The two cached fonts the views paint their texts with. Each helper keeps
// one font of its own for the whole process and makes it again on every
// call, so a caller selects the returned font back before it calls the same
// helper again.
#pragma once

#include "dc.h"
#include "gdi.h"

// "宋体" of the height (weight 400, default character set, proof quality)
// selected into the context; the font that was selected before.
CFont* SelectSimSunFont(CDC* dc, int height);
// The same with the GB2312 character set and the given face.
CFont* SelectFaceFont(CDC* dc, int height, const char* face);
