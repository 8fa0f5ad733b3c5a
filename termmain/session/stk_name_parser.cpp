/*
 * Derives letter abbreviations from GB2312 stock names. The initial table has one line per letter,
 * and its index maps a two-byte character to its line; ConvertName strips a name and strings the
 * letters together. Abbreviate asks the name cache first and adds what it works out, and the cache
 * can be saved and loaded as fixed-size records. BuildAliasAbbreviations takes a list that already
 * holds abbreviations and adds variants for characters with further readings. It follows the same
 * stripping and conversion as ConvertName, so the two must change together.
 */
#include "stk_name_parser.h"

#include <algorithm>
#include <cstring>

#include "atomic_file.h"
#include "byte_io.h"

namespace {

// The full-width punctuation that a name may carry, as GB2312 codes.
constexpr uint16_t kPunctuation[] = {
    0xA3AC /* ， */, 0xA1A3 /* 。 */, 0xA1A2 /* 、 */, 0xA3BB /* ； */, 0xA1AF /* ’ */,
    0xA1BE /* 【 */, 0xA1BF /* 】 */, 0xA1B6 /* 《 */, 0xA1B7 /* 》 */, 0xA3BF /* ？ */,
    0xA3BA /* ： */, 0xA1B1 /* ” */, 0xA1A4 /* · */, 0xA3A1 /* ！ */, 0xA3A4 /* ￥ */,
    0xA1AD /* … */, 0xA3A8 /* （ */, 0xA3A9 /* ） */, 0xA1AA /* — */};
constexpr uint16_t kWideUpperA = 0xA3C1, kWideUpperZ = 0xA3DA;
constexpr uint16_t kWideLowerA = 0xA3E1, kWideLowerZ = 0xA3FA;
constexpr uint16_t kWideDigit0 = 0xA3B0, kWideDigit9 = 0xA3B9;
constexpr uint16_t kWideSpace = 0xA1A1;

bool IsPunctuation(uint16_t c) {
  for (uint16_t p : kPunctuation)
    if (p == c) return true;
  return false;
}

// Joins two bytes with the lead byte on top, so A3 C1 gives 0xA3C1. The caller must make sure that
// i + 1 is inside s.
uint16_t WideAt(std::string_view s, size_t i) {
  return uint16_t(uint8_t(s[i]) << 8 | uint8_t(s[i + 1]));
}

bool IsAsciiAlnum(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Ａ, Ｂ and the full-width digits have a half-width form; every other
// full-width letter is dropped.
const char* FullWidthToHalfWidth(uint16_t c) {
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  if (c == kWideUpperA) return "A";
  if (c == kWideUpperA + 1) return "B";
  if (c >= kWideDigit0 && c <= kWideDigit9) return kDigits[c - kWideDigit0];
  return "";
}

// Letters, digits and two-byte characters other than the punctuation; a
// lead byte without its second byte ends the name.
std::string KeepNameCharacters(std::string_view name) {
  // The result holds only single ASCII letters or digits and complete pairs. ConvertName and
  // BuildAliasAbbreviations rely on this when they read two bytes without a length check.
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const uint8_t b = uint8_t(name[i]);
    if (b >= 0x20 && b <= 0x7E) {
      if (IsAsciiAlnum(b)) out += char(b);
      ++i;
      continue;
    }
    if (i + 1 >= name.size()) break;
    if (!IsPunctuation(WideAt(name, i))) out.append(name.substr(i, 2));
    i += 2;
  }
  return out;
}

// A cut at most max bytes long that does not split a two-byte character.
size_t CutLength(std::string_view s, size_t max) {
  // With max = 49, a name of 25 two-byte characters is cut at 48 bytes, as the next pair would end
  // at 50.
  size_t i = 0;
  while (i < s.size()) {
    const size_t w = uint8_t(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
    if (i + w > max) break;
    i += w;
  }
  return i;
}

// Writes no terminator: the field must be zeroed beforehand, and the cut at size - 1 leaves its
// last byte zero.
void PutField(uint8_t* field, size_t size, std::string_view text) {
  const size_t n = CutLength(text, size - 1);
  std::memcpy(field, text.data(), n);
}

}  // namespace

// Index 0 is a real line, so unset slots need the marker kNoLine, not zero.
CStkNameParser::CStkNameParser() { lineOf_.fill(kNoLine); }

void CStkNameParser::ParseInitialTable(std::string_view text) {
  lines_.clear();
  size_t pos = 0;
  while (pos < text.size() && int(lines_.size()) < kTableLines) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Empty lines are kept as well, because characters are later found by line number.
    lines_.emplace_back(line);
    pos = end + 1;
  }
  initialLoaded_ = true;
  IndexTable();
}

