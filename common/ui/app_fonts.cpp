/*
 * Makes a font in a process-wide cache and selects it into the caller's context, handing back the
 * previous one. The two public helpers differ in character set and face and use separate caches,
 * so remaking one leaves the other's font alone.
 */
#include "app_fonts.h"

namespace {

CFont* SelectRemade(CFont& cached, CDC* dc, int height, BYTE charSet, const char* face) {
  if (!dc) return nullptr;
  // The cached object is reused, so its old font goes before a new one is created in it.
  cached.DeleteObject();
  if (!cached.CreateFont(height, 0, 0, 0, 400, 0, 0, 0, charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         PROOF_QUALITY, DEFAULT_PITCH, face ? face : "")) {
    return nullptr;
  }
  return dc->SelectObject(&cached);
}

// Never destroyed: a view may still paint while the program's statics go.
CFont& SimSunCache() {
  static CFont* font = new CFont;
  return *font;
}

CFont& FaceCache() {
  static CFont* font = new CFont;
  return *font;
}

}  // namespace

CFont* SelectSimSunFont(CDC* dc, int height) {
  return SelectRemade(SimSunCache(), dc, height, DEFAULT_CHARSET, "宋体");
}

CFont* SelectFaceFont(CDC* dc, int height, const char* face) {
  return SelectRemade(FaceCache(), dc, height, GB2312_CHARSET, face);
}
