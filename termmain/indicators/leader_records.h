// The leader position records (kinds 55 and 56, 52 bytes: date, time and
// the values A at byte 12 and B at byte 16 in hundredths) as the leader
// pane reads them: a smoothed value of a date, the picture and the label
// its value chooses, and the history joined with the latest push. No
// windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet_records.h"

// The record of the date (at time 235959) or the last before it; then the
// mean of column 0 (A) or 1 (B), in units, over it and the n records
// before it (fewer at the start; n below 0 counts 0). 0 without a record.
float LtzbValue(const std::vector<SQuillLtData>& records, uint32_t date, int column, int n);

// The picture of a value under the work folder: the leader's above the
// upper threshold, the tail's below the lower one, the follower's between
// (50 and 40 with threshold 1, 45 and 30 with threshold 0).
std::string LtzbPicturePath(const std::string& workFolder, int threshold, float value);
// "龙头板块：%.2f" and the like with the same thresholds.
std::string LtzbLabelText(int threshold, float value);

// The history sorted by (date, time), with latest appended when it is
// newer than the history's last record.
void JoinLtRecords(const SQuillLtData* history, int count, const SQuillLtData* latest,
                   std::vector<SQuillLtData>& out);