void CStkNameParser::IndexTable() {
  lineOf_.fill(kNoLine);
  // A slot is a uint8_t, so the searched line numbers must fit in a byte and stay clear of
  // kNoLine.
  const int searched = std::min<int>(int(lines_.size()), kSearchedLines);
  for (int j = 0; j < searched; ++j) {
    const std::string& line = lines_[size_t(j)];
    for (size_t i = 0; i < line.size();) {
      const uint8_t b = uint8_t(line[i]);
      if (b < 0x80 || i + 1 >= line.size()) {
        ++i;
        continue;
      }
      uint8_t& slot = lineOf_[WideAt(line, i)];
      // The first line that lists a character wins; later mentions do not change its letter.
      if (slot == kNoLine) slot = uint8_t(j);
      i += 2;
    }
  }
}

BOOL CStkNameParser::LoadInitialTable(const char* path) {
  std::string text;
  if (!path || !stkfile::ReadWholeFile(path, text)) {
    // A failed load empties the last result but leaves a table loaded earlier in place.
    result_.Empty();
    return FALSE;
  }
  ParseInitialTable(text);
  return TRUE;
}

// Lower-case letters belong to the two-byte character that follows them: "cz" and then a pair
// stores that pair with the readings "cz". Letters after the last pair are dropped, and a
// character that is already in the table keeps its first readings.
void CStkNameParser::ParsePolyphoneLine(std::string_view line) {
  size_t start = 0;
  for (size_t i = 0; i < line.size();) {
    const char b = line[i];
    if (b >= 'a' && b <= 'z') {
      ++i;
      continue;
    }
    if (b == '\r' || b == '\n' || i + 1 >= line.size()) break;
    polyphones_.emplace(std::string(line.substr(i, 2)), std::string(line.substr(start, i - start)));
    start = i + 2;
    i += 2;
  }
}

BOOL CStkNameParser::LoadPolyphoneTable(const char* path) {
  std::string text;
  if (!path || !stkfile::ReadWholeFile(path, text)) return FALSE;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    ParsePolyphoneLine(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
  }
  return TRUE;
}

//   0 u32 signature | 4 u32 data length = count * 70 | 8 u32 count
//   12 count * {char name[50], char abbreviation[20]}
bool CStkNameParser::ParseNameCache(const uint8_t* data, size_t size) {
  uint32_t length = 0, count = 0;
  if (!quill::ReadU32LE(data, size, 4, length) || !quill::ReadU32LE(data, size, 8, count)) return false;
  // Multiplied in 64 bits, as a 32-bit product could wrap to a small length: 61356676 * 70 would
  // come out as 24.
  if (uint64_t(count) * kCacheRecordSize != length) return false;
  // A count that the file does not hold is refused as a whole.
  if (!quill::FitsIn(size, kCacheHeadSize, length)) return false;
  for (uint32_t k = 0; k < count; ++k) {
    const char* rec = reinterpret_cast<const char*>(data + kCacheHeadSize + size_t(k) * kCacheRecordSize);
    // The length is capped at one less than the field, so a field without a terminator cannot run
    // into the next one.
    std::string name(rec, strnlen(rec, kCacheNameSize - 1));
    std::string abbr(rec + kCacheNameSize, strnlen(rec + kCacheNameSize, kCacheAbbrSize - 1));
    // emplace does not overwrite, so a name already in the cache keeps its abbreviation and the
    // file only adds new ones.
    if (!name.empty()) cache_.emplace(std::move(name), std::move(abbr));
  }
  return true;
}

BOOL CStkNameParser::LoadNameCache(const char* path) {
  std::string bytes;
  if (!path || !stkfile::ReadWholeFile(path, bytes) || bytes.empty()) return FALSE;
  return ParseNameCache(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ? TRUE : FALSE;
}

std::vector<uint8_t> CStkNameParser::SerializeNameCache() const {
  // The zero fill supplies the terminators and padding that PutField leaves out.
  std::vector<uint8_t> out(kCacheHeadSize + cache_.size() * kCacheRecordSize, 0);
  quill::StoreU32LE(out.data(), kCacheSignature);
  quill::StoreU32LE(out.data() + 4, uint32_t(cache_.size() * kCacheRecordSize));
  quill::StoreU32LE(out.data() + 8, uint32_t(cache_.size()));
  uint8_t* rec = out.data() + kCacheHeadSize;
  for (const auto& [name, abbr] : cache_) {
    PutField(rec, kCacheNameSize, name);
    PutField(rec + kCacheNameSize, kCacheAbbrSize, abbr);
    rec += kCacheRecordSize;
  }
  return out;
}

BOOL CStkNameParser::SaveNameCache(const char* path) const {
  // With nothing to save this succeeds without touching the file, so an earlier cache file
  // survives.
  if (cache_.empty()) return TRUE;
  if (!path || !*path) return FALSE;
  const std::vector<uint8_t> bytes = SerializeNameCache();
  return stkfile::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                             bytes.size()))
             ? TRUE
             : FALSE;
}

