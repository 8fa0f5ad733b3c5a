/*
 * Writes and reads the two tools' view records from one item table per tool, which both directions
 * share. The table's order is the stored layout: fixed 4-byte items first, then the nested
 * children. Changing an entry or its place therefore makes records saved earlier unreadable or
 * misread.
 */
#include "fund_flow_states.h"

#include "tlv.h"

namespace {

// value points into a state object, which must outlive the table.
struct Fixed {
  uint8_t tag;
  void* value;  // 4 bytes
};

// On -1 the buffer may already hold the items written before the failure. An empty nested is
// accepted only when there are no children.
int Save(const std::vector<Fixed>& fixed, const std::vector<uint8_t>& children, const NestedWriter& nested,
         uint8_t* buffer, int size) {
  int at = 0;
  for (const Fixed& f : fixed)
    if (!TlvPut(buffer, f.tag, 4, f.value, size, &at)) return -1;
  for (uint8_t tag : children)
    if (!nested || !nested(buffer, size, &at, tag)) return -1;
  return at;
}

// The children keep the pointers the walk hands out, not copies of the bytes, so data must stay
// alive while they are used.
bool Load(const uint8_t* data, int length, const std::vector<Fixed>& fixed, std::vector<StateChild>* children) {
  if (!data || length < 0) return false;
  int at = 0;
  for (const Fixed& f : fixed)
    if (!TlvGet(data, f.tag, 4, f.value, length, &at)) return false;
  std::vector<StateChild> found;
  if (!TlvWalk(data + at, length - at, [&](uint8_t tag, const uint8_t* value, int n) {
        found.push_back({tag, value, n});
        return true;
      }))
    return false;
  // Replaced only after the whole record was read; a failed load leaves the caller's list as it
  // was.
  if (children) *children = std::move(found);
  return true;
}

// Tags 255 and 254 repeat, so only position tells these items apart: the second 255 is always
// columnSplit2.
std::vector<Fixed> PlateDutyItems(PlateDutyState& s) {
  return {{255, &s.columnSplit1}, {255, &s.columnSplit2}, {254, &s.overtimeTop}, {254, &s.onDutyTop},
          {254, &s.restTop},      {254, &s.rowSplit},     {253, &s.calcDate},    {252, &s.tab},
          {251, &s.cancel},       {250, &s.panesHidden}};
}

// Not in falling tag order: 242 stands between 251 and 250, and loading expects it there.
std::vector<Fixed> FundFlowItems(FundFlowState& s) {
  return {{255, &s.endDate},  {254, &s.turnRedA},   {253, &s.turnRedB},   {252, &s.tab},
          {251, &s.fundType}, {242, &s.daysIndex},  {250, &s.radio},      {249, &s.horizontal},
          {248, &s.vertical}, {243, &s.panesHidden}};
}

}  // namespace

int SavePlateDutyState(const PlateDutyState& s, const std::vector<uint8_t>& children, const NestedWriter& nested,
                       uint8_t* buffer, int size) {
  // The table needs writable pointers because loading shares it, hence a copy of the const state.
  PlateDutyState copy = s;
  return Save(PlateDutyItems(copy), children, nested, buffer, size);
}

int SaveFundFlowState(const FundFlowState& s, const std::vector<uint8_t>& children, const NestedWriter& nested,
                      uint8_t* buffer, int size) {
  FundFlowState copy = s;
  return Save(FundFlowItems(copy), children, nested, buffer, size);
}

bool LoadPlateDutyState(const uint8_t* data, int length, PlateDutyState* out, std::vector<StateChild>* children) {
  // Filled locally, so a record that breaks off halfway leaves out untouched.
  PlateDutyState s;
  if (!Load(data, length, PlateDutyItems(s), children)) return false;
  if (out) *out = s;
  return true;
}

bool LoadFundFlowState(const uint8_t* data, int length, FundFlowState* out, std::vector<StateChild>* children) {
  FundFlowState s;
  if (!Load(data, length, FundFlowItems(s), children)) return false;
  if (out) *out = s;
  return true;
}
