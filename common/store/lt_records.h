// Searches and ratios over the 52-byte fund-behaviour records (kinds 48
// and 49) that the fund-flow windows of the terminal and of the plug-in
// read: the record of a date, the record in force at a time, and the
// weighted pulling and pressing amounts of one column.
#pragma once

#include <cstdint>

#include "packet_records.h"

// The record whose date (byte 4) is the key, in records sorted by it.
bool FindLtDataExact(const SQuillCjData* records, int count, uint32_t date, SQuillCjData* out);
// The record whose time (byte 8) is the key, else the last one before it,
// in records sorted by time; false when there is none.
bool FindLtDataFloor(const SQuillCjData* records, int count, uint32_t time, SQuillCjData* out);

// The six amounts (拉升, 跟风, 抄底 at bytes 12 to 20; 打压, 杀跌, 抛压 at
// 24 to 32) weighted by the behaviour weights, in tenths: for column 9 or
// 66 the three of each side together, for 10/67, 11/68 and 12/69 one of
// each side. Another column sets both to 0 and returns false.
bool CalcLtRatio(const SQuillCjData& record, int column, float* a, float* b, const float weights[6]);
