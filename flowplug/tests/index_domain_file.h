// The index family's board file, which only a test fills: one family
// holding the Shanghai composite, in the format the static data's board
// files use (names in the code page).
#pragma once

#include <fstream>
#include <string>

#include "text_codec.h"

inline bool WriteIndexDomainFile(const std::string& path) {
  std::ofstream file(path);
  file << "QUILL-DOMAINS 1\n" << wp::ToCodePage("上证指数系列") << "\t34\t1\tSHHQ000001\t\n";
  return bool(file);
}
