/*
 * Converts the state of a list view to a flat run of tagged records and back. The encoder writes
 * the fields in a fixed order through Put; the column list is built first in a vector, because its
 * length has to precede it. The decoder accepts the top-level records in any order, collects them
 * in a local state and hands that over once the whole input has been read. The nested levels use
 * the same three-byte head but reuse the tags, so 0xFF has a different meaning at each level.
 */
#include "list_state.h"

#include "byte_io.h"
#include "names.h"
#include "text_codec.h"

namespace {

// One tag byte and two length bytes.
constexpr int kHead = 3;
constexpr size_t kMaxNameBytes = 255;

enum : uint8_t {
  kTagListType = 0xFF,
  kTagDomainId = 0xFE,
  kTagTopRow = 0xFD,
  kTagLeftColumn = 0xFC,
  kTagDomainName = 0xFB,
  kTagSortColumn = 0xFA,
  kTagSortOrder = 0xF9,
  kTagColumns = 0xF8,
};
// Inside the column list and its entries.
enum : uint8_t { kTagFirst = 0xFF, kTagSecond = 0xFE, kTagThird = 0xFD };

// Appends one record; false when it would not end strictly before size.
bool Put(uint8_t* buffer, int size, int& pos, uint8_t tag, const uint8_t* payload, size_t length) {
  // The sum is made in 64 bits so it cannot overflow. A 4-byte payload takes 7 bytes, so from
  // position 0 it needs a buffer of at least 8. On failure neither the buffer nor pos has changed.
  if (length > 0xFFFF || pos < 0 || int64_t(pos) + kHead + int64_t(length) >= size) return false;
  buffer[pos] = tag;
  quill::StoreU16LE(buffer + pos + 1, uint16_t(length));
  // An empty payload may have a null pointer, which memcpy must not be given even for zero bytes.
  if (length) std::memcpy(buffer + pos + kHead, payload, length);
  pos += kHead + int(length);
  return true;
}

bool PutI32(uint8_t* buffer, int size, int& pos, uint8_t tag, int32_t v) {
  uint8_t b[4];
  quill::StoreU32LE(b, uint32_t(v));
  return Put(buffer, size, pos, tag, b, 4);
}

// The length is not checked here: the payloads passed in are 4, 7 or 21 bytes long. The finished
// column list, which can grow larger, is checked by Put.
void AppendRecord(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& payload) {
  out.push_back(tag);
  out.push_back(uint8_t(payload.size()));
  out.push_back(uint8_t(payload.size() >> 8));
  out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> I32Payload(int32_t v) {
  std::vector<uint8_t> p(4);
  quill::StoreU32LE(p.data(), uint32_t(v));
  return p;
}

std::vector<uint8_t> ColumnList(const std::vector<SListColumnState>& columns) {
  std::vector<uint8_t> out;
  AppendRecord(out, kTagFirst, I32Payload(int32_t(columns.size())));
  for (const SListColumnState& c : columns) {
    std::vector<uint8_t> entry;
    AppendRecord(entry, kTagFirst, I32Payload(int32_t(c.variant)));
    // An entry is 7 bytes with the variant alone and 21 with the flag and the days. ReadEntry
    // accepts just these two sizes, so a new field here needs a change there.
    if (c.hasDays) {
      AppendRecord(entry, kTagSecond, I32Payload(1));
      AppendRecord(entry, kTagThird, I32Payload(c.days));
    }
    AppendRecord(out, kTagSecond, entry);
  }
  return out;
}

// A walk over the records of one level.
struct Record {
  uint8_t tag;
  const uint8_t* payload;
  int length;
};
// Records point into the caller's bytes without copying them, so the data must outlive each Record
// taken from it.
class Walker {
 public:
  Walker(const uint8_t* data, int length) : data_(data), length_(length) {}
  bool AtEnd() const { return pos_ >= length_; }
  // False when the next record does not lie wholly inside the data.
  bool Next(Record& r) {
    if (length_ - pos_ < kHead) return false;
    r.tag = data_[pos_];
    r.length = quill::LoadU16LE(data_ + pos_ + 1);
    // Checked before pos_ moves, so pos_ stays within length_ and the subtractions cannot go
    // negative. With 10 bytes left, a length of 7 passes and 8 fails.
    if (r.length > length_ - pos_ - kHead) return false;
    r.payload = data_ + pos_ + kHead;
    pos_ += kHead + r.length;
    return true;
  }

 private:
  const uint8_t* data_;
  int length_;
  int pos_ = 0;
};

bool ReadI32(const Record& r, uint8_t tag, int32_t& out) {
  if (r.tag != tag || r.length != 4) return false;
  out = int32_t(quill::LoadU32LE(r.payload));
  return true;
}

bool ReadEntry(const Record& r, SListColumnState& c) {
  if (r.tag != kTagSecond || (r.length != 7 && r.length != 21)) return false;
  Walker w(r.payload, r.length);
  Record f;
  int32_t variant = 0;
  if (!w.Next(f) || !ReadI32(f, kTagFirst, variant)) return false;
  // The sign is tested before the cast to DWORD, and variant 0 is refused as well.
  if (variant < 1 || DWORD(variant) > kVariantCount) return false;
  c.variant = DWORD(variant);
  c.hasDays = false;
  if (r.length == 21) {
    int32_t flag = 0, days = 0;
    Record a, b;
    if (!w.Next(a) || !ReadI32(a, kTagSecond, flag) || !w.Next(b) || !ReadI32(b, kTagThird, days)) return false;
    // A flag of 0 reads as a column without days, although the number is still stored.
    c.hasDays = flag != 0;
    c.days = days;
  }
  return w.AtEnd();
}

bool ReadColumns(const Record& r, std::vector<SListColumnState>& columns) {
  Walker w(r.payload, r.length);
  Record head;
  int32_t count = 0;
  // The count is bounded before the loop, so a corrupt number cannot drive a long run of entries.
  if (!w.Next(head) || !ReadI32(head, kTagFirst, count) || count < 0 || count > int32_t(kVariantCount)) return false;
  columns.clear();
  for (int32_t i = 0; i < count; ++i) {
    Record e;
    SListColumnState c;
    if (!w.Next(e) || !ReadEntry(e, c)) return false;
    columns.push_back(c);
  }
  // Entries beyond the stated count make the list invalid, just as missing ones do.
  return w.AtEnd();
}

}  // namespace

// The encoder and decoder do not consult this; they go by hasDays and the entry's length. Code
// that fills in a column has to keep hasDays in step with it.
bool IsDaysVariant(DWORD variant) { return variant == 5 || variant == 3 || variant == 11 || variant == 30; }

int EncodeSListViewState(const SListViewState& s, uint8_t* buffer, int size) {
  if (!buffer || size <= 0) return -1;
  const std::string name = wp::TruncateBytes(s.domainName, kMaxNameBytes);
  const std::vector<uint8_t> columns = ColumnList(s.columns);
  const uint8_t order = s.sortOrder ? 1 : 0;
  int pos = 0;
  // The chain stops at the first record that does not fit, so after -1 the buffer may hold the
  // start of a state. With an empty name and no columns the records take 52 bytes, so the buffer
  // must have at least 53.
  const bool ok = PutI32(buffer, size, pos, kTagListType, s.listType) &&
                  PutI32(buffer, size, pos, kTagDomainId, s.domainId) &&
                  PutI32(buffer, size, pos, kTagTopRow, s.topRow) &&
                  PutI32(buffer, size, pos, kTagLeftColumn, s.leftColumn) &&
                  Put(buffer, size, pos, kTagDomainName, reinterpret_cast<const uint8_t*>(name.data()), name.size()) &&
                  PutI32(buffer, size, pos, kTagSortColumn, s.sortColumn) &&
                  Put(buffer, size, pos, kTagSortOrder, &order, 1) &&
                  Put(buffer, size, pos, kTagColumns, columns.data(), columns.size());
  return ok ? pos : -1;
}

// Empty input is valid and gives the defaults with all has flags false. If a tag occurs twice, the
// later record wins.
bool DecodeSListViewState(const uint8_t* data, int length, SListViewState* out) {
  if (!data || length < 0 || !out) return false;
  SListViewState s;
  Walker w(data, length);
  while (!w.AtEnd()) {
    Record r;
    if (!w.Next(r)) return false;
    int32_t v = 0;
    switch (r.tag) {
      case kTagListType:
        if (!ReadI32(r, r.tag, v)) return false;
        s.listType = v, s.hasListType = true;
        break;
      case kTagDomainId:
        if (!ReadI32(r, r.tag, v)) return false;
        s.domainId = v, s.hasDomainId = true;
        break;
      case kTagTopRow:
        if (!ReadI32(r, r.tag, v)) return false;
        s.topRow = v, s.hasTopRow = true;
        break;
      case kTagLeftColumn:
        if (!ReadI32(r, r.tag, v)) return false;
        s.leftColumn = v, s.hasLeftColumn = true;
        break;
      case kTagSortColumn:
        if (!ReadI32(r, r.tag, v)) return false;
        s.sortColumn = v, s.hasSortColumn = true;
        break;
      case kTagSortOrder:
        if (r.length != 1) return false;
        s.sortOrder = r.payload[0] ? 1 : 0, s.hasSortOrder = true;
        break;
      case kTagDomainName:
        s.domainName = wp::TruncateBytes(std::string_view(reinterpret_cast<const char*>(r.payload), size_t(r.length)),
                                         kMaxNameBytes);
        // A name ends at its first zero byte, as a text field would.
        s.domainName = std::string(s.domainName.c_str());
        s.hasDomainName = true;
        break;
      case kTagColumns:
        if (!ReadColumns(r, s.columns)) return false;
        s.hasColumns = true;
        break;
      default:
        // Next has already stepped over the payload, so an unknown tag needs no further work.
        break;
    }
  }
  *out = s;
  return true;
}
