/*
 * Sorts province codes into region groups and networks by fixed tables and fetches their names
 * from the string resources.
 */
#include "region_groups.h"

#include "resources.h"
#include "ui_resource.h"
#include "updater_resource_ids.h"

// Codes outside 1 to 31 give 0, a group no real province has.
int GetRegionGroup(int province) {
  switch (province) {
    case 14: case 17: case 20: return 1;
    case 1: case 3: case 12: case 21: case 25: return 2;
    case 2: case 5: case 6: case 18: case 19: case 24: case 31: return 3;
    case 8: case 11: return 4;
    case 13: case 15: case 16: return 5;
    case 4: case 9: case 10: case 27: case 29: case 30: return 6;
    case 7: case 22: case 23: case 26: case 28: return 7;
    default: return 0;
  }
}

// Unknown codes also fall to 2. Provinces 13 and 15 share group 5 but differ here, so the server
// filter does not treat them as near.
int GetRegionNetwork(int province) {
  switch (province) {
    case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 15: case 16: case 18: case 19:
    case 22: case 23: case 26: case 27: case 28: case 29: case 30: case 31:
      return 1;
    default: return 2;
  }
}

std::string GetRegionName(unsigned province) {
  UINT id = province >= 1 && province <= 31 ? IDS_REGION_FIRST + province - 1 : IDS_REGION_UNDEFINED;
  std::string name;
  if (IUIResource* resources = GetUIResource()) resources->GetString(name, wp::ui::ProgramModule(), id);
  return name;
}
