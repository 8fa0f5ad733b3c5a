#include "record_blocks.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string_view>

#include "byte_io.h"
#include "packet_records.h"

using quill::LoadU16LE;
using quill::LoadU32LE;
using quill::LoadU64LE;
using quill::StoreU16LE;
using quill::StoreU32LE;
using quill::StoreU64LE;

namespace stkrec {

namespace {

constexpr uint8_t kFormat = 1;
// No block we write comes near this (a busy stock's ticks of a day take a
// few hundred kilobytes).
constexpr uint64_t kMaxBlockBytes = 64u << 20;

enum class Type : uint8_t { kBytes, kU16, kI32, kF32, kI64 };
enum Form : uint8_t { kConst = 0, kStep = 1, kDeltas = 2, kRaw = 3 };
// Set in a form: the values are differences from the field's guess.
constexpr uint8_t kGuessed = 0x40;
constexpr int kScales = 5;
// A float at scale s is the decimal integer n with float(n * kUnit[s]) equal
// to it bit for bit: units, tenths, hundredths (cents), mills, ten-thousandths.
constexpr double kUnit[kScales] = {1, 0.1, 0.01, 0.001, 0.0001};
constexpr double kPerUnit[kScales] = {1, 10, 100, 1000, 10000};

// A field of some kinds follows from fields before it in the same record:
// the sum of two (a total of groups), or its volume at the price of the
// largest volume before it (an amount). Such a field may be kept as its
// differences from that.
enum class Guess : uint8_t { kNone, kSum, kPrice };

struct Field {
  uint16_t offset;
  uint16_t width;  // bytes of a byte run; the type's width otherwise
  Type type;
  Guess guess = Guess::kNone;
  uint16_t a = 0, b = 0;       // kSum: the offsets of the two fields
  std::vector<uint16_t> refs;  // kPrice: the offsets of the amounts before it
};

// The fields of each kind's record, in order: "11b" a run of eleven bytes
// (a stock key), "i" a 32-bit integer, "f" a float, "q" a 64-bit integer,
// "h" a 16-bit integer; a count before the others repeats them.
struct Layout {
  unsigned kind;
  const char* fields;
};
constexpr Layout kLayouts[] = {
    {DATAKIND_KDATA, "11b 2i 6f 12b"},
    {DATAKIND_KDATA_MIN_SHORT, "11b 2i 6f 12b"},
    {DATAKIND_KDATA_MIN_LONG, "11b 2i 6f 12b"},
    {DATAKIND_EXRIGHTS, "11b i 2f 4b 8f"},
    {DATAKIND_REPORT, "24b i 8b 51f i 4b 3i"},
    {DATAKIND_MINUTE, "i 11b i 5f"},
    {DATAKIND_TRADE, "11b i 1b 3f"},
    {DATAKIND_TICKS, "2i 1b 2f"},
    {DATAKIND_ORDERQUEUE, "i h 2b f 50i"},
    {DATAKIND_FUNDFLOW_MIN, "3i i2qi2q i2qi2q i2qi2q i2qi2q i2qi2q i2qi2q i2qi2q"},
    {DATAKIND_FUNDFLOW_DAY, "3i i2qi2q i2qi2q i2qi2q i2qi2q i2qi2q i2qi2q i2qi2q"},
    {DATAKIND_GZPRICE, "4i 2f"},
    {DATAKIND_WAV2ZN, "4i 9f 6i"},
    {DATAKIND_WAV2ZN_B, "4i 9f 6i"},
    {DATAKIND_FUNDACTION, "13i"},
    {DATAKIND_FUNDACTION_DAY, "13i"},
    {DATAKIND_QUILLLT, "13i"},
    {DATAKIND_QUILLLT_B, "13i"},
    {DATAKIND_FUNDFORECAST, "3i f 6i"},
    {DATAKIND_FUNDFORECAST_B, "3i f 6i"},
    {DATAKIND_KEYFINANCE, "2i h 2i 3q 3i 8q 15i"},
    {DATAKIND_PAIDDATA, "2i h 3i f"},
    {DATAKIND_SIMUKLINE, "2i h i 6f"},
    {DATAKIND_CLOSEARG, "2i h 9i"},
    {DATAKIND_CLOSEARG_B, "2i h 9i"},
    {DATAKIND_QUILLTRANS, "2i h 4i 1b 3i 5q"},
};

uint16_t WidthOf(Type t) {
  switch (t) {
    case Type::kBytes: return 1;
    case Type::kU16: return 2;
    case Type::kI32:
    case Type::kF32: return 4;
    case Type::kI64: return 8;
  }
  return 1;
}

std::vector<Field> Parse(const Layout& l) {
  std::vector<Field> fields;
  uint16_t at = 0;
  int repeat = 0;
  for (char c : std::string_view(l.fields)) {
    if (c >= '0' && c <= '9') {
      repeat = repeat * 10 + (c - '0');
      continue;
    }
    if (c == ' ') continue;
    const int n = repeat ? repeat : 1;
    repeat = 0;
    if (c == 'b') {
      fields.push_back(Field{at, uint16_t(n), Type::kBytes, Guess::kNone, 0, 0, {}});
      at = uint16_t(at + n);
      continue;
    }
    const Type type = c == 'h' ? Type::kU16 : c == 'f' ? Type::kF32 : c == 'q' ? Type::kI64 : Type::kI32;
    for (int i = 0; i < n; ++i, at = uint16_t(at + WidthOf(type))) fields.push_back(Field{at, WidthOf(type), type, Guess::kNone, 0, 0, {}});
  }
  // A layout that does not cover its record exactly is a fault of this
  // table: the kind is then kept as one run of bytes.
  if (at != RecordSizeOfKind(l.kind)) fields.clear();
  return fields;
}

// The fund flow records: after a head of 12 bytes seven groups of 40 (buy
// count, volume, amount, then the same of the sell side); groups 4, 5 and 6
// total 0+1, 2+3 and 4+5, and the trades of a day share its prices.
void AddFlowGuesses(std::vector<Field>& fields) {
  constexpr uint16_t kHead = 12, kGroup = 40;
  constexpr uint16_t kSide[2] = {0, 20};  // count +0, volume +4, amount +12
  auto at = [&](uint16_t offset) -> Field* {
    for (Field& f : fields)
      if (f.offset == offset) return &f;
    return nullptr;
  };
  std::vector<uint16_t> amounts;
  for (uint16_t g = 0; g < 7; ++g) {
    for (uint16_t side : kSide) {
      for (uint16_t in : {uint16_t(0), uint16_t(4), uint16_t(12)}) {
        Field* f = at(uint16_t(kHead + g * kGroup + side + in));
        if (!f) return;
        if (g >= 4) {
          const uint16_t first = g == 6 ? 4 : g == 5 ? 2 : 0;
          f->guess = Guess::kSum;
          f->a = uint16_t(kHead + first * kGroup + side + in);
          f->b = uint16_t(kHead + (first + 1) * kGroup + side + in);
        } else if (in == 12) {
          if (!amounts.empty()) {
            f->guess = Guess::kPrice;
            f->refs = amounts;
          }
          amounts.push_back(f->offset);
        }
      }
    }
  }
}

// The fields of a kind, parsed once; every byte of the record belongs to
// one field. A kind without a layout is one run of bytes.
const std::vector<Field>& FieldsOf(unsigned kind) {
  static const auto table = [] {
    std::array<std::vector<Field>, 128> t{};
    for (const Layout& l : kLayouts) t[l.kind] = Parse(l);
    for (unsigned k : {DATAKIND_FUNDFLOW_MIN, DATAKIND_FUNDFLOW_DAY}) AddFlowGuesses(t[k]);
    for (unsigned k = 0; k < t.size(); ++k)
      if (t[k].empty() && RecordSizeOfKind(k) > 0) t[k].push_back(Field{0, uint16_t(RecordSizeOfKind(k)), Type::kBytes, Guess::kNone, 0, 0, {}});
    return t;
  }();
  static const std::vector<Field> none;
  return kind < table.size() ? table[kind] : none;
}

// ---- numbers --------------------------------------------------------------------

uint64_t Zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t Unzigzag(uint64_t u) { return int64_t(u >> 1) ^ -int64_t(u & 1); }

void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(uint8_t(v | 0x80));
    v >>= 7;
  }
  out.push_back(uint8_t(v));
}

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool Varint(uint64_t& v) {
    if (p_ != end_ && *p_ < 0x80) {
      v = *p_++;
      return true;
    }
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) return false;
      const uint8_t b = *p_++;
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Signed(int64_t& v) {
    uint64_t u;
    if (!Varint(u)) return false;
    v = Unzigzag(u);
    return true;
  }
  bool Byte(uint8_t& b) {
    if (p_ == end_) return false;
    b = *p_++;
    return true;
  }
  const uint8_t* Take(size_t n) {
    if (size_t(end_ - p_) < n) return nullptr;
    const uint8_t* at = p_;
    p_ += n;
    return at;
  }
  bool AtEnd() const { return p_ == end_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// A field's value as a signed integer (a float's bits).
int64_t ValueAt(Type t, const uint8_t* p) {
  switch (t) {
    case Type::kBytes: return p[0];
    case Type::kU16: return LoadU16LE(p);
    case Type::kI32:
    case Type::kF32: return int32_t(LoadU32LE(p));
    case Type::kI64: return int64_t(LoadU64LE(p));
  }
  return 0;
}

// A field's guess from the fields before it in its record; kept to the
// field's width like its values.
int64_t GuessOf(const Field& f, const uint8_t* record) {
  uint64_t g = 0;
  if (f.guess == Guess::kSum) {
    g = uint64_t(ValueAt(f.type, record + f.a)) + uint64_t(ValueAt(f.type, record + f.b));
  } else if (f.guess == Guess::kPrice) {
    int64_t bestVolume = 0, bestAmount = 0;
    for (uint16_t ref : f.refs) {
      const int64_t volume = int64_t(LoadU64LE(record + ref - 8));
      if (volume > bestVolume) {
        bestVolume = volume;
        bestAmount = int64_t(LoadU64LE(record + ref));
      }
    }
    const int64_t volume = int64_t(LoadU64LE(record + f.offset - 8));
    if (bestVolume > 0) g = uint64_t(static_cast<__int128>(volume) * bestAmount / bestVolume);
  }
  return f.width == 4 ? int64_t(int32_t(uint32_t(g))) : int64_t(g);
}

int64_t Narrowed(const Field& f, uint64_t v) { return f.width == 4 ? int64_t(int32_t(uint32_t(v))) : int64_t(v); }

uint32_t BitsOfFloat(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}
uint32_t DecimalBits(int64_t n, int scale) { return BitsOfFloat(float(double(n) * kUnit[scale])); }

// The decimal integer of a float's bits at a scale, when it gives them back.
bool DecimalOf(uint32_t bits, int scale, int64_t& n) {
  float f;
  std::memcpy(&f, &bits, 4);
  if (!std::isfinite(f) || std::fabs(double(f)) * kPerUnit[scale] >= 9e15) return false;
  n = std::llround(double(f) * kPerUnit[scale]);
  return DecimalBits(n, scale) == bits;
}

// The smallest scale at which every float of the field is a decimal (its
// integers in values), or -1.
int DecimalScale(const uint8_t* p, size_t stride, size_t count, std::vector<int64_t>& values) {
  int64_t n;
  int scale = 0;
  while (scale < kScales && !DecimalOf(LoadU32LE(p), scale, n)) ++scale;
  for (; scale < kScales; ++scale) {
    size_t i = 0;
    for (; i < count; ++i)
      if (!DecimalOf(LoadU32LE(p + i * stride), scale, values[i])) break;
    if (i == count) return scale;
  }
  return -1;
}

uint8_t* PutVarintAt(uint8_t* p, uint64_t v) {
  while (v >= 0x80) {
    *p++ = uint8_t(v | 0x80);
    v >>= 7;
  }
  *p++ = uint8_t(v);
  return p;
}

void EncodeValues(const int64_t* v, size_t count, uint8_t scaleBits, std::vector<uint8_t>& out) {
  const uint64_t first = uint64_t(v[0]);
  const uint64_t step = count >= 2 ? uint64_t(v[1]) - first : 0;
  bool same = true, steady = true;
  for (size_t i = 1; i < count && (same || steady); ++i) {
    same = same && uint64_t(v[i]) == first;
    steady = steady && uint64_t(v[i]) - uint64_t(v[i - 1]) == step;
  }
  if (same) {
    out.push_back(uint8_t(kConst | scaleBits));
    PutVarint(out, Zigzag(v[0]));
    return;
  }
  if (steady) {
    out.push_back(uint8_t(kStep | scaleBits));
    PutVarint(out, Zigzag(v[0]));
    PutVarint(out, Zigzag(int64_t(step)));
    return;
  }
  // The greatest common divisor of the differences: a difference the
  // divisor so far divides leaves it as it is.
  uint64_t divisor = 0;
  for (size_t i = 1; i < count; ++i) {
    const int64_t d = int64_t(uint64_t(v[i]) - uint64_t(v[i - 1]));
    const uint64_t m = d < 0 ? 0 - uint64_t(d) : uint64_t(d);
    if (m == 0 || (divisor != 0 && m % divisor == 0)) continue;
    divisor = std::gcd(divisor, m);
    if (divisor == 1) break;
  }
  // Up to ten bytes a number.
  const size_t start = out.size();
  out.resize(start + 1 + 10 * (count + 1));
  uint8_t* p = out.data() + start;
  *p++ = uint8_t(kDeltas | scaleBits);
  p = PutVarintAt(p, divisor);
  p = PutVarintAt(p, Zigzag(v[0]));
  if (divisor == 1) {
    for (size_t i = 1; i < count; ++i) p = PutVarintAt(p, Zigzag(int64_t(uint64_t(v[i]) - uint64_t(v[i - 1]))));
  } else {
    for (size_t i = 1; i < count; ++i) {
      const int64_t d = int64_t(uint64_t(v[i]) - uint64_t(v[i - 1]));
      p = PutVarintAt(p, Zigzag(d / int64_t(divisor)));
    }
  }
  out.resize(size_t(p - out.data()));
}

// A run of bytes: the same in every record, or column by column each the
// same or one byte a record.
void EncodeBytes(const uint8_t* p, size_t stride, size_t count, size_t width, std::vector<uint8_t>& out) {
  bool same = true;
  for (size_t i = 1; i < count && same; ++i) same = std::memcmp(p + i * stride, p, width) == 0;
  if (same) {
    out.push_back(kConst);
    out.insert(out.end(), p, p + width);
    return;
  }
  out.push_back(kRaw);
  for (size_t j = 0; j < width; ++j) {
    bool column = true;
    for (size_t i = 1; i < count && column; ++i) column = p[i * stride + j] == p[j];
    out.push_back(column ? kConst : kRaw);
    if (column) {
      out.push_back(p[j]);
    } else {
      for (size_t i = 0; i < count; ++i) out.push_back(p[i * stride + j]);
    }
  }
}

// How a decoded value goes into its field.
struct PutI32 {
  void operator()(uint8_t* p, int64_t v) const { StoreU32LE(p, uint32_t(v)); }
};
struct PutI64 {
  void operator()(uint8_t* p, int64_t v) const { StoreU64LE(p, uint64_t(v)); }
};
struct PutU16 {
  void operator()(uint8_t* p, int64_t v) const { StoreU16LE(p, uint16_t(v)); }
};
struct PutDecimal {
  double unit;
  void operator()(uint8_t* p, int64_t v) const { StoreU32LE(p, BitsOfFloat(float(double(v) * unit))); }
};

// The values of one field into every record (the field's first byte at p,
// records `stride` apart).
template <class Put>
bool DecodeValues(Reader& in, uint8_t form, uint8_t* p, size_t stride, size_t count, Put put) {
  int64_t first;
  if (form == kConst) {
    if (!in.Signed(first)) return false;
    for (size_t i = 0; i < count; ++i, p += stride) put(p, first);
    return true;
  }
  if (form == kStep) {
    int64_t step;
    if (!in.Signed(first) || !in.Signed(step)) return false;
    uint64_t v = uint64_t(first);
    for (size_t i = 0; i < count; ++i, p += stride, v += uint64_t(step)) put(p, int64_t(v));
    return true;
  }
  if (form != kDeltas) return false;
  uint64_t divisor;
  if (!in.Varint(divisor) || !in.Signed(first)) return false;
  uint64_t v = uint64_t(first);
  put(p, first);
  for (size_t i = 1; i < count; ++i) {
    p += stride;
    int64_t d;
    if (!in.Signed(d)) return false;
    v += uint64_t(d) * divisor;
    put(p, int64_t(v));
  }
  return true;
}

bool DecodeBytes(Reader& in, uint8_t form, uint8_t* p, size_t stride, size_t count, size_t width) {
  if (form == kConst) {
    const uint8_t* bytes = in.Take(width);
    if (!bytes) return false;
    for (size_t i = 0; i < count; ++i) std::memcpy(p + i * stride, bytes, width);
    return true;
  }
  if (form != kRaw) return false;
  for (size_t j = 0; j < width; ++j) {
    uint8_t column;
    if (!in.Byte(column)) return false;
    const uint8_t* bytes = in.Take(column == kConst ? 1 : column == kRaw ? count : size_t(-1));
    if (!bytes) return false;
    for (size_t i = 0; i < count; ++i) p[i * stride + j] = bytes[column == kConst ? 0 : i];
  }
  return true;
}

}  // namespace

