// The daily K-line fixture of the indicator tests, read from its CSV.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drtq_data.h"
#include "kdata.h"

namespace techtest {

inline std::string DataPath(const char* name) {
  return std::string(QUILL_TEST_DATA) + "/indicators/" + name;
}

// One CSV row split at commas; empty cells stay empty.
inline std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

inline kdata_t MakeBar(unsigned date, float o, float h, float l, float c, float v, float a) {
  kdata_t b{};
  SetStockKey(b.m_szCode, "SZHQ000001");
  b.m_date = date;
  b.m_fOpen = o;
  b.m_fHigh = h;
  b.m_fLow = l;
  b.m_fClose = c;
  b.m_fVolume = v;
  b.m_fAmount = a;
  return b;
}

// Loads kline_daily.csv into kdata; the tradable shares of each row become
// ex-rights records (shares only, no price factor) shared with the series.
inline bool LoadFixture(CKData& kdata, std::shared_ptr<CDrTqData>* drOut = nullptr) {
  std::ifstream in(DataPath("kline_daily.csv"));
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  auto dr = std::make_shared<CDrTqData>();
  double lastShares = -1;
  while (std::getline(in, line)) {
    auto c = SplitCsv(line);
    if (c.size() < 8) return false;
    unsigned date = unsigned(std::stoul(c[0]));
    kdata.InsertKDataSort(MakeBar(date, std::stof(c[1]), std::stof(c[2]), std::stof(c[3]),
                                  std::stof(c[4]), std::stof(c[5]), std::stof(c[6])));
    double shares = std::stod(c[7]);
    if (shares != lastShares) {
      drdata_t r{};
      SetStockKey(r.m_szCode, "SZHQ000001");
      r.m_date = date;
      r.m_fRatio1 = float(shares / 10000);
      r.m_fRatio2 = 1.0f;
      dr->InsertSort(r);
      lastShares = shares;
    }
  }
  kdata.SetDRData(dr);
  if (drOut) *drOut = dr;
  return true;
}

// Loads index_daily.csv (date, close): the index that DJ overlays.
inline bool LoadIndexFixture(CKData& kdata) {
  std::ifstream in(DataPath("index_daily.csv"));
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    auto c = SplitCsv(line);
    if (c.size() < 2) return false;
    float close = std::stof(c[1]);
    kdata.InsertKDataSort(MakeBar(unsigned(std::stoul(c[0])), close, close, close, close, 1e8f, 1e11f));
  }
  return kdata.GetSize() > 0;
}

}  // namespace techtest
