// An outside indicator for the tests: every entry point does nothing, the
// name is the one given; tests override what they watch.
#pragma once

#include <string>

#include "stock_wnd.h"

class OutsideTechStub : public CExtTechObject {
 public:
  explicit OutsideTechStub(const char* name) : name_(name) {}
  int DrawPanes(CDC*, RECT*, CKData*, CStock*, int, int, int, double, double, int) override { return 0; }
  int DrawMain(CDC*, RECT*, CKData*, CStock*, int, int, int, double, double, int, int) override { return 0; }
  int DrawTitle(CDC*, RECT*, CKData*, CStock*, int, int, int, double, double, int, int) override { return 0; }
  void ExtendRange(RECT*, CKData*, CStock*, int, int, double*, double*) override {}
  void GetName(CString& name) override { name = name_.c_str(); }
  CWnd* CreateParameterPage(CWnd*) override { return nullptr; }
  UINT GetParameterTemplateId() override { return 0; }
  void ResetParameters() override {}
  void Refresh() override {}
  void ReleaseObject() override {}

 protected:
  std::string name_;
};
