// The state blocks of the system's own indicators inside the chart's
// state: a count record 0xFE (4 bytes), then that many 0xFD records.
#pragma once

#include <cstdint>
#include <vector>

// Writes the count and one 4-byte 0xFD record per value; bytes written or
// -1 when the buffer is too small. No values: the shared empty block.
int SaveIndicatorValues(uint8_t* buffer, int size, const int* values, int count);
// Reads a block written so; false when the count differs or a record is
// missing. values may be null to only check.
bool LoadIndicatorValues(const uint8_t* data, int size, int* values, int count);

// Series blocks: the count record, then one 0xFD array record per series.
// A series that does not fit the room left (or the 16-bit length) is
// written empty: the chart's state still saves and the load computes it
// again. -1 only when not even the empty records fit.
int SaveIndicatorSeries(uint8_t* buffer, int size, const std::vector<const std::vector<float>*>& series);
// Reads count series; false on a wrong count or a missing record.
bool LoadIndicatorSeries(const uint8_t* data, int size, const std::vector<std::vector<float>*>& series);
