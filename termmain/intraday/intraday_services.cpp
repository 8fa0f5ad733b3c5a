#include "intraday_services.h"

#include "doc_view.h"
#include "frame.h"

namespace {

IntradayServices Defaults() {
  IntradayServices s;
  // The active view of the main frame's active child, as the framework
  // has it.
  s.activeView = []() -> CView* {
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    return child ? child->GetActiveView() : nullptr;
  };
  return s;
}

}  // namespace

IntradayServices& GetIntradayServices() {
  static IntradayServices services = Defaults();
  return services;
}

void ResetIntradayServices() { GetIntradayServices() = Defaults(); }
