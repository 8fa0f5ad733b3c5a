/*
 * Turns the parameters of one indicator into a tagged block of bytes and back. Both directions
 * look up the id's rule in a constant table, then have the indicator object list pointers to its
 * fields through a visitor; writing reads through those pointers and reading stores through them.
 * Reading fills a scratch object and hands it over only once the reader chosen by the rule has
 * accepted the block, so a refused block leaves the caller's parameters and volume mode as they
 * were.
 */
#include "tech_param_blocks.h"

#include <cstring>
#include <vector>

#include "byte_io.h"
#include "diag.h"
#include "tlv.h"

using namespace quill::tech;

namespace {

constexpr uint8_t kTagId = 0xFF, kTagCount = 0xFE, kTagField = 0xFD;
constexpr int kHead = 3;

// Picks the reader in ReadTechParamBlock; fixedAnyCount shares ReadFixed with fixed and only drops
// the comparison of the count.
enum class Reading { walk, loop, fixed, fixedAnyCount };

struct BlockRule {
  int id;
  // Number of fields in the block, which can differ from the class: for the volume block 6 is the
  // pane mode plus five declared fields, for DMI 1 is what BlockFields leaves.
  int fields;
  Reading reading;
};

constexpr BlockRule kRules[] = {
    {kIdMA, 6, Reading::walk},      {kIdBBI, 6, Reading::fixed},
    {kIdBOLL, 5, Reading::fixed},   {kIdPV, 0, Reading::fixed},
    {kIdSAR, 6, Reading::fixed},    {kIdMACD, 7, Reading::walk},
    {kIdMIKE, 1, Reading::walk},    {kIdPSY, 3, Reading::walk},
    {kIdVOLUME, 6, Reading::walk},  {kIdVR, 3, Reading::loop},
    {kIdVROC, 4, Reading::walk},    {kIdOBV, 2, Reading::walk},
    {kIdVMACD, 7, Reading::loop},   {kIdWVAD, 3, Reading::loop},
    {kIdEMV, 4, Reading::loop},     {kIdVRSI, 5, Reading::fixedAnyCount},
    {kIdKDJ, 6, Reading::walk},     {kIdR, 1, Reading::walk},
    {kIdRSI, 4, Reading::walk},     {kIdBIAS, 3, Reading::walk},
    {kIdMTM, 4, Reading::walk},     {kIdDMI, 1, Reading::walk},
    {kIdROC, 4, Reading::walk},     {kIdCCI, 5, Reading::walk},
    {kIdCV, 4, Reading::walk},      {kIdARBR, 5, Reading::walk},
};

const BlockRule* RuleOf(int id) {
  for (const BlockRule& r : kRules)
    if (r.id == id) return &r;
  return nullptr;
}

enum class Width { i32, f64, days };

// Points into the visited object and owns nothing, so it must not outlive that object. Only the
// pointer that matches width is set; the others stay null.
struct Field {
  Width width;
  int* i = nullptr;
  double* d = nullptr;
  CSPDWordArray* days = nullptr;
};

class FieldList : public CTechParamVisitor {
 public:
  std::vector<Field> fields;
  void Int(int& v) override { fields.push_back({Width::i32, &v}); }
  void Double(double& v) override { fields.push_back({Width::f64, nullptr, &v}); }
  void Days(CSPDWordArray& v) override { fields.push_back({Width::days, nullptr, nullptr, &v}); }
  // The block classes hold no such fields.
  void Float(float&) override { WP_ASSERT(false, return); }
  void UInt(UINT&) override { WP_ASSERT(false, return); }
};

// The block's fields of the object, in block order.
std::vector<Field> BlockFields(int id, CTechnique& obj, int* mode) {
  FieldList list;
  obj.VisitParameters(list);
  std::vector<Field> f = std::move(list.fields);
  // The mode lives outside the indicator object, so its pointer goes in front and is then read and
  // written like any other i32 field.
  if (id == kIdVOLUME) f.insert(f.begin(), Field{Width::i32, mode});
  // Keeps the last declared field: of three, the first two go. The empty test is needed because
  // end() - 1 is not valid on an empty vector.
  if (id == kIdDMI && !f.empty()) f.erase(f.begin(), f.end() - 1);  // the day count alone
  return f;
}

bool PutI32(BYTE* buf, uint8_t tag, int32_t v, int size, int* pos) {
  uint8_t le[4];
  quill::StoreU32LE(le, uint32_t(v));
  return TlvPut(buf, tag, 4, le, size, pos);
}

bool PutF64(BYTE* buf, double v, int size, int* pos) {
  uint8_t le[8];
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  quill::StoreU64LE(le, bits);
  return TlvPut(buf, kTagField, 8, le, size, pos);
}

bool GetI32(const BYTE* data, uint8_t tag, int length, int* pos, int32_t* out) {
  uint8_t le[4];
  if (!TlvGet(data, tag, 4, le, length, pos)) return false;
  *out = int32_t(quill::LoadU32LE(le));
  return true;
}

bool GetF64(const BYTE* data, int length, int* pos, double* out) {
  uint8_t le[8];
  if (!TlvGet(data, kTagField, 8, le, length, pos)) return false;
  uint64_t bits = quill::LoadU64LE(le);
  std::memcpy(out, &bits, 8);
  return true;
}

// One 0xFD record of a walk, taken with the width of its place; false when
// the record is shorter than its value.
bool TakeField(const Field& f, const BYTE* value, int w) {
  switch (f.width) {
    case Width::i32:
      if (w < 4) return false;
      *f.i = int32_t(quill::LoadU32LE(value));
      return true;
    case Width::f64: {
      if (w < 8) return false;
      uint64_t bits = quill::LoadU64LE(value);
      std::memcpy(f.d, &bits, 8);
      return true;
    }
    case Width::days:
      f.days->RemoveAll();
      // Takes whole groups of 4 bytes only: w = 10 adds the days at k = 0 and 4 and ignores the
      // last 2 bytes, while w = 0 leaves the list empty.
      for (int k = 0; k + 4 <= w; k += 4) f.days->Add(quill::LoadU32LE(value + k));
      return true;
  }
  return false;
}

bool ReadWalk(const BYTE* data, int length, const std::vector<Field>& fields) {
  if (length < kHead || data[0] != kTagCount) return false;
  int w = quill::LoadU16LE(data + 1);
  if (w < 4 || kHead + w > length) return false;
  int32_t n = int32_t(quill::LoadU32LE(data + kHead));
  // Steps over the count record by its stated width, which may be more than the 4 bytes used.
  int pos = kHead + w;
  // Only 0xFD records advance i, so skipped records do not use up the count. A block with n = 4
  // but two fields is accepted, and the other two places keep the defaults of the scratch object.
  for (int32_t i = 0; i < n && pos < length;) {
    if (length - pos < kHead) return false;
    uint8_t tag = data[pos];
    int len = quill::LoadU16LE(data + pos + 1);
    if (len > length - pos - kHead) return false;
    if (tag == kTagField) {
      // Fields beyond those the class has are still counted but not stored, so a longer block
      // remains readable.
      if (size_t(i) < fields.size() && !TakeField(fields[size_t(i)], data + pos + kHead, len))
        return false;
      ++i;
    }
    pos += kHead + len;
  }
  return true;
}

bool ReadLoop(const BYTE* data, int length, const std::vector<Field>& fields) {
  int pos = 0;
  int32_t n;
  if (!GetI32(data, kTagCount, length, &pos, &n)) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t v;
    if (!GetI32(data, kTagField, length, &pos, &v)) return false;
    // The record has to be read even when its place is not an i32, to keep pos in step; its value
    // is then dropped.
    if (size_t(i) < fields.size() && fields[size_t(i)].width == Width::i32) *fields[size_t(i)].i = v;
  }
  return true;
}

