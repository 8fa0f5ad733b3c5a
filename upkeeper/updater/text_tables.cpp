/*
 * Converts two-byte characters by looking them up in flat tables loaded from raw little-endian
 * bytes. Both directions share one walk over the text and differ only in the table and the
 * function that turns a byte pair into an index. The initials use a table of their own, filled
 * record by record, from which short codes are built.
 */
#include "text_tables.h"

#include <cctype>

#include "byte_io.h"

namespace {

std::vector<uint16_t> LoadEntries(std::string_view bytes, size_t count) {
  // The exact size matters because Convert uses the index without checking it against the table. A
  // refused load also drops the table loaded before.
  if (bytes.size() != count * 2) return {};
  std::vector<uint16_t> out(count);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < count; ++i) out[i] = quill::LoadU16LE(p + 2 * i);
  return out;
}

int GbIndex(uint8_t lead, uint8_t trail) {
  if (lead < 0x81 || lead > 0xFE) return -1;
  int t;
  // Trail 0x7F is no character, so the second range closes the gap: 0x7E gives 62 and 0x80 gives
  // 63. The bytes B0 A1 give 47 * 190 + 96 = 9026.
  if (trail >= 0x40 && trail <= 0x7E) t = trail - 0x40;
  else if (trail >= 0x80 && trail <= 0xFE) t = trail - 0x41;
  else return -1;
  return (lead - 0x81) * 190 + t;
}

int Big5Index(uint8_t lead, uint8_t trail) {
  if (lead < 0xA1 || lead > 0xFE) return -1;
  int t;
  // The same closing of a gap: 0x7E gives 62 and 0xA1 gives 63, so A4 40 gives 3 * 157 + 0 = 471.
  if (trail >= 0x40 && trail <= 0x7E) t = trail - 0x40;
  else if (trail >= 0xA1 && trail <= 0xFE) t = trail - 0x62;
  else return -1;
  return (lead - 0xA1) * 157 + t;
}

// The walk both conversions share: a byte with the high bit set, followed by
// a byte above 0x3F, forms a character; characters the table indexes are
// replaced, everything else is copied.
template <class Index>
std::string Convert(std::string_view in, const std::vector<uint16_t>& table, Index index) {
  if (table.empty()) return std::string(in);
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    auto lead = uint8_t(in[i]);
    if (lead >= 0x80 && i + 1 < in.size() && uint8_t(in[i + 1]) > 0x3F) {
      auto trail = uint8_t(in[i + 1]);
      int k = index(lead, trail);
      uint16_t entry = k >= 0 ? table[size_t(k)] : 0;
      if (entry != 0) {
        out += char(entry & 0xFF);
        out += char(entry >> 8);
      } else {
        out += char(lead);
        out += char(trail);
      }
      // Steps over the trail byte, which could otherwise be taken for the lead of the next
      // character.
      ++i;
      continue;
    }
    out += char(lead);
  }
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

}  // namespace

bool CTextTables::LoadGbToBig5(std::string_view bytes) {
  gbToBig5_ = LoadEntries(bytes, kGbToBig5Entries);
  return HasGbToBig5();
}

bool CTextTables::LoadBig5ToGb(std::string_view bytes) {
  big5ToGb_ = LoadEntries(bytes, kBig5ToGbEntries);
  return HasBig5ToGb();
}

void CTextTables::LoadInitials(std::string_view bytes) {
  // Once this has run, HasInitials is true even if no record was usable; of two records for one
  // character the later wins.
  initials_.assign(kInitialLeads * kInitialTrails, 0);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    uint8_t lead = p[at], trail = p[at + 1];
    if (lead < 0x81 || lead > 0xFD || trail < 0x40 || trail == 0xFF) continue;
    initials_[size_t(trail - 0x40) * kInitialLeads + size_t(lead - 0x81)] = quill::LoadU16LE(p + at + 2);
  }
}

std::string CTextTables::GbToBig5(std::string_view gb) const { return Convert(gb, gbToBig5_, GbIndex); }

std::string CTextTables::Big5ToGb(std::string_view big5) const { return Convert(big5, big5ToGb_, Big5Index); }

uint16_t CTextTables::InitialOf(uint8_t lead, uint8_t trail) const {
  if (initials_.empty() || lead < 0x81 || lead > 0xFD || trail < 0x40 || trail == 0xFF) return 0;
  return initials_[size_t(trail - 0x40) * kInitialLeads + size_t(lead - 0x81)];
}

void CTextTables::MapText(std::string_view gb, std::string& codes, std::string& alternative) const {
  codes.clear();
  alternative.clear();
  constexpr size_t kMaxCodes = 8;
  for (size_t i = 0; i < gb.size() && codes.size() < kMaxCodes; ++i) {
    auto b = uint8_t(gb[i]);
    if (b <= 0x20) continue;
    if (b >= 0x81 && b <= 0xFD && i + 1 < gb.size() && uint8_t(gb[i + 1]) >= 0x40 && uint8_t(gb[i + 1]) <= 0xFE) {
      uint16_t entry = InitialOf(b, uint8_t(gb[i + 1]));
      ++i;
      // A character without a code is left out of both strings, so it does not count towards the
      // limit.
      if ((entry & 0xFF) == 0) continue;
      codes += char(entry & 0xFF);
      // Without a second code the first is repeated, keeping both strings equal in length and
      // matched by position.
      alternative += char((entry >> 8) ? (entry >> 8) : (entry & 0xFF));
      continue;
    }
    codes += char(b);
    alternative += char(b);
  }
  // This comparison must come before codes may be cleared. The text "abc" leaves both strings
  // empty, while "a b" leaves codes as "ab" because the skipped space makes the lengths differ.
  if (EqualNoCase(alternative, codes)) alternative.clear();
  if (EqualNoCase(codes, gb)) codes.clear();
}
