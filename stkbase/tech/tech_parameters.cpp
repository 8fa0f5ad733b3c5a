/*
 * Runs operations over the whole set of indicator objects: defaults, data binding, copying,
 * validation, lookup by id and a byte profile. Nearly all of it goes through ForEachSlot, whose
 * visiting order is also the order of the slots in the profile, so changing that order changes
 * what stored bytes mean. Saving and loading share each object's VisitParameters, once with a
 * visitor that writes and once with one that reads, which keeps the two layouts the same.
 */
#include "tech_parameters.h"

#include <type_traits>

#include "byte_io.h"

using namespace quill::tech;

namespace {

// Profile bytes:
//   "TPAR" u16 version, u16 slot count, then per slot
//   u16 payload length, payload = the slot's fields in visiting order
//   (int/uint/float 4 bytes, double 8, day list u16 count + 4 per day).
constexpr char kMagic[4] = {'T', 'P', 'A', 'R'};
// LoadFromBytes accepts this exact value only, so raising it makes it refuse every profile saved
// before.
constexpr uint16_t kVersion = 1;

class FieldWriter : public CTechParamVisitor {
 public:
  explicit FieldWriter(quill::ByteWriter& w) : w_(w) {}
  void Int(int& v) override { w_.i32(v); }
  void UInt(UINT& v) override { w_.u32(v); }
  void Float(float& v) override { w_.f32(v); }
  void Double(double& v) override { w_.f64(v); }
  void Days(CSPDWordArray& d) override {
    // The count and the loop below share one limit, so the count matches the days that follow.
    // Three days take 2 + 12 = 14 bytes.
    w_.u16(uint16_t(std::min(d.GetSize(), 0xffff)));
    for (int i = 0; i < d.GetSize() && i < 0xffff; ++i) w_.u32(d[i]);
  }

 private:
  quill::ByteWriter& w_;
};

// Stores a value only while everything before it was read well; after the first failure the
// remaining fields keep what they had. The caller must ask ok() at the end.
class FieldReader : public CTechParamVisitor {
 public:
  explicit FieldReader(quill::ByteReader& r) : r_(r) {}
  void Int(int& v) override { take(v, r_.i32()); }
  void UInt(UINT& v) override { take(v, r_.u32()); }
  void Float(float& v) override { take(v, r_.f32()); }
  void Double(double& v) override { take(v, r_.f64()); }
  void Days(CSPDWordArray& d) override {
    uint16_t n = r_.u16();
    // Checks the room before reading any day: a count of 5 needs 20 bytes, and with 12 left the
    // reader fails and the list stays as it was.
    if (!r_.ok() || r_.remaining() < size_t(n) * 4) {
      ok_ = false;
      return;
    }
    CSPDWordArray got;
    for (int i = 0; i < n; ++i) got.Add(r_.u32());
    if (ok_ && r_.ok()) d.Copy(got);
  }
  bool ok() const { return ok_ && r_.ok(); }

 private:
  template <class T, class V>
  void take(T& out, V v) {
    if (r_.ok() && ok_) out = T(v);
  }
  quill::ByteReader& r_;
  bool ok_ = true;
};

template <class T>
bool IsValid(const T& obj) {
  return obj.IsValidParameters();
}

}  // namespace

CTechParameters::CTechParameters() = default;

void CTechParameters::SetDefaultParametersAll() {
  ForEachSlot([](auto& obj) { obj.SetDefaultParameters(); });
}

void CTechParameters::Clear() {
  m_strMarketCode.clear();
  ForEachSlot([](auto& obj) {
    // Tested at compile time, so a slot class not derived from CTechnique needs no Clear and is
    // passed over.
    if constexpr (std::is_base_of_v<CTechnique, std::decay_t<decltype(obj)>>) obj.Clear();
  });
}

void CTechParameters::SetKData(CKData* pKData, const char* szMarketCode) {
  m_strMarketCode = szMarketCode ? szMarketCode : "";
  ForEachSlot([pKData](auto& obj) {
    if constexpr (std::is_base_of_v<CTechnique, std::decay_t<decltype(obj)>>) obj.SetKData(pKData);
  });
}

void CTechParameters::AttachParameters(const CTechParameters& src) {
  if (&src == this) return;
  // The cast only lets ForEachSlot run on the source; its objects are read, not changed.
  auto& from = const_cast<CTechParameters&>(src);
  std::vector<void*> sources;
  from.ForEachSlot([&](auto& obj) { sources.push_back(&obj); });
  size_t k = 0;
  ForEachSlot([&](auto& obj) {
    using T = std::decay_t<decltype(obj)>;
    // The addresses lost their types in the void* list, so the cast back relies on both passes
    // visiting the same slots in the same order: the k-th address must belong to the k-th class.
    obj.AttachParameters(*static_cast<const T*>(sources[k++]));
  });
}

// Replaces all parameters of an object that fails its own check, not just the bad one, and returns
// how many objects were reset.
int CTechParameters::ResetInvalidParameters() {
  int reset = 0;
  ForEachSlot([&](auto& obj) {
    if (!IsValid(obj)) {
      obj.SetDefaultParameters();
      ++reset;
    }
  });
  return reset;
}