bool ReadFixed(const BYTE* data, int length, const std::vector<Field>& fields, int expected,
               bool anyCount) {
  int pos = 0;
  int32_t n;
  if (!GetI32(data, kTagCount, length, &pos, &n)) return false;
  // With any count allowed, n is read only to move past it: the number of fields taken comes from
  // the object in both cases.
  if (!anyCount && n != expected) return false;
  for (const Field& f : fields) {
    bool ok = f.width == Width::f64 ? GetF64(data, length, &pos, f.d)
                                    : f.width == Width::i32 && GetI32(data, kTagField, length, &pos, f.i);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

BOOL HasTechParamBlock(int id) { return RuleOf(id) != nullptr; }

int WriteTechParamBlock(int id, CTechParameters& params, int volumeMode, BYTE* buffer, int size) {
  const BlockRule* rule = RuleOf(id);
  CTechnique* obj = params.GetTechnique(id);
  if (!rule || !obj) return 0;
  if (!buffer || size < 0) return -1;
  // The list holds the address of the by-value parameter volumeMode, which lives until the
  // function returns.
  std::vector<Field> fields = BlockFields(id, *obj, &volumeMode);
  // The count record is written from the table and the fields from the class, so the two must
  // agree or the block would announce a wrong number of fields.
  WP_ASSERT(int(fields.size()) == rule->fields, return -1);
  int pos = 0;
  if (!PutI32(buffer, kTagId, id, size, &pos)) return -1;
  if (!PutI32(buffer, kTagCount, rule->fields, size, &pos)) return -1;
  for (const Field& f : fields) {
    bool ok = f.width == Width::i32   ? PutI32(buffer, kTagField, *f.i, size, &pos)
              : f.width == Width::f64 ? PutF64(buffer, *f.d, size, &pos)
                                      : TlvPutArray(buffer, kTagField, *f.days, size, &pos);
    if (!ok) return -1;
  }
  return pos;
}

BOOL ReadTechParamBlock(int id, const BYTE* data, int length, CTechParameters& into,
                        int* pVolumeMode) {
  const BlockRule* rule = RuleOf(id);
  if (!rule || !into.GetTechnique(id)) return FALSE;
  // Tested before data, so a null pointer with length 0 counts as an empty block.
  if (length == 0) return TRUE;
  if (!data || length < 0) return FALSE;
  CTechParameters scratch;  // default objects of every class
  CTechnique& obj = *scratch.GetTechnique(id);
  // Starts from the caller's value, so a volume block that ends before its mode field leaves the
  // mode unchanged.
  int mode = pVolumeMode ? *pVolumeMode : 0;
  std::vector<Field> fields = BlockFields(id, obj, &mode);
  bool ok = false;
  switch (rule->reading) {
    case Reading::walk: ok = ReadWalk(data, length, fields); break;
    case Reading::loop: ok = ReadLoop(data, length, fields); break;
    case Reading::fixed: ok = ReadFixed(data, length, fields, rule->fields, false); break;
    case Reading::fixedAnyCount: ok = ReadFixed(data, length, fields, rule->fields, true); break;
  }
  if (!ok) return FALSE;
  // Places the block did not fill arrive here as defaults, not as the values `into` held before.
  // The pointer was checked for null at the top.
  into.GetTechnique(id)->AttachParameters(obj);
  if (pVolumeMode && id == kIdVOLUME) *pVolumeMode = mode;
  return TRUE;
}
