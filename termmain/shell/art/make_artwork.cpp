// Paints the terminal's pictures at build time: the skin of the sign-on
// dialog and of the main frame (files of the ViewSet folder, where the
// profile finds them) and the bitmaps of the program's own resources. The
// pictures are drawn in code so that the tree carries no binary files.
//
//   make_artwork <output folder>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>

#include <cstdio>
#include <cstring>
#include <string>

#include "toolbar_art.h"

namespace {

// Shared by several pictures, most of which take lighter() shades of them, so a change here moves
// the title bar, caption buttons, sign-on header and quick-search picture together. lighter(170)
// multiplies the brightness by 1.7: kDeep's brightest channel goes from 38 to about 64.
const QColor kInk(40, 30, 10);
const QColor kGold(214, 170, 76);
const QColor kDeep(18, 24, 38);

// Sizes are in pixels, not points, so text fills the same area whatever resolution the platform
// reports. The size must be above 0. Where the face is not installed, Qt substitutes another and
// the captions change their look and width.
QFont Song(int pixels, bool bold = false) {
  QFont f(QStringLiteral("AR PL UMing CN"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Makes the target folder first, so the output tree may start out empty. The result of mkpath is
// not looked at, because a folder that could not be made shows up as a failed save just after.
// Quality decides how much detail a JPG loses; PNG pixels are kept exactly.
bool Save(const QImage& image, const QString& path, const char* format, int quality = 92) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (image.save(path, format, quality)) return true;
  std::fprintf(stderr, "make_artwork: cannot write %s\n", qPrintable(path));
  return false;
}

// Runs from the top row to the bottom row of the rectangle. fillRect takes the gradient directly,
// so the painter's own pen and brush stay as the caller set them and can be used straight
// afterwards.
void Gradient(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(r, g);
}

// The pop-up notice: a dark card with a gold title band.
QImage NoticeBack() {
  QImage img(249, 166, QImage::Format_RGB32);
  QPainter p(&img);
  Gradient(p, img.rect(), QColor(36, 46, 70), QColor(16, 20, 32));
  Gradient(p, QRect(0, 0, 249, 12), kGold.lighter(120), kGold);
  p.setPen(kGold);
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size. Shrinking 249 x
  // 166 by one puts the right edge at x 248 and the lower edge at y 165, the last column and row;
  // unshrunk they would fall outside the picture. The frame comes after both gradients, which
  // would otherwise cover it.
  p.drawRect(img.rect().adjusted(0, 0, -1, -1));
  p.setPen(QColor(80, 96, 130));
  p.drawLine(17, 51, 232, 51);
  return img;
}

// The sign-on dialog's background: a title area, a panel for the fields
// and the hotline at the foot.
QImage LoginBack() {
  QImage img(640, 336, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Gradient(p, img.rect(), QColor(250, 240, 214), QColor(226, 204, 150));
  Gradient(p, QRect(0, 0, 640, 64), kDeep.lighter(160), kDeep);
  p.setPen(kGold);
  p.setFont(Song(28, true));
  p.drawText(QRect(24, 0, 600, 64), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("MeriKorvane 行情分析终端"));
  QPainterPath chart;
  chart.moveTo(380, 300);
  const int ys[] = {280, 292, 262, 270, 240, 252, 220, 232, 204, 214};
  // Ten points 24 pixels apart, from x 390 to 606. Since y grows downwards, the falling numbers
  // draw a rising curve. No brush is set, so the open path is stroked and not filled.
  for (int i = 0; i < 10; ++i) chart.lineTo(390 + i * 24, ys[i]);
  p.setPen(QPen(QColor(190, 60, 40, 160), 3));
  p.drawPath(chart);
  p.setPen(QColor(150, 120, 60));
  p.drawRect(img.rect().adjusted(0, 0, -1, -1));
  return img;
}

// One strip of button looks: OK and Cancel (77 x 25, rows normal, hover,
// pressed, disabled at y 0, 26, 53, 80) and the close box (23 x 20 at
// x 156, disabled, pressed, hover, normal at y 8, 35, 62, 87).
QImage SignOnButtons() {
  // The height of 107 comes from the lowest close box, 87 + 20; the width leaves one spare column
  // after 156 + 23.
  QImage img(180, 107, QImage::Format_RGB32);
  // Magenta shows wherever no button is painted, such as column 77 between the two captions and
  // the rows between the states. Whoever cuts the strip must use the exact cell sizes to keep it
  // out.
  img.fill(QColor(255, 0, 255));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor looks[4][2] = {{QColor(196, 150, 60), QColor(150, 100, 30)},
                              {QColor(230, 186, 90), QColor(180, 130, 50)},
                              {QColor(140, 96, 30), QColor(110, 70, 20)},
                              {QColor(190, 190, 190), QColor(150, 150, 150)}};
  const int rows[4] = {0, 26, 53, 80};
  const QString captions[2] = {QStringLiteral("登陆"), QStringLiteral("取消")};
  for (int b = 0; b < 2; ++b) {
    for (int s = 0; s < 4; ++s) {
      // Buttons are 77 wide but 78 apart, so Cancel starts at x 78. The state index picks the row
      // and the colour pair together; the order in both arrays has to stay the same.
      QRect r(78 * b, rows[s], 77, 25);
      Gradient(p, r, looks[s][0], looks[s][1]);
      p.setPen(s == 3 ? QColor(110, 110, 110) : kInk);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      p.setPen(s == 3 ? QColor(120, 120, 120) : QColor(255, 250, 236));
      p.setFont(Song(14, true));
      p.drawText(r, Qt::AlignCenter, captions[b]);
    }
  }
  // The close box runs from bottom to top: state 0, normal, lies at y 87 and state 3, disabled, at
  // y 8. The fill colours follow the state index and not the position in the picture.
  const int closeRows[4] = {87, 62, 35, 8};  // normal, hover, pressed, disabled
  const QColor closeFill[4] = {QColor(150, 60, 40), QColor(200, 80, 50), QColor(110, 40, 30), QColor(160, 160, 160)};
  for (int s = 0; s < 4; ++s) {
    QRect r(156, closeRows[s], 23, 20);
    p.fillRect(r, closeFill[s]);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    // The cross is inset 7 pixels at the sides and 6 above and below, running from x 163 to 171
    // within the box. Two-pixel white strokes keep it readable on all four fills.
    p.drawLine(r.left() + 7, r.top() + 6, r.right() - 7, r.bottom() - 6);
    p.drawLine(r.right() - 7, r.top() + 6, r.left() + 7, r.bottom() - 6);
  }
  return img;
}

// The main frame's skin: the title bar, its caption buttons, the close box
// of a maximised child and the tool-bar background.
QImage TitleBack() {
  QImage img(800, 26, QImage::Format_RGB32);
  QPainter p(&img);
  Gradient(p, img.rect(), kDeep.lighter(170), kDeep);
  p.setPen(kGold);
  // Lies on the last of the 26 rows, so the gold line forms the lower edge of the bar.
  p.drawLine(0, 25, 799, 25);
  return img;
}

QImage CaptionButtons() {
  // Minimise, maximise, restore and close, 26 x 20 each, in normal and hover
  // rows.
  QImage img(104, 40, QImage::Format_RGB32);
  QPainter p(&img);
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 4; ++i) {
      // The column gives the button and the row the state: close in hover starts at (78, 20).
      QRect r(i * 26, row * 20, 26, 20);
      Gradient(p, r, row ? kGold.lighter(130) : kDeep.lighter(200), row ? kGold : kDeep.lighter(140));
      p.setPen(QPen(QColor(240, 232, 210), 2));
      // The sign's area is what remains of 26 x 20 after the insets, 10 x 8 pixels in the middle
      // of the cell.
      QRect g = r.adjusted(8, 6, -8, -6);
      // The index chooses the sign: a line at the foot for minimise, a frame for maximise, a
      // smaller frame for restore and a cross for close.
      if (i == 0) p.drawLine(g.bottomLeft(), g.bottomRight());
      if (i == 1) p.drawRect(g);
      if (i == 2) p.drawRect(g.adjusted(2, 0, 0, -2));
      if (i == 3) {
        p.drawLine(g.topLeft(), g.bottomRight());
        p.drawLine(g.topRight(), g.bottomLeft());
      }
    }
  }
  return img;
}

QImage CloseChild() {
  QImage img(16, 14, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(img.rect(), QColor(150, 60, 40));
  p.setPen(QPen(QColor(255, 255, 255), 2));
  // Both strokes span x 4 to 11 and y 3 to 10, which leaves equal margins left and right and above
  // and below in the 16 x 14 box.
  p.drawLine(4, 3, 11, 10);
  p.drawLine(11, 3, 4, 10);
  return img;
}

// The leader pane's backgrounds: red for a leader, yellow for a follower,
// green for a tail, a band of three rising bars of the same hue on each.
QImage LeaderPicture(const QColor& base) {
  QImage img(160, 90, QImage::Format_RGB32);
  QPainter p(&img);
  Gradient(p, img.rect(), base.lighter(115), base.darker(130));
  // Without a pen each rectangle covers just its own size; an outline would add a pixel to the
  // bars' width and height.
  p.setPen(Qt::NoPen);
  p.setBrush(base.lighter(150));
  // Top and height change by the same 18 pixels, so the bars share a base at y 84: 70 + 14, 52 +
  // 32 and 34 + 50. Changing one of the two steps alone would lift the bars off that line.
  for (int i = 0; i < 3; ++i) p.drawRect(QRect(96 + i * 20, 70 - i * 18, 14, 14 + i * 18));
  return img;
}

QImage ToolBack() {
  QImage img(64, 40, QImage::Format_RGB32);
  QPainter p(&img);
  Gradient(p, img.rect(), QColor(54, 60, 78), QColor(30, 34, 46));
  return img;
}

// The program's icon: a candlestick on the frame's colours.
QImage AppIcon() {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(kDeep);
  p.setPen(kGold);
  // The one-pixel margin leaves room for the smoothed outline, which would be clipped at the
  // picture's edge. Outside the rounded corners the icon stays transparent.
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  p.setPen(QPen(QColor(220, 60, 40), 2));
  p.drawLine(11, 6, 11, 26);
  // The body starts three pixels left of its wick and is seven wide, so the wick at x 11 runs
  // through the middle of columns 8 to 14. The green candle repeats this around x 21.
  p.fillRect(QRect(8, 10, 7, 10), QColor(220, 60, 40));
  p.setPen(QPen(QColor(40, 170, 90), 2));
  p.drawLine(21, 8, 21, 24);
  p.fillRect(QRect(18, 12, 7, 8), QColor(40, 170, 90));
  return img;
}

// The drawing palette's glyphs: each tool drawn as a line of its kind.
bool DrawToolGlyph(QPainter& p, const char* name, const QRectF& r, const QColor& ink, const QColor& up,
                   const QColor& down) {
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  const double l = r.left(), t = r.top(), w = r.width(), h = r.height();
  // Places a point by fractions of the glyph's area, (0, 0) at the top left and (1, 1) at the
  // bottom right. For a 10 x 10 area at (2, 2), at(0.5, 0.5) is (7, 7). The shapes below therefore
  // scale with the button.
  auto at = [&](double x, double y) { return QPointF(l + w * x, t + h * y); };
  // Fills an arrow head at tip, pointing away from the second point. u is the unit direction and n
  // its perpendicular; in an area 10 wide the base lies 3.5 behind the tip and is 3.6 across. Two
  // equal points have no direction and would divide by zero, hence the early return.
  auto head = [&](QPointF tip, QPointF from) {
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    if (len <= 0) return;
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF tri;
    tri << tip << tip - u * (w * 0.35) + n * (w * 0.18) << tip - u * (w * 0.35) - n * (w * 0.18);
    // The head takes the pen's present colour, so the caller has to choose the pen first. The
    // brush is cleared afterwards, which keeps later outlines hollow.
    p.setBrush(p.pen().color());
    p.drawPolygon(tri);
    p.setBrush(Qt::NoBrush);
  };
  if (is("pointer")) {
    QPolygonF arrow;
    arrow << at(0.2, 0.05) << at(0.2, 0.85) << at(0.42, 0.65) << at(0.58, 0.95) << at(0.7, 0.88) << at(0.55, 0.6)
          << at(0.82, 0.6);
    p.setBrush(QColor(235, 235, 235));
    p.setPen(QPen(Qt::black, 1));
    p.drawPolygon(arrow);
  } else if (is("hline")) {
    p.drawLine(at(0, 0.5), at(1, 0.5));
  } else if (is("vline")) {
    p.drawLine(at(0.5, 0), at(0.5, 1));
  } else if (is("straight")) {
    p.drawLine(at(0, 1), at(1, 0));
  } else if (is("segment")) {
    p.drawLine(at(0.1, 0.85), at(0.9, 0.15));
    p.setBrush(ink);
    for (QPointF c : {at(0.1, 0.85), at(0.9, 0.15)}) p.drawEllipse(c, w * 0.1, w * 0.1);
  } else if (is("arrow") || is("twoarrow")) {
    p.drawLine(at(0.1, 0.85), at(0.9, 0.15));
    head(at(0.9, 0.15), at(0.1, 0.85));
    if (is("twoarrow")) head(at(0.1, 0.85), at(0.9, 0.15));
  } else if (is("parallel")) {
    p.drawLine(at(0, 0.6), at(0.7, 0));
    p.drawLine(at(0.3, 1), at(1, 0.4));
  } else if (is("rails")) {
    // Four uprights 0.25 apart whose tops alternate between 0.2 and 0.4 of the height.
    for (int i = 0; i < 4; ++i) p.drawLine(at(0.1 + 0.25 * i, 1), at(0.1 + 0.25 * i, 0.2 + 0.2 * (i % 2)));
    p.drawLine(at(0, 0.5), at(1, 0.5));
  } else if (is("goldarc")) {
    // The rectangle's centre works out at (0.1, 1) for each k, so the three arcs are concentric
    // and k acts as their radius. Qt counts angles in sixteenths of a degree: 90 * 16 is a quarter
    // turn, from the right up to the top.
    for (double k : {0.4, 0.7, 1.0}) p.drawArc(QRectF(l - w * k + w * 0.1, t + h - h * k, w * k * 2, h * k * 2), 0, 90 * 16);
  } else if (is("goldfan")) {
    for (double y : {0.0, 0.35, 0.6}) p.drawLine(at(0.05, 0.95), at(1, y));
  } else if (is("goldpredict")) {
    p.drawLine(at(0, 0.8), at(0.4, 0.2));
    p.drawLine(at(0.4, 0.2), at(0.6, 0.6));
    // The last leg changes to a dotted line in the up colour, which sets it apart from the two
    // solid legs before it.
    p.setPen(QPen(up, 1, Qt::DotLine));
    p.drawLine(at(0.6, 0.6), at(1, 0.0));
  } else if (is("cycle")) {
    for (double x : {0.1, 0.35, 0.6, 0.85}) p.drawLine(at(x, 0), at(x, 1));
  } else if (is("numbers")) {
    // The gaps widen from 0.15 to 0.2 to 0.3, unlike the even spacing of the cycle glyph.
    for (double x : {0.05, 0.2, 0.4, 0.7}) p.drawLine(at(x, 0.1), at(x, 1));
    p.drawLine(at(0, 0.1), at(1, 0.1));
  } else if (is("goldsplit") || is("goldtime")) {
    const bool time = is("goldtime");
    for (double k : {0.0, 0.38, 0.62, 1.0}) {
      // The two outer lines take the ink colour and the inner ones, at 0.38 and 0.62, the up
      // colour. Comparing the doubles exactly works here because k comes straight from the same
      // literals.
      p.setPen(QPen(k == 0.0 || k == 1.0 ? ink : up, 1));
      if (time)
        p.drawLine(at(k, 0), at(k, 1));
      else
        p.drawLine(at(0, k), at(1, k));
    }
  } else if (is("uparrow") || is("downarrow")) {
    const bool upward = is("uparrow");
    p.setPen(QPen(upward ? up : down, std::max(1.0, w / 8)));
    // The shaft stops at 0.3, inside the head, whose base lies near 0.4 in a square cell; the two
    // join without a gap. The down arrow mirrors these numbers.
    p.drawLine(at(0.5, upward ? 0.95 : 0.05), at(0.5, upward ? 0.3 : 0.7));
    head(at(0.5, upward ? 0.05 : 0.95), at(0.5, upward ? 0.95 : 0.05));
  } else if (is("eraseall")) {
    p.setPen(QPen(up, std::max(1.0, w / 8)));
    p.drawLine(at(0.1, 0.1), at(0.9, 0.9));
    p.drawLine(at(0.9, 0.1), at(0.1, 0.9));
  } else if (is("thick")) {
    p.setPen(QPen(ink, std::max(2.0, h / 4)));
    p.drawLine(at(0, 0.5), at(1, 0.5));
  } else {
    // Reached before anything is drawn, so Glyph can still put its own fallback in the cell.
    return false;
  }
  return true;
}

// One button's glyph in a cell of the strip: light gold on the dark skin,
// deep colours on the light button face.
void Glyph(QPainter& p, const char* name, const QRectF& cell, ToolBarGround ground) {
  // Takes 12 percent off each side: a 16-pixel cell leaves about 12.2 pixels, and the pen below
  // comes out about 1.2 wide.
  const QRectF r = cell.adjusted(cell.width() * 0.12, cell.height() * 0.12, -cell.width() * 0.12,
                                 -cell.height() * 0.12);
  const bool skin = ground == ToolBarGround::kSkin;
  const QColor ink = skin ? QColor(240, 200, 90) : QColor(110, 72, 0);
  const QColor up = skin ? QColor(220, 60, 40) : QColor(190, 20, 10);
  const QColor down = skin ? QColor(40, 170, 90) : QColor(0, 110, 40);
  const QColor cool = skin ? QColor(110, 170, 240) : QColor(20, 80, 180);
  p.setRenderHint(QPainter::Antialiasing);
  // Brush and pen are set anew for each glyph because the branches change them and do not restore
  // them. Without this a strip's next button would inherit the last one's fill and colour.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, std::max(1.0, r.width() / 10)));
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  auto text = [&](const QString& t) {
    // A single character may take 0.9 of the height; longer text gets 0.62 so that it fits the
    // width as well.
    QFont f = Song(int(r.height() * (t.size() > 1 ? 0.62 : 0.9)), true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, t);
  };
  if (is("gear")) {
    // The insets leave a radius of 0.3 of the width. The eight teeth, 45 degrees apart, start just
    // outside at 0.32 and end at 0.5, the edge of the area.
    p.drawEllipse(r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2));
    for (int i = 0; i < 8; ++i) {
      QPointF c = r.center();
      double a = i * 3.14159265 / 4;
      p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.32,
                 c + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.5);
    }
  } else if (is("windows") || is("grid") || is("blocks")) {
    // Squares per side: three for the grid, two for the others. Each square gives up two pixels of
    // its share and moves in by one, which makes the gaps.
    const int n = is("grid") ? 3 : 2;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        p.drawRect(QRectF(r.left() + i * r.width() / n + 1, r.top() + j * r.height() / n + 1, r.width() / n - 2,
                          r.height() / n - 2));
  } else if (is("wave") || is("line") || is("index")) {
    QPainterPath path;
    path.moveTo(r.left(), r.center().y());
    // Odd steps go up and even ones down, with the height varying in thirds of 0.3: step 1 rises
    // by 0.2 of the height, step 2 drops by 0.3, step 3 rises by 0.1.
    for (int i = 1; i <= 8; ++i)
      path.lineTo(r.left() + r.width() * i / 8, r.center().y() + ((i % 2) ? -1 : 1) * r.height() * 0.3 * (i % 3 + 1) / 3);
    p.setPen(QPen(is("index") ? cool : ink, std::max(1.0, r.width() / 10)));
    p.drawPath(path);
  } else if (is("clock")) {
    p.drawEllipse(r);
    p.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.2));
    p.drawLine(r.center(), QPointF(r.right() - r.width() * 0.25, r.center().y()));
  } else if (is("rank") || is("list")) {
    for (int i = 0; i < 4; ++i) {
      const double y = r.top() + r.height() * (i + 0.5) / 4;
      // For rank the four lines shorten from full width to 0.8, 0.6 and 0.4; for list they all
      // keep the full width.
      p.drawLine(QPointF(r.left(), y), QPointF(r.left() + r.width() * (is("rank") ? 1.0 - i * 0.2 : 1.0), y));
    }
  } else if (is("candle")) {
    p.fillRect(QRectF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.3, r.width() * 0.3, r.height() * 0.4), up);
    p.fillRect(QRectF(r.left() + r.width() * 0.6, r.top() + r.height() * 0.2, r.width() * 0.3, r.height() * 0.5), down);
  } else if (is("download") || is("open")) {
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom() - r.height() * 0.2));
    p.drawLine(QPointF(r.left() + r.width() * 0.25, r.center().y()), QPointF(r.center().x(), r.bottom() - r.height() * 0.2));
    p.drawLine(QPointF(r.right() - r.width() * 0.25, r.center().y()), QPointF(r.center().x(), r.bottom() - r.height() * 0.2));
    p.drawLine(r.bottomLeft(), r.bottomRight());
  } else if (is("palette")) {
    p.setBrush(up);
    p.drawEllipse(QRectF(r.left(), r.top(), r.width() / 2, r.height() / 2));
    p.setBrush(down);
    p.drawEllipse(QRectF(r.center().x(), r.top(), r.width() / 2, r.height() / 2));
    p.setBrush(cool);
    p.drawEllipse(QRectF(r.left() + r.width() / 4, r.center().y(), r.width() / 2, r.height() / 2));
  } else if (is("page") || is("info") || is("help")) {
    p.drawRect(r);
    text(is("help") ? QStringLiteral("?") : is("info") ? QStringLiteral("i") : QStringLiteral("F"));
  } else if (std::strncmp(name, "digit", 5) == 0) {
    // The periods' minutes in a narrow bold sans, as tall as the cell
    // allows: two digits must read in a 16-pixel button.
    QFont f(QStringLiteral("Liberation Sans Narrow"));
    f.setPixelSize(int(cell.height() * 0.8));
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    // The text is whatever follows the five-letter prefix, so a name like digit15 draws 15. It is
    // centred in the whole cell and not in the inset area, to gain size.
    p.drawText(cell, Qt::AlignCenter, QString::fromLatin1(name + 5));
  } else if (is("day") || is("week") || is("month")) {
    // A Hei face keeps its strokes whole at the size of a small button.
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPixelSize(int(cell.height() * 0.8));
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(cell, Qt::AlignCenter,
               is("day") ? QStringLiteral("日") : is("week") ? QStringLiteral("周") : QStringLiteral("月"));
  } else if (is("star")) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
      // Starts at minus 90 degrees, straight up because y grows downwards, and turns 36 degrees a
      // step. Even points lie at 0.5 of the width and odd ones at 0.22, which gives five tips.
      const double a = -3.14159265 / 2 + i * 3.14159265 / 5, d = (i % 2 ? 0.22 : 0.5) * r.width();
      star << r.center() + QPointF(std::cos(a) * d, std::sin(a) * d);
    }
    p.setBrush(ink);
    p.drawPolygon(star);
  } else if (is("folder")) {
    p.drawRect(r.adjusted(0, r.height() * 0.25, 0, 0));
    p.drawLine(r.topLeft() + QPointF(0, r.height() * 0.25), r.topLeft() + QPointF(r.width() * 0.4, r.height() * 0.1));
  } else if (is("plug") || is("unplug")) {
    p.setPen(QPen(is("plug") ? down : up, std::max(1.0, r.width() / 8)));
    p.drawLine(r.bottomLeft(), r.topRight());
    p.drawEllipse(QRectF(r.center().x() - 2, r.center().y() - 2, 4, 4));
  } else if (is("key")) {
    p.drawEllipse(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.45));
    p.drawLine(r.center(), r.bottomRight());
  } else if (is("save")) {
    p.drawRect(r);
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.5, r.height() * 0.35));
  } else if (is("home")) {
    QPolygonF roof;
    roof << QPointF(r.left(), r.center().y()) << QPointF(r.center().x(), r.top()) << QPointF(r.right(), r.center().y());
    p.drawPolyline(roof);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.center().y(), r.width() * 0.6, r.height() / 2));
  } else if (DrawToolGlyph(p, name, r, ink, up, down)) {
  } else {
    // A name that neither function knows becomes a plain circle. No error is raised, so a misspelt
    // name in the art table can be noticed just by looking at the strip.
    p.drawEllipse(r);
  }
}

