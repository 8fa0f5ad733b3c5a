/*
 * Finds a tool's table row by open index, command id or tag, and the maker that builds its views
 * by slot. A maker set at run time goes before the one in the table. The set makers are shared
 * between threads under one lock.
 */
#include "flow_tools.h"

#include <mutex>

// One row per tool, each on its own line, so that a tool's class enters
// by changing its row only.
const FlowToolEntry kFlowTools[kFlowToolCount] = {
    // 资金流速计
    {0, 1, 0xF8, kSlotZJLS, &ZJLSViewMakers},
    // 行业龙头
    {1, 2, 0xFA, kSlotDragonPool, DragonPoolViewMakers},
    // 操盘精灵监控
    {-1, 3, 0xF9, kSlotJLPool, JLPoolViewMakers},
    // 化龙池
    {2, 4, 0xFB, kSlotFVFull, FVFullViewMakers},
    // 资金流向
    {3, 5, 0xF7, kSlotFundFlow, &FundFlowViewMakers},
    // 板块轮值表
    {4, 6, 0xF5, kSlotPlateDuty, &PlateDutyViewMakers},
    // 资金决策
    {5, 7, 0xF6, kSlotZJPool, &ZJPoolViewMakers},
    // 技术决策
    {6, 8, 0xF4, kSlotQBPool, &QBPoolViewMakers},
    // 信息决策
    {7, 9, 0xF3, kSlotInfoPool, &InfoPoolViewMakers},
};

namespace {

// Made on first use, so it is ready even for a call during static initialisation.
std::mutex& MakersLock() {
  static std::mutex mu;
  return mu;
}
FlowToolMaker g_makers[kFlowToolCount];

template <class Pred>
const FlowToolEntry* Find(Pred pred) {
  for (const FlowToolEntry& e : kFlowTools)
    if (pred(e)) return &e;
  return nullptr;
}

}  // namespace

void SetFlowToolMaker(int slot, FlowToolMaker maker) {
  if (slot < 0 || slot >= kFlowToolCount) return;
  std::lock_guard<std::mutex> lock(MakersLock());
  g_makers[slot] = maker;
}

FlowToolMaker FlowToolMakerOf(int slot) {
  if (slot < 0 || slot >= kFlowToolCount) return {};
  {
    std::lock_guard<std::mutex> lock(MakersLock());
    // Returned as a copy under the lock. The braces release it before the table's function runs,
    // which may then set a maker itself.
    if (g_makers[slot].make) return g_makers[slot];
  }
  for (const FlowToolEntry& e : kFlowTools)
    if (e.slot == slot && e.makers) return e.makers();
  return {};
}

const FlowToolEntry* FlowToolByIndex(int index) {
  // One row has open index -1, which a search for -1 would find.
  if (index < 0) return nullptr;
  return Find([index](const FlowToolEntry& e) { return e.openIndex == index; });
}

const FlowToolEntry* FlowToolByCommand(int commandId) {
  return Find([commandId](const FlowToolEntry& e) { return e.commandId == commandId; });
}

const FlowToolEntry* FlowToolByTag(int tag) {
  // Only the low byte counts: 0x1F8 finds the row with 0xF8.
  const int low = tag & 0xFF;
  return Find([low](const FlowToolEntry& e) { return e.tag == low; });
}
