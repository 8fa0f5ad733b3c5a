// What the information-mine dialog shows of an item: its date and title in
// the list, and its body read from the cached news file that the index
// names, relative to the mine folder. The names come from the index file:
// one that would leave the folder is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mine_records.h"

// Dates 19801231 to 99999999 are listed.
bool IsListedMineDate(uint32_t date);
// "2024年3月5日".
std::string MineDateText(uint32_t date);

// The path of a news file name under the folder: each component (either
// separator) a plain name; nothing for an empty name, an empty, "." or ".."
// component, an absolute name or a drive prefix.
std::optional<std::string> MineBodyPath(const std::string& folder, const char* name);

// The record's body as UTF-8; nothing when it is not cached, the name is
// refused, or the file cannot be opened, is shorter than offset + length or
// cannot be read whole.
std::optional<std::string> ReadMineBody(const std::string& folder, const MineRecord& record);