// A tool bar's strip: one cell per button (separators take none) on the
// grey the bars take as transparent.
QImage ToolBarStrip(const ToolBarArt& bar) {
  int n = 0;
  for (const auto& b : bar.buttons) n += b.first != 0;
  // At least one cell, since an image of width 0 is null and could not be saved; a bar of
  // separators alone gives one blank grey cell.
  QImage img(std::max(1, n) * bar.width, bar.height, QImage::Format_RGB32);
  img.fill(QColor(192, 192, 192));
  QPainter p(&img);
  int i = 0;
  for (const auto& b : bar.buttons) {
    // i moves on for real buttons alone, which keeps it in step with the count above. Button,
    // separator, button at 16 pixels makes a strip 32 wide with the second glyph at x 16.
    if (b.first == 0) continue;
    Glyph(p, b.second, QRectF(i * bar.width, 0, bar.width, bar.height), bar.ground);
    ++i;
  }
  return img;
}

// The chart's cursors, 32 x 32 with a clear background: drawing (361), on
// a line's handle (362), on a line (365), drag-scrolling (372).
QImage CursorPicture(int id) {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Strokes the path twice, three pixels in black and then one in white, so the cursor stays
  // visible on dark and light charts. The brush in force fills the shape as well; the two line
  // cursors set none and stay hollow.
  auto outlined = [&](const QPainterPath& path) {
    p.setPen(QPen(Qt::black, 3));
    p.drawPath(path);
    p.setPen(QPen(Qt::white, 1));
    p.drawPath(path);
  };
  QPainterPath path;
  if (id == 361) {
    // A pencil whose tip is the hot spot (1, 30).
    path.moveTo(1, 30);
    path.lineTo(5, 20);
    path.lineTo(22, 3);
    path.lineTo(28, 9);
    path.lineTo(11, 26);
    path.closeSubpath();
    p.setBrush(QColor(240, 200, 90));
    outlined(path);
  } else if (id == 362) {
    // A square handle with a cross through it, centred.
    path.addRect(11, 11, 10, 10);
    path.moveTo(16, 2);
    path.lineTo(16, 30);
    path.moveTo(2, 16);
    path.lineTo(30, 16);
    outlined(path);
  } else if (id == 365) {
    // Four arrows: the line moves.
    path.moveTo(16, 2);
    path.lineTo(16, 30);
    path.moveTo(2, 16);
    path.lineTo(30, 16);
    for (auto [x, y, dx, dy] : {std::array<int, 4>{16, 2, 1, 0}, {16, 30, 1, 0}, {2, 16, 0, 1}, {30, 16, 0, 1}}) {
      // sx and sy point from a tip towards the middle, and dx and dy run across the shaft. For the
      // tip (16, 2) the barbs start at (12, 7) and (20, 7).
      const int sx = x == 2 ? 1 : x == 30 ? -1 : 0, sy = y == 2 ? 1 : y == 30 ? -1 : 0;
      path.moveTo(x + sx * 5 - dx * 4, y + sy * 5 - dy * 4);
      path.lineTo(x, y);
      path.lineTo(x + sx * 5 + dx * 4, y + sy * 5 + dy * 4);
    }
    outlined(path);
  } else {
    // An open hand.
    path.addRoundedRect(8, 12, 16, 16, 4, 4);
    // Four fingers three wide, one every four pixels from x 8. Their tops alternate between y 4
    // and 6, and they reach down past y 12, where the palm begins. This branch serves 372 and any
    // id not named above.
    for (int i = 0; i < 4; ++i) path.addRoundedRect(8 + i * 4, 4 + (i % 2) * 2, 3, 10, 1.5, 1.5);
    p.setBrush(QColor(235, 235, 235));
    outlined(path);
  }
  return img;
}

