// minewriter: the information-mine files of the loopback quote server's
// synthetic market, for tests and demonstration.
//
//   minewriter --out FOLDER [--seed N] [--stocks N] [--date YYYYMMDD|today]
//
// The market is the quote server's for the same seed, share count and date
// (see tools/quoteserver/main.cpp). The files go where the terminal looks
// by default, relative to its work folder: FOLDER/data/shase/mine/ and
// FOLDER/data/sznse/mine/; 信息决策's information files go to
// FOLDER/Data/InfoDecision/.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "info_writer.h"
#include "loopback_server.h"
#include "market.h"
#include "market_time.h"
#include "mine_writer.h"

using namespace quill;

int main(int argc, char** argv) {
  const std::string out = tools::Option(argc, argv, "--out");
  if (out.empty()) {
    std::fprintf(stderr, "minewriter: --out FOLDER is needed (see the head of tools/minewriter/main.cpp)\n");
    return 2;
  }
  market::MarketConfig config;
  config.seed = std::strtoull(tools::Option(argc, argv, "--seed", "1").c_str(), nullptr, 10);
  config.shareCount = std::atoi(tools::Option(argc, argv, "--stocks", "3000").c_str());
  const std::string date = tools::Option(argc, argv, "--date", "today");
  config.openDate = date == "today" ? mkt::CstDate(int64_t(std::time(nullptr))) : std::atoi(date.c_str());
  const market::CMarket market(config);
  const std::string folder = out.back() == '/' ? out : out + "/";
  const minewriter::WriteResult r =
      minewriter::WriteMineFiles(market, {folder + "data/shase/mine/", folder + "data/sznse/mine/"});
  if (!r.ok) {
    std::fprintf(stderr, "minewriter: %s\n", r.error.c_str());
    return 1;
  }
  const minewriter::InfoWriteResult info =
      minewriter::WriteInfoDecisionFiles(market, folder + "Data/InfoDecision/");
  if (!info.ok) {
    std::fprintf(stderr, "minewriter: %s\n", info.error.c_str());
    return 1;
  }
  std::fprintf(stderr, "minewriter: %d index files, %d items, %d information events for the market of %d\n",
               r.indexFiles, r.items, info.events, market.OpenDate());
  return 0;
}
