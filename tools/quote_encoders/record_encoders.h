// The servers' side of every data set, by dynamic id, on record bytes (the
// decoded record layouts): synthetic records and their coded form as reply
// parts and pushes.
#pragma once

#include <cstdint>
#include <vector>

#include "record_generator.h"

namespace quill::encoders {

// Codes count records (count x the id's record size bytes) as the records
// of one reply part; continuation[i] says which continue the record before.
// false when the id has no list codec or a record cannot be coded.
bool EncodeListRecords(uint8_t dynId, const uint8_t* records, int count,
                       const std::vector<bool>& continuation, std::vector<uint8_t>& out);
// Codes one pushed record against the previous push of the stock (null
// for a full push).
bool EncodePushRecord(uint8_t dynId, const uint8_t* record, const uint8_t* prev, bool continuation,
                      std::vector<uint8_t>& out);

// Synthetic records of the id's data set; false when it has no such form.
bool GenerateListRecords(uint8_t dynId, Rng& rng, int count, std::vector<uint8_t>& records,
                         std::vector<bool>& continuation, int continuationPercent = 50);
bool GeneratePushRecord(uint8_t dynId, Rng& rng, const uint8_t* prev, bool continuation,
                        std::vector<uint8_t>& record);

}  // namespace quill::encoders
