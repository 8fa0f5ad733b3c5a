// The nine decision tools as the plug-in object reaches them: one table of
// the number the host opens each by, the command id of its menu item, the
// tag of its saved state, the pointer slot it occupies while open and the
// two ways its window class makes an object (for a frame, and hidden as a
// child of a given window). A tool without makers stays closed.
#pragma once

#include "win_types.h"

class CWnd;
struct IPluginWindow;

enum FlowToolSlot : int {
  kSlotZJLS = 0,     // 资金流速计
  kSlotDragonPool,   // 行业龙头
  kSlotJLPool,       // 操盘精灵监控
  kSlotFVFull,       // 化龙池
  kSlotFundFlow,     // 资金流向, inside the 资金行为分析 dialog
  kSlotPlateDuty,    // 板块轮值表
  kSlotZJPool,       // 资金决策
  kSlotQBPool,       // 技术决策
  kSlotInfoPool,     // 信息决策
  kFlowToolCount
};

// A new tool object, its window not yet made; and one whose window is made
// hidden as a child of parent (null when that failed).
using MakeFlowTool = IPluginWindow* (*)();
using MakeHiddenFlowTool = IPluginWindow* (*)(CWnd* parent);
// One made as a working child of a window that is no host frame.
using MakeChildFlowTool = IPluginWindow* (*)(CWnd* parent, UINT id);
// The tool's own colour refresh, and the 板块轮值表's data block.
using RefreshFlowToolColors = void (*)(IPluginWindow* tool);
using FlowToolDataBlock = void (*)(IPluginWindow* tool, void** out);

struct FlowToolMaker {
  MakeFlowTool make = nullptr;
  MakeHiddenFlowTool makeHidden = nullptr;
  RefreshFlowToolColors refreshColors = nullptr;
  FlowToolDataBlock dataBlock = nullptr;
  MakeChildFlowTool makeChild = nullptr;
};

// One row of the tool table: the number the host opens the tool by, its
// menu command, its state tag, its pointer slot and its window class's
// makers (null while the class is not part of the library).
struct FlowToolEntry {
  int openIndex;  // -1: not opened by number
  int commandId;
  int tag;
  int slot;
  FlowToolMaker (*makers)();
};
extern const FlowToolEntry kFlowTools[kFlowToolCount];

// The makers each tool's window class offers the table (FlowToolMakersOf
// of flowplug/tools/flow_tool_wnd.h); a class defines its own.
FlowToolMaker ZJLSViewMakers();
FlowToolMaker DragonPoolViewMakers();
FlowToolMaker JLPoolViewMakers();
FlowToolMaker FVFullViewMakers();
FlowToolMaker FundFlowViewMakers();
FlowToolMaker PlateDutyViewMakers();
FlowToolMaker ZJPoolViewMakers();
FlowToolMaker QBPoolViewMakers();
FlowToolMaker InfoPoolViewMakers();

// Makers set here take the place of the table's (the tests' tools); an
// empty maker gives the slot back to the table.
void SetFlowToolMaker(int slot, FlowToolMaker maker);
FlowToolMaker FlowToolMakerOf(int slot);

// The entry by open index, command id or state tag (its low byte); null
// when no tool answers.
const FlowToolEntry* FlowToolByIndex(int index);
const FlowToolEntry* FlowToolByCommand(int commandId);
const FlowToolEntry* FlowToolByTag(int tag);
