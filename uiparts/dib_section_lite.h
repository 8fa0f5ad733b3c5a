// A picture held in memory and drawn onto contexts: read from a JPEG, BMP,
// PNG or GIF file (the format is told by the file's content), or copied
// from a bitmap. A failed read leaves the holder empty, and an empty holder
// draws nothing. The picture is a bitmap of the drawing layer, so code that
// blits it itself selects GetBitmap() into a memory context.
#pragma once

#include "gdi.h"
#include "uiparts_export.h"

class UIPARTS_API CDIBSectionLite {
 public:
  CDIBSectionLite() = default;
  CDIBSectionLite(const CDIBSectionLite&) = delete;
  CDIBSectionLite& operator=(const CDIBSectionLite&) = delete;

  BOOL Load(const char* path);
  BOOL LoadJpg(const char* path) { return Load(path); }
  BOOL LoadJPGFile(const char* path) { return Load(path); }
  // A copy of the bitmap's picture; a null or stale handle empties.
  BOOL SetBitmap(HBITMAP bitmap);
  // A bitmap of the resource tables by id.
  BOOL SetBitmap(UINT resourceId);
  void DeleteObject();

  BOOL IsEmpty() const { return bitmap_.GetSafeHandle() == nullptr; }
  int GetWidth() const { return size_.cx; }
  int GetHeight() const { return size_.cy; }
  CSize GetSize() const { return size_; }
  CBitmap* GetBitmap() { return IsEmpty() ? nullptr : &bitmap_; }
  HBITMAP GetSafeHandle() const { return bitmap_.GetSafeHandle(); }
  operator HBITMAP() const { return bitmap_.GetSafeHandle(); }

  // The whole picture with its top-left corner at the point.
  BOOL Draw(CDC* dc, CPoint at);
  // A part of the picture (clipped to it) at the point.
  BOOL Draw(CDC* dc, int x, int y, const RECT& source);
  BOOL Draw(CDC* dc, CPoint at, const RECT& source) { return Draw(dc, at.x, at.y, source); }
  // The whole picture scaled to the rectangle.
  BOOL Stretch(CDC* dc, int x, int y, int width, int height);
  BOOL Stretch(CDC* dc, CPoint at, CSize size) { return Stretch(dc, at.x, at.y, size.cx, size.cy); }

 private:
  BOOL Adopt();

  CBitmap bitmap_;
  CSize size_;
};
