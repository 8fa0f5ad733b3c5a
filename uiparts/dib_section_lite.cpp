/*
 * Loads or copies a picture into bitmap_ and blits it onto contexts. Each way in empties the
 * holder first, then fills it and ends in Adopt, which reads the size or empties the holder again,
 * so a failure on the way leaves no old picture behind. The drawing calls need size_ to match
 * bitmap_, and select the bitmap into a PictureContext for one blit.
 */
#include "dib_section_lite.h"

#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

#include "dc.h"
#include "ui_qt.h"

namespace {

Q_LOGGING_CATEGORY(lcPicture, "uiparts.picture")

// Selects the picture into a memory context for the length of a blit.
class PictureContext {
 public:
  PictureContext(CDC* target, CBitmap* picture) {
    if (!dc_.CreateCompatibleDC(target)) return;
    old_ = dc_.SelectObject(picture);
    ok_ = true;
  }
  ~PictureContext() {
    // Takes the picture out again before dc_ is destroyed, as a bitmap can be selected into only
    // one context at a time.
    if (ok_) dc_.SelectObject(old_);
  }
  bool ok() const { return ok_; }
  CDC* dc() { return &dc_; }

 private:
  CDC dc_;
  CBitmap* old_ = nullptr;
  bool ok_ = false;
};

}  // namespace

BOOL CDIBSectionLite::Adopt() {
  BITMAP info{};
  if (!bitmap_.GetSafeHandle() || !bitmap_.GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
    DeleteObject();
    return FALSE;
  }
  size_ = CSize(info.bmWidth, info.bmHeight);
  return TRUE;
}

void CDIBSectionLite::DeleteObject() {
  bitmap_.DeleteObject();
  size_ = CSize();
}

BOOL CDIBSectionLite::Load(const char* path) {
  DeleteObject();
  if (!path || !*path) return FALSE;
  QImageReader reader(QString::fromUtf8(path));
  // A picture whose name does not tell its kind is read by its content.
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) {
    qCWarning(lcPicture) << "picture" << path << "cannot be read:" << reader.errorString();
    return FALSE;
  }
  // Converted to 32 bits without alpha, whatever the file held.
  HBITMAP h = wp::ui::BitmapFromImage(image.convertToFormat(QImage::Format_RGB32));
  if (!h || !bitmap_.Attach(h)) return FALSE;
  return Adopt();
}

BOOL CDIBSectionLite::SetBitmap(HBITMAP bitmap) {
  DeleteObject();
  if (!bitmap) return FALSE;
  // Goes through a QImage to make a bitmap of the holder's own, so the caller keeps the one passed
  // in.
  QImage image = wp::ui::ImageOfBitmap(bitmap);
  if (image.isNull()) return FALSE;
  HBITMAP h = wp::ui::BitmapFromImage(image);
  if (!h || !bitmap_.Attach(h)) return FALSE;
  return Adopt();
}

BOOL CDIBSectionLite::SetBitmap(UINT resourceId) {
  DeleteObject();
  if (!bitmap_.LoadBitmap(resourceId)) return FALSE;
  return Adopt();
}

BOOL CDIBSectionLite::Draw(CDC* dc, CPoint at) {
  return Draw(dc, at.x, at.y, RECT{0, 0, size_.cx, size_.cy});
}

BOOL CDIBSectionLite::Draw(CDC* dc, int x, int y, const RECT& source) {
  if (!dc || IsEmpty()) return FALSE;
  const CRect whole(0, 0, size_.cx, size_.cy);
  CRect part;
  // A source from -10 to 50 drawn at x = 100 is cut to 0 to 50 and lands at 110.
  if (!part.IntersectRect(&source, &whole)) return FALSE;
  // A part that starts outside the picture keeps its place at the point.
  x += part.left - source.left;
  y += part.top - source.top;
  PictureContext picture(dc, &bitmap_);
  if (!picture.ok()) return FALSE;
  return dc->BitBlt(x, y, part.Width(), part.Height(), picture.dc(), part.left, part.top, SRCCOPY);
}

BOOL CDIBSectionLite::Stretch(CDC* dc, int x, int y, int width, int height) {
  if (!dc || IsEmpty() || width <= 0 || height <= 0) return FALSE;
  PictureContext picture(dc, &bitmap_);
  if (!picture.ok()) return FALSE;
  // The mode belongs to the caller's context and is put back after the blit.
  int oldMode = dc->SetStretchBltMode(HALFTONE);
  BOOL ok = dc->StretchBlt(x, y, width, height, picture.dc(), 0, 0, size_.cx, size_.cy, SRCCOPY);
  dc->SetStretchBltMode(oldMode);
  return ok;
}
