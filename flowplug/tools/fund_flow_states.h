// The view records of 板块轮值表 (tag 0xF5) and 资金流向 (tag 0xF7): their
// fixed items in order, then the nested records of their lists and panes,
// each [u8 tag][u16 length][value].
//
//   板块轮值表: 255 split 1, 255 split 2, 254 加班 top, 254 当值 top, 254 轮休
//   top, 254 row split (floats), 253 date, 252 tab, 251 cancel flag, 250
//   panes hidden (u32); nested 249-245 the five lists, 244-242 the panes.
//   资金流向: 255 end date, 254 翻红天数 A, 253 B, 252 tab, 251 fund type,
//   242 days selection, 250 radio choice (u32), 249 and 248 the ratios
//   (floats), 243 panes hidden (u32); nested 247 the board list (tab 板块
//   only), 246 the stock list, 245 and 244 the panes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct PlateDutyState {
  float columnSplit1 = 0.5f, columnSplit2 = 0.7f;
  float overtimeTop = 0.33f, onDutyTop = 0.0f, restTop = 0.66f, rowSplit = 0.5f;
  uint32_t calcDate = 0, tab = 0, cancel = 0, panesHidden = 0;
};

struct FundFlowState {
  uint32_t endDate = 0, turnRedA = 0, turnRedB = 0, tab = 0, fundType = 0, daysIndex = 0, radio = 0;
  float horizontal = 0, vertical = 0;
  uint32_t panesHidden = 0;
};

// A nested record found after the fixed items.
struct StateChild {
  uint8_t tag = 0;
  const uint8_t* value = nullptr;
  int length = 0;
};

// Writes the nested record of a tag at *position (the view's own writer);
// false when it does not fit or the child fails.
using NestedWriter = std::function<bool(uint8_t* buffer, int size, int* position, uint8_t tag)>;

// Bytes written, or -1 when anything does not fit or a child fails; the
// tags of children are written in their order, each through nested.
int SavePlateDutyState(const PlateDutyState& s, const std::vector<uint8_t>& children, const NestedWriter& nested,
                       uint8_t* buffer, int size);
int SaveFundFlowState(const FundFlowState& s, const std::vector<uint8_t>& children, const NestedWriter& nested,
                      uint8_t* buffer, int size);
// False when a fixed item is missing or of another length, or the nested
// records after them do not walk to the end.
bool LoadPlateDutyState(const uint8_t* data, int length, PlateDutyState* out, std::vector<StateChild>* children);
bool LoadFundFlowState(const uint8_t* data, int length, FundFlowState* out, std::vector<StateChild>* children);
