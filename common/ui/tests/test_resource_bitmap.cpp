// Resource bitmaps drawn stretched with their background colour left out:
// which module's picture is drawn, how it is stretched, what is refused.
#include "resource_bitmap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "canvas.h"
#include "resources.h"

namespace {

QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

constexpr COLORREF kKey = RGB(0, 0, 0);
constexpr COLORREF kBack = RGB(255, 255, 255);

// Fake module handles: the look-up only tells them apart.
HINSTANCE Module(uintptr_t n) { return reinterpret_cast<HINSTANCE>(n); }

class ResourceBitmap : public ::testing::Test {
 protected:
  void TearDown() override {
    for (uintptr_t m : {0x7101u, 0x7102u}) wp::ui::ForgetModule(Module(m));
    ForgetResourceBitmaps(nullptr);
  }
  // A picture of two columns: the left one the colour, the right one the
  // transparent key.
  std::string Picture(const char* name, COLORREF colour, int width = 2, int height = 2) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Q(kKey));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width / 2; ++x) image.setPixelColor(x, y, Q(colour));
    const QString path = QDir(dir.path()).filePath(name);
    image.save(path, "PNG");
    return path.toStdString();
  }
  QTemporaryDir dir;
};

TEST_F(ResourceBitmap, StretchesTheModulesOwnPictureAndKeepsTheBackgroundUnderTheKey) {
  // Both modules use id 446, each for a picture of its own.
  wp::ui::RegisterImage(Module(0x7101), 446, Picture("a.png", RGB(200, 0, 0)));
  wp::ui::RegisterImage(Module(0x7102), 446, Picture("b.png", RGB(0, 0, 200)));
  Canvas c(60, 40, kBack);
  EXPECT_EQ(DrawResourceBitmap(&c.dc, RECT{10, 5, 30, 35}, 446, kKey, Module(0x7101)), 0);
  EXPECT_EQ(DrawResourceBitmap(&c.dc, RECT{40, 5, 60, 35}, 446, kKey, Module(0x7102)), 0);
  const QImage img = c.Image();
  // The left column stretched over the rectangle's left half, the key's
  // half left as it was.
  for (int y : {5, 20, 34}) {
    EXPECT_EQ(img.pixelColor(10, y), QColor(200, 0, 0)) << y;
    EXPECT_EQ(img.pixelColor(19, y), QColor(200, 0, 0)) << y;
    EXPECT_EQ(img.pixelColor(20, y), Q(kBack)) << y;
    EXPECT_EQ(img.pixelColor(29, y), Q(kBack)) << y;
    EXPECT_EQ(img.pixelColor(45, y), QColor(0, 0, 200)) << y;
  }
  EXPECT_EQ(img.pixelColor(15, 4), Q(kBack)) << "nothing above the rectangle";
  EXPECT_EQ(img.pixelColor(15, 35), Q(kBack)) << "nor below";
}

TEST_F(ResourceBitmap, RefusesWhatItCannotDraw) {
  wp::ui::RegisterImage(Module(0x7101), 447, Picture("a.png", RGB(200, 0, 0)));
  wp::ui::RegisterImage(Module(0x7101), 448, dir.path().toStdString() + "/missing.png");
  Canvas c(20, 20, kBack);
  struct Case {
    const char* name;
    CDC* dc;
    RECT rect;
    UINT id;
  } cases[] = {
      {"no context", nullptr, {0, 0, 10, 10}, 447},
      {"empty rectangle", &c.dc, {5, 5, 5, 10}, 447},
      {"upside-down rectangle", &c.dc, {5, 10, 10, 5}, 447},
      {"an id the module lacks", &c.dc, {0, 0, 10, 10}, 449},
      {"a picture that does not load", &c.dc, {0, 0, 10, 10}, 448},
  };
  for (const Case& k : cases) EXPECT_EQ(DrawResourceBitmap(k.dc, k.rect, k.id, kKey, Module(0x7101)), -1) << k.name;
  EXPECT_EQ(DrawResourceBitmap(&c.dc, RECT{0, 0, 10, 10}, 447, kKey, Module(0x7102)), -1)
      << "another module's id is not looked for";
  const QImage img = c.Image();
  for (int y = 0; y < 20; y += 3)
    for (int x = 0; x < 20; x += 3) ASSERT_EQ(img.pixelColor(x, y), Q(kBack)) << x << "," << y;
}

TEST_F(ResourceBitmap, AModuleThatRegistersAnotherPictureGetsItDrawn) {
  wp::ui::RegisterImage(Module(0x7101), 450, Picture("green.png", RGB(0, 200, 0)));
  Canvas c(10, 10, kBack);
  ASSERT_EQ(DrawResourceBitmap(&c.dc, RECT{0, 0, 10, 10}, 450, kKey, Module(0x7101)), 0);
  EXPECT_EQ(c.Image().pixelColor(2, 2), QColor(0, 200, 0));
  wp::ui::RegisterImage(Module(0x7101), 450, Picture("red.png", RGB(200, 0, 0)));
  ASSERT_EQ(DrawResourceBitmap(&c.dc, RECT{0, 0, 10, 10}, 450, kKey, Module(0x7101)), 0);
  EXPECT_EQ(c.Image().pixelColor(2, 2), QColor(200, 0, 0));
}

TEST_F(ResourceBitmap, StretchTransparentBltShrinksWithoutBlending) {
  // Source: eight columns alternating red and the key; shrunk to four
  // pixels every other source column is dropped, so each pixel is red or
  // left alone, never a blend.
  Canvas source(8, 1, kKey);
  for (int x = 0; x < 8; x += 2) source.dc.SetPixel(x, 0, RGB(220, 0, 0));
  Canvas dest(4, 1, kBack);
  const int mode = dest.dc.GetStretchBltMode();
  ASSERT_TRUE(StretchTransparentBlt(dest.dc.GetSafeHdc(), 0, 0, 4, 1, source.dc.GetSafeHdc(), 0, 0, 8, 1, kKey));
  const QImage img = dest.Image();
  for (int x = 0; x < 4; ++x) {
    const QColor p = img.pixelColor(x, 0);
    EXPECT_TRUE(p == QColor(220, 0, 0) || p == Q(kBack)) << x << ": " << p.name().toStdString();
  }
  EXPECT_EQ(dest.dc.GetStretchBltMode(), mode) << "the mode is put back";
}

}  // namespace
