#include "flow_tools.h"

#include <mutex>

const FlowToolEntry kFlowTools[kFlowToolCount] = {
    {0, 1, 0xF8, kSlotZJLS},       {1, 2, 0xFA, kSlotDragonPool}, {-1, 3, 0xF9, kSlotJLPool},
    {2, 4, 0xFB, kSlotFVFull},     {3, 5, 0xF7, kSlotFundFlow},   {4, 6, 0xF5, kSlotPlateDuty},
    {5, 7, 0xF6, kSlotZJPool},     {6, 8, 0xF4, kSlotQBPool},     {7, 9, 0xF3, kSlotInfoPool},
};

namespace {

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
  std::lock_guard<std::mutex> lock(MakersLock());
  return g_makers[slot];
}

const FlowToolEntry* FlowToolByIndex(int index) {
  if (index < 0) return nullptr;
  return Find([index](const FlowToolEntry& e) { return e.openIndex == index; });
}

const FlowToolEntry* FlowToolByCommand(int commandId) {
  return Find([commandId](const FlowToolEntry& e) { return e.commandId == commandId; });
}

const FlowToolEntry* FlowToolByTag(int tag) {
  const int low = tag & 0xFF;
  return Find([low](const FlowToolEntry& e) { return e.tag == low; });
}
