// The character tables of the updater's text operations, over code-page
// bytes: Simplified (GB, code page 936) to Traditional (Big5, code page 950)
// and back, and the initials code of GB characters. The tables come as
// "BINARY" resources whose bytes are checked here: a table of the wrong
// size is refused and its conversion stays a plain copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CTextTables {
 public:
  // GB-to-Big5: 126 x 190 16-bit entries, indexed by (lead - 0x81) * 190 +
  // (trail - 0x40 for 0x40..0x7E, trail - 0x41 for 0x80..0xFE); the Big5
  // character with its first byte in the low byte.
  static constexpr size_t kGbToBig5Entries = 126 * 190;
  // Big5-to-GB: 94 x 157 entries, indexed by (lead - 0xA1) * 157 +
  // (trail - 0x40 for 0x40..0x7E, trail - 0x62 for 0xA1..0xFE).
  static constexpr size_t kBig5ToGbEntries = 94 * 157;
  // Initials: spread into 191 x 125 entries indexed by (trail - 0x40) * 125
  // + (lead - 0x81); low byte the character's code, high byte another one.
  static constexpr size_t kInitialLeads = 125;
  static constexpr size_t kInitialTrails = 191;

  // False (the table stays absent) when the bytes are not a whole table.
  bool LoadGbToBig5(std::string_view bytes);
  bool LoadBig5ToGb(std::string_view bytes);
  // Records of 4 bytes (lead, trail, 16-bit little-endian value); records
  // outside the table's range are skipped, a partial last record ignored.
  void LoadInitials(std::string_view bytes);

  bool HasGbToBig5() const { return !gbToBig5_.empty(); }
  bool HasBig5ToGb() const { return !big5ToGb_.empty(); }
  bool HasInitials() const { return !initials_.empty(); }

  // Converts code-page text; without the table the text is copied.
  std::string GbToBig5(std::string_view gb) const;
  std::string Big5ToGb(std::string_view big5) const;

  // The initials code of GB text: at most 8 characters of codes and of
  // alternative codes. The alternative codes come back empty when they
  // equal the codes, the codes when they only repeat the text.
  void MapText(std::string_view gb, std::string& codes, std::string& alternative) const;

  // 0 when the character has no code.
  uint16_t InitialOf(uint8_t lead, uint8_t trail) const;

 private:
  std::vector<uint16_t> gbToBig5_;
  std::vector<uint16_t> big5ToGb_;
  std::vector<uint16_t> initials_;
};
