// The sorted-array search that several parts of the terminal share: it
// finds a key or the place where it would be inserted.
#pragma once

#include <cstddef>

// compare(key, element): -1 when the key sorts before the element, 0 when
// they are equal, anything else when it sorts after. Returns 1 and the
// element's index in *position when found, else 0 and the insertion index.
using BinarySearchCompare = int (*)(const void* key, const void* element);
int BinarySearch(const void* base, size_t elementSize, int count, const void* key, int* position,
                 BinarySearchCompare compare);
