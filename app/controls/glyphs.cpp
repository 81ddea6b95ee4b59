/*
 * Draws the program's small pictures in code. The two magnifier glyphs differ only in the vertical
 * bar of the plus. The radius picture is a seven-by-seven grid of cells, coloured and numbered by
 * their square ring around the centre. The crosshair is copied from an RGB pixel table, with one
 * colour made fully transparent.
 */
#include "app/controls/glyphs.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "frames/crosshair_picture.h"

namespace zorn {
namespace {

constexpr int kGlyphSize = 24;

QPixmap Magnifier(bool plus) {
  QImage glyph(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
  // The handle is drawn first so that the lens's filled circle covers its inner end.
  painter.drawLine(QPointF(15.5, 15.5), QPointF(21.5, 21.5));
  painter.setPen(QPen(Qt::black, 1.8));
  painter.setBrush(QColor(214, 234, 255));
  painter.drawEllipse(QPointF(9.5, 9.5), 7.0, 7.0);
  // Antialiasing is off for the bars so they stay crisp two-pixel strokes.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(6, 9, 8, 2), Qt::black);
  if (plus) painter.fillRect(QRect(9, 6, 2, 8), Qt::black);
  return QPixmap::fromImage(glyph);
}

constexpr int kRadiusCells = 7;

}  // namespace

QPixmap ZoomInGlyph() { return Magnifier(true); }
QPixmap ZoomOutGlyph() { return Magnifier(false); }

QImage RadiusPicture(int height) {
  // A whole-number cell size keeps every cell on pixel boundaries; e.g. height 100 gives 99 / 7 =
  // 14 and side 7 * 14 + 1 = 99.
  const int cellSize = (height - 1) / kRadiusCells;
  const int side = kRadiusCells * cellSize + 1;  // the cells and a closing line
  QImage picture(side, side, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  const QColor ringColours[] = {QColor(255, 96, 96), QColor(255, 200, 120), QColor(255, 244, 160),
                                QColor(200, 232, 255)};
  QFont font = painter.font();
  // The text is three quarters of a cell high, and at least one pixel for a tiny height.
  font.setPixelSize(std::max(1, cellSize * 3 / 4));
  font.setBold(true);
  painter.setFont(font);
  const int centre = kRadiusCells / 2;
  for (int row = 0; row < kRadiusCells; ++row)
    for (int column = 0; column < kRadiusCells; ++column) {
      // Chebyshev distance from the centre: with centre 3, the cell at row 0, column 5 is ring
      // max(3, 2) = 3, the last of the four colours.
      const int ring = std::max(std::abs(row - centre), std::abs(column - centre));
      const QRect cell(column * cellSize, row * cellSize, cellSize, cellSize);
      painter.fillRect(cell, ringColours[ring]);
      painter.setPen(Qt::gray);
      painter.drawRect(cell);
      painter.setPen(Qt::black);
      painter.drawText(cell.adjusted(1, 1, 0, 0), Qt::AlignCenter, QString::number(ring));
    }
  // The ring borders, drawn over the cell grid.
  painter.setPen(QPen(Qt::black, 1));
  for (int ring = 0; ring <= centre; ++ring) {
    // Ring r's square starts r cells before the centre and spans 2r + 1 cells; ring 0 is just the
    // centre cell.
    const int first = (centre - ring) * cellSize;
    const int extent = (2 * ring + 1) * cellSize;
    painter.drawRect(first, first, extent, extent);
  }
  return picture;
}

QImage CrosshairImage() {
  const CrosshairPixels pixels = CrosshairPicture();
  QImage image(kCrosshairSize, kCrosshairSize, QImage::Format_ARGB32);
  for (int y = 0; y < kCrosshairSize; ++y)
    for (int x = 0; x < kCrosshairSize; ++x) {
      // The table is row-major, kCrosshairSize pixels to a row.
      const RgbTriple p = pixels[static_cast<std::size_t>(y * kCrosshairSize + x)];
      const int alpha = p == kCrosshairSeeThrough ? 0 : 255;
      image.setPixel(x, y, qRgba(p.red, p.green, p.blue, alpha));
    }
  return image;
}

}  // namespace zorn
