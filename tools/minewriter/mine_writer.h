// The information mines of the synthetic market, as the terminal reads
// them: for each A share with news an index file in its exchange's mine
// folder (SHHQ600000.hid in the Shanghai one) and a body file beside it
// that holds the items' texts. The items lie on the last trading days up
// to the open date, several on some days and some in the same minute; some
// bodies are not fetched yet (length 0). Everything follows from the seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "market.h"

namespace quill::minewriter {

struct MineFolders {
  std::string shanghai;  // each ending in "/"
  std::string shenzhen;
};

struct WriteResult {
  int indexFiles = 0;
  int items = 0;
  bool ok = true;
  std::string error;
};

// Writes the files of every listed A share into the folders (made when
// missing); a share's files are replaced whole.
WriteResult WriteMineFiles(const market::CMarket& market, const MineFolders& folders);

// Writes the bytes beside the path and renames them over it.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace quill::minewriter