QImage QuickSearchPicture() {
  QImage img(220, 20, QImage::Format_RGB32);
  QPainter p(&img);
  Gradient(p, img.rect(), kDeep.lighter(170), kDeep);
  p.setPen(kGold);
  p.setFont(Song(13, true));
  // The left inset of 6 pixels keeps the text off the picture's edge.
  p.drawText(img.rect().adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("快捷键盘精灵"));
  return img;
}

// The 16 x 16 icons of the download manager's task states, on a clear
// ground: waiting (a clock), running (an arrow down), done (a tick) and
// failed (a cross).
QImage TaskIcon(const char* state) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const std::string s = state;
  if (s == "waiting") {
    p.setPen(QPen(QColor(200, 200, 210), 1.5));
    p.setBrush(QColor(90, 98, 112));
    // The circle spans 1.5 to 14.5 and so is centred on (8, 8), where both hands start. The
    // half-pixel offsets also leave room for the pen inside the 16 pixels.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
  } else if (s == "running") {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 150, 240));
    p.drawRect(QRectF(6, 1, 4, 7));
    // The head begins at y 7, one pixel above the end of the shaft, so no seam shows between them.
    p.drawPolygon(QPolygonF({QPointF(2, 7), QPointF(14, 7), QPointF(8, 14)}));
  } else if (s == "done") {
    p.setPen(QPen(QColor(60, 200, 90), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
  } else {
    // Any state other than the three names above gets the cross; "failed" itself is never
    // compared.
    p.setPen(QPen(QColor(230, 70, 60), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  // Lets the tool run on a build machine without a display; a platform already chosen in the
  // environment wins. It has to happen before the application object is built, as that is when Qt
  // picks its platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Needed before any text is drawn, since fonts depend on it. It also takes Qt's own options out
  // of argc and argv, so the check below counts what is left.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_artwork <output folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  // Save stands on the right of &= and so runs even after an earlier failure. One run reports all
  // the files it could not write, and the exit code turns to 1 at the end.
  ok &= Save(NoticeBack(), out + "/res/notice_back.png", "PNG");
  ok &= Save(AppIcon(), out + "/res/app_icon.png", "PNG");
  ok &= Save(LoginBack(), out + "/ViewSet/MRDL_Login.jpg", "JPG");
  // BMP keeps the magenta and the hard button edges exact, where JPG would blur them into each
  // other.
  ok &= Save(SignOnButtons(), out + "/ViewSet/MRDL_okcancelclose.bmp", "BMP");
  ok &= Save(TitleBack(), out + "/ViewSet/Title.jpg", "JPG");
  ok &= Save(CaptionButtons(), out + "/ViewSet/Btns.jpg", "JPG");
  ok &= Save(CloseChild(), out + "/ViewSet/CloseChild.jpg", "JPG");
  ok &= Save(ToolBack(), out + "/ViewSet/ToolBack.jpg", "JPG");
  ok &= Save(LeaderPicture(QColor(200, 30, 30)), out + "/ViewSet/LTZB_LT.jpg", "JPG");
  ok &= Save(LeaderPicture(QColor(210, 180, 20)), out + "/ViewSet/LTZB_GF.jpg", "JPG");
  ok &= Save(LeaderPicture(QColor(30, 150, 50)), out + "/ViewSet/LTZB_LW.jpg", "JPG");
  ok &= Save(QuickSearchPicture(), out + "/res/quick_search.png", "PNG");
  for (const char* state : {"waiting", "running", "done", "failed"})
    ok &= Save(TaskIcon(state), out + "/res/task_" + state + ".png", "PNG");
  for (const ToolBarArt& bar : TerminalToolBars()) {
    // The resource id alone names the file, so two bars with the same id would overwrite each
    // other's strip.
    ok &= Save(ToolBarStrip(bar), out + "/res/toolbar_" + QString::number(bar.resourceId) + ".png", "PNG");
  }
  for (int cursor : {361, 362, 365, 372})
    ok &= Save(CursorPicture(cursor), out + "/res/cursor_" + QString::number(cursor) + ".png", "PNG");
  return ok ? 0 : 1;
}