bool HasFieldLayout(unsigned kind) {
  const std::vector<Field>& fields = FieldsOf(kind);
  return fields.size() > 1 || (fields.size() == 1 && fields[0].type != Type::kBytes);
}

void EncodeBlock(unsigned kind, const uint8_t* records, size_t count, std::vector<uint8_t>& out) {
  const size_t size = RecordSizeOfKind(kind);
  out.push_back(kFormat);
  PutVarint(out, count);
  if (count == 0 || size == 0) return;
  // Kept by the thread: a download codes blocks by the thousand.
  thread_local std::vector<int64_t> values;
  thread_local std::vector<uint8_t> plain, guessed;
  values.resize(count);
  for (const Field& f : FieldsOf(kind)) {
    const uint8_t* p = records + f.offset;
    if (f.type == Type::kBytes) {
      EncodeBytes(p, size, count, f.width, out);
      continue;
    }
    if (f.type == Type::kF32) {
      const int scale = DecimalScale(p, size, count, values);
      if (scale >= 0) {
        EncodeValues(values.data(), count, uint8_t((scale + 1) << 3), out);
        continue;
      }
    }
    for (size_t i = 0; i < count; ++i) values[i] = ValueAt(f.type, p + i * size);
    if (f.guess == Guess::kNone) {
      EncodeValues(values.data(), count, 0, out);
      continue;
    }
    // The smaller of the values and their differences from the guesses;
    // guesses that hit every time (a constant difference) take the fewest
    // bytes any form can.
    plain.clear();
    guessed.clear();
    for (size_t i = 0; i < count; ++i)
      values[i] = Narrowed(f, uint64_t(values[i]) - uint64_t(GuessOf(f, records + i * size)));
    EncodeValues(values.data(), count, kGuessed, guessed);
    if (guessed.size() > 2) {
      for (size_t i = 0; i < count; ++i) values[i] = ValueAt(f.type, p + i * size);
      EncodeValues(values.data(), count, 0, plain);
    }
    const auto& best = guessed.size() <= 2 || guessed.size() < plain.size() ? guessed : plain;
    out.insert(out.end(), best.begin(), best.end());
  }
}

