// The quote servers' side of the request items and MktData entries: what a
// server reads of the client's list and subscription items, and how it codes
// the entries of a MktData block.
#pragma once

#include <cstdint>
#include <vector>

#include "item_coding.h"

namespace quill::encoders {

using quill::codec::ListItem;
using quill::codec::MktDataEntry;
using quill::codec::SubscribeItem;

// Reads count items (the count that the packet header gives); false when
// the bits run out or a run is empty or longer than what is left. The
// zero bytes of a list item, which are not sent, come back as 0.
bool DecodeListItems(const uint8_t* data, uint32_t len, int count, std::vector<ListItem>& items);
bool DecodeSubscribeItems(const uint8_t* data, uint32_t len, int count, std::vector<SubscribeItem>& items);

// Codes the entries of one block; a scale code shared by every entry is
// sent once. false (and an empty stream) when there are no entries or two
// neighbouring values (or the first and 0) lie 2^63 apart, which the coding
// cannot carry.
bool WriteMktDataEntries(const MktDataEntry* entries, int count, quill::codec::BitWriter& w);
std::vector<uint8_t> EncodeMktDataEntries(const MktDataEntry* entries, int count);

}  // namespace quill::encoders
