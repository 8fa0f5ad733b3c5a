/*
 * Draws bitmaps named by module and id, keeping the loaded ones in one map under that pair.
 * DrawResourceBitmap gets its bitmap from BitmapOf, selects it into a memory DC and passes that to
 * StretchTransparentBlt. BitmapOf loads when the path found for the id differs from the kept one,
 * and ForgetResourceBitmaps erases entries.
 */
#include "resource_bitmap.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "gdi.h"
#include "resources.h"

namespace {

struct KeptBitmap {
  std::string path;  // the image the bitmap came from; empty when it failed
  std::unique_ptr<CBitmap> bitmap;
};

// Painting runs on the interface thread only.
std::map<std::pair<HINSTANCE, UINT>, KeptBitmap>& Kept() {
  static std::map<std::pair<HINSTANCE, UINT>, KeptBitmap> kept;
  return kept;
}

// The map keeps ownership; the pointer holds until the entry is reloaded or forgotten.
CBitmap* BitmapOf(HINSTANCE module, UINT id) {
  const std::string path = wp::ui::FindImage(id, module);
  if (path.empty()) return nullptr;
  KeptBitmap& k = Kept()[{module, id}];
  // A module may register another image under the id: load that one.
  if (k.path != path) {
    // Stored before the load, so a file that fails leaves a null bitmap and is not tried again
    // while its path stays the same.
    k.path = path;
    k.bitmap = std::make_unique<CBitmap>();
    if (!k.bitmap->LoadImageFile(path.c_str())) k.bitmap.reset();
  }
  return k.bitmap.get();
}

}  // namespace

BOOL StretchTransparentBlt(HDC destination, int x, int y, int width, int height, HDC source, int sx, int sy,
                           int sourceWidth, int sourceHeight, COLORREF transparent) {
  CDC* dest = CDC::FromHandle(destination);
  if (!dest || !source) return FALSE;
  const int oldMode = dest->SetStretchBltMode(COLORONCOLOR);
  const BOOL done =
      ::TransparentBlt(destination, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight, transparent);
  // The context is the caller's, so its stretch mode is put back whether or not the copy worked.
  dest->SetStretchBltMode(oldMode);
  return done;
}

int DrawResourceBitmap(CDC* dc, RECT rect, UINT bitmapId, COLORREF transparent, HINSTANCE module) {
  if (!dc || !dc->GetSafeHdc() || rect.right <= rect.left || rect.bottom <= rect.top) return -1;
  if (!module) module = wp::ui::ProgramModule();
  CBitmap* bitmap = BitmapOf(module, bitmapId);
  if (!bitmap) return -1;
  const CSize size = bitmap->GetBitmapDimension();
  if (size.cx <= 0 || size.cy <= 0) return -1;
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return -1;
  CBitmap* old = memory.SelectObject(bitmap);
  StretchTransparentBlt(dc->GetSafeHdc(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        memory.GetSafeHdc(), 0, 0, size.cx, size.cy, transparent);
  // The kept bitmap outlives this DC and must be free for the next call to select.
  memory.SelectObject(old);
  return 0;
}

void ForgetResourceBitmaps(HINSTANCE module) {
  auto& kept = Kept();
  if (!module) {
    kept.clear();
    return;
  }
  for (auto it = kept.begin(); it != kept.end();) it = it->first.first == module ? kept.erase(it) : std::next(it);
}
