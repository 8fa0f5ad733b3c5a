/*
 * Turns one indicator's parameters into tag-length records and back. Both directions carry a
 * running position through the buffer with the record helpers, and both work on the profile's one
 * set of indicator parameters. The reader collects the values in a copy and hands that over after
 * the last record has passed, so a block that fails leaves the profile unchanged.
 */
#include "rline_tech_params.h"

#include <cstring>

#include "profile.h"
#include "tech_parameters.h"
#include "state_records.h"

namespace {

bool Weighted(DWORD id) { return id >= 9 && id <= 12; }

}  // namespace

int WriteTechParams(DWORD id, uint8_t* buffer, int size) {
  if (id < 1 || id > 12) return 0;
  int p = 0;
  CTechParameters& params = AfxGetProfile().GetTechParameters();
  const int count = id == 3 ? 1 : Weighted(id) ? 6 : 0;
  if (!PutStateInt(buffer, size, &p, 0xFF, int32_t(id)) || !PutStateInt(buffer, size, &p, 0xFE, count)) return -1;
  if (id == 3 && !PutStateInt(buffer, size, &p, 0xFD, params.m_ltzs.m_nDays)) return -1;
  if (Weighted(id))
    for (int i = 0; i < 6; ++i)
      if (!PutStateFloat(buffer, size, &p, 0xFD, params.m_gqzj.m_afWeights[i])) return -1;
  return p;
}

BOOL ReadTechParams(const uint8_t* data, int length, BOOL apply, DWORD* id) {
  *id = 0;
  if (length == 0) return TRUE;
  int p = 0;
  StateRecord r;
  int32_t v = 0;
  if (NextStateRecord(data, length, &p, &r) != 1 || r.tag != 0xFF || !StateInt(r, &v)) return FALSE;
  *id = DWORD(v);
  if (*id < 1 || *id > 12) return TRUE;
  int got = NextStateRecord(data, length, &p, &r);
  // A block that ends right after its id passes just for the ids that have no parameters.
  if (got == 0) return *id != 3 && !Weighted(*id);
  if (got < 0 || r.tag != 0xFE || !StateInt(r, &v)) return FALSE;
  CTechParameters& params = AfxGetProfile().GetTechParameters();
  if (*id == 3) {
    if (NextStateRecord(data, length, &p, &r) != 1 || r.tag != 0xFD || !StateInt(r, &v)) return FALSE;
    if (apply) {
      CLTZSPara read = params.m_ltzs;
      read.m_nDays = v;
      params.m_ltzs.AttachParameters(read);
    }
    return TRUE;
  }
  if (Weighted(*id)) {
    // Starts from the current weights: a block that ends after two of them replaces those two and
    // keeps the other four.
    CGQZJPara read = params.m_gqzj;
    for (int i = 0; i < 6; ++i) {
      got = NextStateRecord(data, length, &p, &r);
      if (got == 0) break;
      float f = 0;
      if (got < 0 || r.tag != 0xFD || !StateFloat(r, &f)) return FALSE;
      read.m_afWeights[i] = f;
    }
    if (apply) params.m_gqzj.AttachParameters(read);
  }
  return TRUE;
}
