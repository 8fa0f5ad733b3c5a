// The library's module and its resources: the 资金行为分析 dialog layout,
// the string table, the lists' icons and the window messages its windows exchange, registered under the
// library's own handle (their ids overlap the terminal's).
#include <mutex>

#include "flow_strings.h"
#include "fund_behavior_dlg.h"
#include "fund_flow_plugin.h"
#include "messages.h"
#include "pattern_dlgs.h"
#include "process.h"
#include "pool_list_base.h"
#include "resources.h"

namespace {
const int kModuleAnchor = 0;
bool g_registered = false;
}  // namespace

bool FlowResourcesRegistered() { return g_registered; }

HINSTANCE FlowModule() {
  static const HINSTANCE module = wp::ModuleOfAddress(&kModuleAnchor);
  return module;
}

void RegisterFlowResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate behavior;
    behavior.caption = "资金行为分析";
    // It names no font: its units are the system font's, in which the
    // layout of 资金流向 (pixels) fits with every control of its header.
    behavior.cx = 537;
    behavior.cy = 298;
    behavior.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    behavior.fontFace.clear();
    wp::ui::RegisterDialog(FlowModule(), CFundBehaviorDlg::kTemplateId, behavior);
    RegisterFlowStrings();
    RegisterPatternDialogs();
    wp::ui::RegisterImage(FlowModule(), CPoolListBase::kTurnRedIcon, ":/flowplug/turn_red.xpm");
    wp::ui::RegisterImage(FlowModule(), CPoolListBase::kTurnGreenIcon, ":/flowplug/turn_green.xpm");
    wp::ui::RegisterImage(FlowModule(), CPoolListBase::kZoomIcon, ":/flowplug/zoom.xpm");
    for (const char* name : {"WM_CURRENT_STOCK_CHANGED", "UpDown", "SelStkChanged", "EditDone"})
      RegisterWindowMessage(name);
    g_registered = true;
  });
}
