// The picture holder: pictures of every kind read by their content, drawn
// whole, in part and stretched; failed reads leave it empty and draw nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "dc.h"
#include "dib_section_lite.h"
#include "skin_test_util.h"
#include "ui_qt.h"

using skintest::Near;

namespace {

constexpr COLORREF kRed = RGB(220, 20, 20);
constexpr COLORREF kBlue = RGB(20, 20, 220);
constexpr COLORREF kGrey = RGB(90, 90, 90);

// A 40 x 30 picture: left half red, right half blue.
QImage TwoHalves() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(skintest::Q(kRed));
  for (int y = 0; y < 30; ++y)
    for (int x = 20; x < 40; ++x) image.setPixelColor(x, y, skintest::Q(kBlue));
  return image;
}

// A memory context drawing into a grey bitmap.
struct Canvas {
  CDC dc;
  CBitmap bitmap;
  CGdiObject* old = nullptr;
  Canvas(int w, int h) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, w, h);
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, w, h, kGrey);
  }
  QImage Picture() {
    // The bitmap is taken out of the context while its picture is read, and selected again
    // afterwards so that a test can go on drawing.
    dc.SelectObject(old);
    QImage image = wp::ui::ImageOfBitmap(bitmap);
    old = dc.SelectObject(&bitmap);
    return image;
  }
};