// Appends the form of one character and returns whether it appended something; on false, out is
// unchanged.
bool CStkNameParser::ConvertWide(uint16_t c, std::string& out) const {
  if (IsPunctuation(c)) {
    out += char(c >> 8);
    out += char(c & 0xFF);
    return true;
  }
  // Decided before the table lookup, so a full-width letter without a half-width form is dropped
  // even if the table lists it.
  if ((c >= kWideUpperA && c <= kWideUpperZ) || (c >= kWideLowerA && c <= kWideLowerZ) ||
      (c >= kWideDigit0 && c <= kWideDigit9) || c == kWideSpace) {
    const char* half = FullWidthToHalfWidth(c);
    out += half;
    return *half != 0;
  }
  const uint8_t line = lineOf_[c];
  if (line == kNoLine) return false;
  // The index stays within lines_ because ParseInitialTable rebuilds lineOf_ whenever it replaces
  // the lines.
  const std::string& text = lines_[line];
  if (text.empty()) return false;
  // The line's first character is its letter.
  const size_t w = uint8_t(text[0]) >= 0x80 && text.size() > 1 ? 2 : 1;
  // The letter may itself be a two-byte character; it is then copied whole and takes two places in
  // the abbreviation.
  out.append(text, 0, w);
  return true;
}

std::string CStkNameParser::ConvertName(std::string_view name) const {
  const std::string kept = KeepNameCharacters(name);
  std::string out;
  out.reserve(kept.size());
  for (size_t i = 0; i < kept.size();) {
    const uint8_t b = uint8_t(kept[i]);
    if (b >= 0x21 && b <= 0x7E) {
      out += char(b);
      ++i;
      continue;
    }
    // The return value is not needed here: a character without a reading adds nothing, and the
    // name goes on.
    ConvertWide(WideAt(kept, i), out);
    i += 2;
  }
  return out;
}

BOOL CStkNameParser::Abbreviate(const char* name, int mode, BOOL convert) {
  const std::string key = name ? name : "";
  // The cache comes before the checks on table, mode and convert, so a known name succeeds even
  // when no table is loaded.
  if (auto it = cache_.find(key); it != cache_.end()) {
    result_ = it->second.c_str();
    return TRUE;
  }
  if (key.empty() || !initialLoaded_ || mode != kAbbreviateMode || !convert) {
    result_.Empty();
    return FALSE;
  }
  std::string out = ConvertName(key);
  // Must come before the next line, which moves out into the cache.
  result_ = out.c_str();
  // An empty abbreviation is not cached but still returns TRUE, so the same name is worked out
  // again next time, perhaps with another table.
  if (!out.empty()) cache_.emplace(key, std::move(out));
  return TRUE;
}

BOOL CStkNameParser::BuildAliasAbbreviations(const char* name, CSPStringArray& list) const {
  if (!name) return FALSE;
  // Variants are made at the place of the character's letter in the
  // abbreviation, so that characters the abbreviation dropped (the * of
  // *ST, a space, a character without a reading) do not shift them.
  const std::string kept = KeepNameCharacters(name);
  BOOL found = FALSE;
  size_t place = 0;
  std::string scratch;
  for (size_t i = 0; i < kept.size();) {
    const uint8_t b = uint8_t(kept[i]);
    if (b >= 0x21 && b <= 0x7E) {
      // ConvertName copies such a byte unchanged, so it takes one place.
      ++place;
      ++i;
      continue;
    }
    const uint16_t c = WideAt(kept, i);
    scratch.clear();
    const bool gaveLetter = ConvertWide(c, scratch);
    auto it = polyphones_.find(std::string(kept, i, 2));
    i += 2;
    if (it == polyphones_.end()) {
      if (gaveLetter) place += scratch.size();
      continue;
    }
    // Set as soon as a character with further readings turns up, so TRUE does not promise that the
    // list has grown.
    found = TRUE;
    if (!gaveLetter || it->second.empty()) continue;
    // The size is fixed before variants are added, so those of this character are not expanded by
    // it again, while later characters do expand them. From "AB", readings "xy" for the first add
    // "XB" and "YB"; a reading "z" for the second then adds "AZ", "XZ" and "YZ".
    const int m = list.GetSize();
    for (int k = 0; k < m; ++k) {
      const std::string t = list.GetAt(k).str();
      // Entries too short to have a letter at this place are passed over; substr would throw on a
      // start beyond the end.
      if (t.size() < place + 1) continue;
      for (char x : it->second) {
        std::string variant = t.substr(0, place) + x + t.substr(place + 1);
        // Raised to upper case before Find, so that the duplicate check compares the form that is
        // stored.
        for (char& ch : variant)
          if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        if (list.Find(variant.c_str()) < 0) list.Add(variant.c_str());
      }
    }
    place += scratch.size();
  }
  return found;
}
