// A work folder with the name parser's tables for the tests of the
// receiver and the host, with the process-wide stkbase containers emptied
// before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "code_list.h"
#include "domain.h"
#include "profile.h"
#include "session_support.h"
#include "stock_container.h"

class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(work / "data");
    std::filesystem::copy_file(TableFile("hzk.txt"), work / "data/hzk.txt");
    std::filesystem::copy_file(TableFile("hdyz.txt"), work / "data/hdyz.txt");
    AfxGetProfile().SetWorkDirectory((work.path() + "/").c_str());
    ResetContainers();
  }
  void TearDown() override { ResetContainers(); }
  static void ResetContainers() {
    AfxGetStockContainer().RemoveAll();
    AfxGetStockContainer().SetTradeDate(0);
    for (CDomainContainer* c : {&AfxGetTradeDomainContainer(), &AfxGetNotionDomainContainer(),
                                &AfxGetAddrDomainContainer(), &AfxGetGroupContainer(), &AfxGetPlateStockContainer()})
      c->RemoveAll();
    GetCodeList().CopyFrom({});
  }

  TempFolder work;
};