// The pointer refers to a member of this object and is valid only as long as it is. An id without
// a case gives null, which callers have to test.
CTechnique* CTechParameters::GetTechnique(int id) {
  switch (id) {
    case kIdMA: return &m_ma;
    case kIdBBI: return &m_bbi;
    case kIdBOLL: return &m_boll;
    case kIdPV: return &m_pv;
    case kIdSAR: return &m_sar;
    case kIdCW: return &m_cw;
    case kIdMACD: return &m_macd;
    case kIdMIKE: return &m_mike;
    case kIdPSY: return &m_psy;
    case kIdVOLUME: return &m_volume;
    case kIdVR: return &m_vr;
    case kIdVROC: return &m_vroc;
    case kIdOBV: return &m_obv;
    case kIdVMACD: return &m_vmacd;
    case kIdWVAD: return &m_wvad;
    case kIdEMV: return &m_emv;
    case kIdVRSI: return &m_vrsi;
    case kIdNVI: return &m_nvi;
    case kIdPVI: return &m_pvi;
    case kIdMOBV: return &m_mobv;
    case kIdMFI: return &m_mfi;
    case kIdKDJ: return &m_kdj;
    case kIdR: return &m_r;
    case kIdRSI: return &m_rsi;
    case kIdBIAS: return &m_bias;
    case kIdMTM: return &m_mtm;
    case kIdDMI: return &m_dmi;
    case kIdROC: return &m_roc;
    case kIdCCI: return &m_cci;
    case kIdCV: return &m_cv;
    case kIdARBR: return &m_arbr;
    case kIdREI: return &m_rei;
    case kIdDMKI: return &m_dmki;
    case kIdPCNT: return &m_pcnt;
    case kIdHLC: return &m_hlc;
    case kIdCDP: return &m_cdp;
    case kIdASI: return &m_asi;
    case kIdATR: return &m_atr;
    case kIdCYO: return &m_cyo;
    case kIdDCYO: return &m_dcyo;
    case kIdHSL: return &m_hsl;
    case kIdDPER: return &m_dper;
    case kIdDJ: return &m_dj;
    case kIdAD: return &m_ad;
    case kIdCI: return &m_ci;
    case kIdCR: return &m_cr;
    case kIdOSC: return &m_osc;
    case kIdUOS: return &m_uos;
    case kIdMAOSC: return &m_maosc;
    case kIdBIAS36: return &m_bias36;
    case kIdDPO: return &m_dpo;
    case kIdKST: return &m_kst;
    default: return nullptr;
  }
}

std::vector<uint8_t> CTechParameters::SaveToBytes() {
  quill::ByteWriter w;
  w.bytes(kMagic, 4);
  w.u16(kVersion);
  int slots = 0;
  // A counting pass of its own, because the slot count stands in front of the payloads.
  ForEachSlot([&](auto&) { ++slots; });
  w.u16(uint16_t(slots));
  ForEachSlot([&](auto& obj) {
    // Built apart from the main writer because its length has to be written before its bytes.
    quill::ByteWriter payload;
    FieldWriter fw(payload);
    obj.VisitParameters(fw);
    w.u16(uint16_t(std::min<size_t>(payload.size(), 0xffff)));
    w.bytes(payload.bytes().data(), std::min<size_t>(payload.size(), 0xffff));
  });
  return std::move(w.bytes());
}

BOOL CTechParameters::LoadFromBytes(const uint8_t* data, int size) {
  // Done before any check, so a refused profile leaves defaults and not the earlier parameters.
  SetDefaultParametersAll();
  // 8 bytes is the header alone: 4 of magic, 2 of version and 2 of slot count.
  if (!data || size < 8) return FALSE;
  quill::ByteReader r(data, size_t(size));
  char magic[4];
  r.bytes(magic, 4);
  uint16_t version = r.u16(), slots = r.u16();
  if (!r.ok() || std::memcmp(magic, kMagic, 4) != 0 || version != kVersion) return FALSE;
  bool whole = true;
  int index = 0;
  ForEachSlot([&](auto& obj) {
    // A profile with fewer slots is not an error: with slots = 40, the objects from index 40 on
    // keep their defaults and the result can still be TRUE.
    if (index++ >= slots) return;
    uint16_t length = r.u16();
    if (!r.ok() || r.remaining() < length) {
      whole = false;
      return;
    }
    // Limits the fields to this slot's payload. The main reader skips the full length at once, so
    // a payload that does not fit its class cannot shift the start of the next slot.
    quill::ByteReader field(r.cursor(), length);
    r.skip(length);
    using T = std::decay_t<decltype(obj)>;
    // Takes the fields first, so a payload that fails halfway never leaves the real object partly
    // changed.
    T scratch;
    FieldReader fr(field);
    scratch.VisitParameters(fr);
    // A slot whose bytes do not fit its fields keeps its defaults.
    if (fr.ok() && field.remaining() == 0)
      obj.AttachParameters(scratch);
    else
      whole = false;
  });
  // Catches values that decoded well but fail the object's own check. Such resets do not turn the
  // result to FALSE.
  ResetInvalidParameters();
  return whole ? TRUE : FALSE;
}