long BlockCount(const uint8_t* block, size_t size) {
  Reader in(block, size);
  uint8_t format;
  uint64_t count;
  if (!in.Byte(format) || format != kFormat || !in.Varint(count) || count > kMaxBlockBytes) return -1;
  return long(count);
}

bool DecodeBlock(unsigned kind, const uint8_t* block, size_t blockSize, std::vector<uint8_t>& out) {
  const size_t size = RecordSizeOfKind(kind);
  Reader in(block, blockSize);
  uint8_t format;
  uint64_t count;
  if (size == 0 || !in.Byte(format) || format != kFormat || !in.Varint(count)) return false;
  // Constant and steady fields take no byte a record: the count alone
  // bounds what a block may claim.
  if (count > kMaxBlockBytes / size) return false;
  const size_t start = out.size();
  out.resize(start + size_t(count) * size);
  uint8_t* records = out.data() + start;
  const size_t n = size_t(count);
  bool ok = true;
  for (const Field& f : FieldsOf(kind)) {
    if (n == 0) break;
    uint8_t form;
    if (!in.Byte(form)) {
      ok = false;
      break;
    }
    const int scale = int(form >> 3 & 7) - 1;
    const bool guessed = (form & kGuessed) != 0;
    if ((form & 0x80) || (guessed && (f.guess == Guess::kNone || scale >= 0))) {
      ok = false;
      break;
    }
    form &= 7;
    uint8_t* p = records + f.offset;
    if (f.type == Type::kBytes) {
      ok = scale < 0 && DecodeBytes(in, form, p, size, n, f.width);
    } else if (scale >= 0) {
      ok = f.type == Type::kF32 && scale < kScales && DecodeValues(in, form, p, size, n, PutDecimal{kUnit[scale]});
    } else if (f.type == Type::kI64) {
      ok = DecodeValues(in, form, p, size, n, PutI64{});
    } else if (f.type == Type::kU16) {
      ok = DecodeValues(in, form, p, size, n, PutU16{});
    } else {
      ok = DecodeValues(in, form, p, size, n, PutI32{});
    }
    if (!ok) break;
    if (guessed)
      for (size_t i = 0; i < n; ++i) {
        uint8_t* record = records + i * size;
        const int64_t v = Narrowed(f, uint64_t(ValueAt(f.type, record + f.offset)) + uint64_t(GuessOf(f, record)));
        if (f.width == 4)
          StoreU32LE(record + f.offset, uint32_t(v));
        else
          StoreU64LE(record + f.offset, uint64_t(v));
      }
  }
  if (ok && in.AtEnd()) return true;
  out.resize(start);
  return false;
}

}  // namespace stkrec
