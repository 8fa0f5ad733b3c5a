// Walking and writing the intraday windows' tag-length state records: a
// 1-byte tag, a 16-bit little-endian length of the data, the data.
#pragma once

#include <cstdint>

struct StateRecord {
  uint8_t tag = 0;
  const uint8_t* data = nullptr;
  int length = 0;
};

// 1 with the next record, 0 at the end, -1 when its header or its data
// passes the end of the buffer.
int NextStateRecord(const uint8_t* buffer, int size, int* position, StateRecord* out);
// A record of a 4-byte value; false when it does not fit.
bool PutStateInt(uint8_t* buffer, int size, int* position, uint8_t tag, int32_t value);
bool PutStateFloat(uint8_t* buffer, int size, int* position, uint8_t tag, float value);
// The 4-byte value of a record that holds exactly one.
bool StateInt(const StateRecord& r, int32_t* value);
bool StateFloat(const StateRecord& r, float* value);
// Writes the header of a record whose data the caller writes after it;
// false when the header does not fit. FinishStateRecord puts its length.
bool BeginStateRecord(uint8_t* buffer, int size, int* position, uint8_t tag, int* header);
bool FinishStateRecord(uint8_t* buffer, int header, int length);
