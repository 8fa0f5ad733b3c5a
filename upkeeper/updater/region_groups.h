// Provinces of the server lists: their names (texts 25000 to 25031) and the
// region and network groups the server choice compares. Province codes are
// the ids of the names minus 25000.
#pragma once

#include <string>

int GetRegionGroup(int province);
// 1 or 2: the network the province's servers are on.
int GetRegionNetwork(int province);
// The name of a province, "系统未定义区域" for any other number.
std::string GetRegionName(unsigned province);