// Each test gets a fresh folder for its picture files, which is removed with the fixture.
class DibSection : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Quality 95 keeps the JPEG close to the two colours, though not equal to them, hence the
  // tolerances in the tests.
  std::string Write(const char* name, const char* format) {
    std::string path = dir.filePath(name).toStdString();
    EXPECT_TRUE(TwoHalves().save(QString::fromStdString(path), format, 95)) << name;
    return path;
  }
  // The file is closed when f goes out of scope, so the bytes are written out by the time the
  // caller opens the path.
  std::string WriteBytes(const char* name, const QByteArray& bytes) {
    std::string path = dir.filePath(name).toStdString();
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

TEST_F(DibSection, ReadsEveryKindByItsContentAndDrawsItAtThePoint) {
  struct Case {
    const char* name;
    const char* format;
    int tolerance;  // JPEG is lossy
  } cases[] = {
      {"MRDL_Login.jpg", "JPG", 30},
      {"MRDL_okcancelclose.bmp", "BMP", 0},
      {"picture.png", "PNG", 0},
      {"named-as-jpeg-but-png.jpg", "PNG", 0},
  };
  for (const Case& c : cases) {
    CDIBSectionLite picture;
    std::string path = Write(c.name, c.format);
    // The JPG case goes through LoadJpg, the others through Load. The PNG with a .jpg name can be
    // read only if the content decides and not the extension.
    ASSERT_TRUE(c.format[0] == 'J' ? picture.LoadJpg(path.c_str()) : picture.Load(path.c_str())) << c.name;
    EXPECT_FALSE(picture.IsEmpty()) << c.name;
    EXPECT_EQ(picture.GetSize(), CSize(40, 30)) << c.name;
    Canvas canvas(60, 40);
    // At (5, 5) the picture covers x 5 to 44 and y 5 to 34, and its halves meet at x 25. Canvas
    // point (10, 20) is then picture point (5, 15), red, and (40, 20) is (35, 15), blue.
    EXPECT_TRUE(picture.Draw(&canvas.dc, CPoint(5, 5))) << c.name;
    QImage shot = canvas.Picture();
    EXPECT_TRUE(Near(shot.pixelColor(10, 20), kRed, c.tolerance)) << c.name;
    EXPECT_TRUE(Near(shot.pixelColor(40, 20), kBlue, c.tolerance)) << c.name;
    EXPECT_EQ(shot.pixelColor(2, 2), skintest::Q(kGrey)) << c.name << ": outside the picture";
    EXPECT_EQ(shot.pixelColor(50, 20), skintest::Q(kGrey)) << c.name << ": outside the picture";
  }
  CDIBSectionLite again;
  // Reads the file which the first case of the table wrote.
  EXPECT_TRUE(again.LoadJPGFile(dir.filePath("MRDL_Login.jpg").toUtf8().constData()));
}

TEST_F(DibSection, StretchScalesTheWholePictureToTheRectangle) {
  CDIBSectionLite picture;
  ASSERT_TRUE(picture.LoadJpg(Write("ltzb.jpg", "JPG").c_str()));
  Canvas canvas(100, 80);
  // 40 x 30 becomes 80 x 60, a factor of 2, over x 10 to 89 and y 10 to 69. The halves meet at x
  // 50, so the points at 45 and 55 lie close to the seam but clear of blended pixels.
  EXPECT_TRUE(picture.Stretch(&canvas.dc, 10, 10, 80, 60));
  QImage shot = canvas.Picture();
  EXPECT_TRUE(Near(shot.pixelColor(20, 40), kRed, 30));
  EXPECT_TRUE(Near(shot.pixelColor(45, 40), kRed, 30));
  EXPECT_TRUE(Near(shot.pixelColor(55, 40), kBlue, 30));
  EXPECT_TRUE(Near(shot.pixelColor(85, 65), kBlue, 30));
  EXPECT_EQ(shot.pixelColor(5, 5), skintest::Q(kGrey));
  EXPECT_EQ(shot.pixelColor(95, 75), skintest::Q(kGrey));
  // A rectangle without width is refused.
  EXPECT_FALSE(picture.Stretch(&canvas.dc, 0, 0, 0, 10));
}

TEST_F(DibSection, DrawsAPartOfThePictureClippedToIt) {
  CDIBSectionLite picture;
  ASSERT_TRUE(picture.Load(Write("looks.bmp", "BMP").c_str()));
  Canvas canvas(60, 40);
  // The blue half alone at the origin.
  EXPECT_TRUE(picture.Draw(&canvas.dc, 0, 0, RECT{20, 0, 40, 30}));
  // A part reaching past the picture: only what exists is drawn, in place.
  EXPECT_TRUE(picture.Draw(&canvas.dc, CPoint(30, 0), RECT{10, 20, 30, 40}));
  QImage shot = canvas.Picture();
  EXPECT_EQ(shot.pixelColor(5, 5), skintest::Q(kBlue));
  // The first draw covers x 0 to 19 and the second begins at x 30, so this point lies in the gap.
  EXPECT_EQ(shot.pixelColor(25, 5), skintest::Q(kGrey));
  // The second part asks for picture rows 20 to 39, but the picture ends at row 29. Ten rows are
  // drawn, on canvas y 0 to 9, and the halves meet at x 40.
  EXPECT_EQ(shot.pixelColor(35, 5), skintest::Q(kRed));   // picture (15, 25)
  EXPECT_EQ(shot.pixelColor(45, 5), skintest::Q(kBlue));  // picture (25, 25)
  EXPECT_EQ(shot.pixelColor(35, 15), skintest::Q(kGrey)); // below the picture
  EXPECT_FALSE(picture.Draw(&canvas.dc, 0, 0, RECT{50, 0, 60, 10})) << "a part outside the picture";
}

TEST_F(DibSection, AFailedReadLeavesItEmptyAndNothingIsDrawn) {
  std::string good = Write("good.jpg", "JPG");
  QByteArray jpeg;
  {
    QFile f(QString::fromStdString(good));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    jpeg = f.readAll();
  }
  // The paths fail at different stages: nothing to open, no path at all, bytes of no picture kind,
  // a JPEG cut after 40 bytes, no bytes, and a directory.
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing file", dir.filePath("none.jpg").toStdString()},
      {"empty path", ""},
      {"text named as a picture", WriteBytes("text.jpg", "not a picture at all")},
      {"truncated JPEG", WriteBytes("cut.jpg", jpeg.left(40))},
      {"empty file", WriteBytes("empty.bmp", QByteArray())},
      {"a folder", dir.path().toStdString()},
  };
  for (const Case& c : cases) {
    CDIBSectionLite picture;
    // A good picture is loaded first, so the failed read must also drop what the holder had.
    ASSERT_TRUE(picture.Load(good.c_str()));
    EXPECT_FALSE(picture.LoadJpg(c.path.c_str())) << c.name;
    EXPECT_TRUE(picture.IsEmpty()) << c.name;
    EXPECT_EQ(picture.GetSize(), CSize(0, 0)) << c.name;
    EXPECT_EQ(picture.GetBitmap(), nullptr) << c.name;
    Canvas canvas(50, 40);
    EXPECT_FALSE(picture.Draw(&canvas.dc, CPoint(0, 0))) << c.name;
    EXPECT_FALSE(picture.Draw(&canvas.dc, 0, 0, RECT{0, 0, 10, 10})) << c.name;
    EXPECT_FALSE(picture.Stretch(&canvas.dc, 0, 0, 50, 40)) << c.name;
    QImage shot = canvas.Picture();
    // With tolerance 0 all 2000 pixels have to keep the grey they were filled with.
    EXPECT_EQ(skintest::CountNear(shot, kGrey, 0), 50 * 40) << c.name;
  }
  CDIBSectionLite none;
  EXPECT_FALSE(none.Load(nullptr));
  // With no picture held, the draw is turned down even without a context.
  EXPECT_FALSE(none.Draw(nullptr, CPoint(0, 0)));
}

TEST_F(DibSection, SetBitmapKeepsACopyOfThePicture) {
  CDIBSectionLite picture;
  {
    CBitmap source;
    // Attach gives the CBitmap ownership of the handle, so the source bitmap is deleted at the end
    // of the block.
    source.Attach(wp::ui::BitmapFromImage(TwoHalves()));
    EXPECT_TRUE(picture.SetBitmap(HBITMAP(source.GetSafeHandle())));
  }  // the source is gone; the copy stays
  EXPECT_EQ(picture.GetSize(), CSize(40, 30));
  Canvas canvas(40, 30);
  EXPECT_TRUE(picture.Draw(&canvas.dc, CPoint(0, 0)));
  EXPECT_EQ(canvas.Picture().pixelColor(30, 10), skintest::Q(kBlue));
  // The casts choose the overload: a handle here, a resource id below. A null handle also empties
  // a holder that had a picture.
  EXPECT_FALSE(picture.SetBitmap(HBITMAP(nullptr)));
  EXPECT_TRUE(picture.IsEmpty());
  EXPECT_FALSE(picture.SetBitmap(UINT(65000))) << "no such resource";
  EXPECT_TRUE(picture.IsEmpty());
}

}  // namespace
