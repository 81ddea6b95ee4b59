/*
 * Keeps an opaque RGB32 picture and paints it stretched to the widget's size. Shrinking uses a
 * cached, smoothly scaled copy of the whole picture. Enlarging scales only the source pixels
 * behind the exposed area. Every change to the picture goes through PictureChanged, which drops
 * the cache and schedules a repaint. Pointer moves are reported as whole widget pixels, and a
 * click is a left press followed by a left release inside the widget.
 */
#include "app/controls/stretch_image.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

// Mouse tracking makes moves report even with no button held.
StretchImage::StretchImage(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void StretchImage::SetPicture(const QImage& picture) {
  picture_ = picture.convertToFormat(QImage::Format_RGB32);
  PictureChanged();
}

void StretchImage::MakeBlankPicture() {
  // At least 1 by 1, so a control that has no size yet still gets a valid picture.
  picture_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  picture_.fill(Qt::white);
  PictureChanged();
}

void StretchImage::DrawAtOrigin(const QImage& bitmap) {
  if (!HasPicture()) MakeBlankPicture();
  {
    QPainter painter(&picture_);
    // Source mode copies pixels instead of blending them, so the bitmap replaces whatever lies
    // under it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, bitmap.convertToFormat(QImage::Format_RGB32));
  }
  PictureChanged();
}

void StretchImage::PictureChanged() {
  reduced_ = QImage();
  update();
}

void StretchImage::paintEvent(QPaintEvent* event) {
  if (!HasPicture() || width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  const QRect exposed = event->rect();
  // The reduced path is taken only when neither side is enlarged; a picture enlarged in one
  // direction and shrunk in the other goes through PaintEnlarged.
  if (width() <= picture_.width() && height() <= picture_.height())
    PaintReduced(painter, exposed);
  else
    PaintEnlarged(painter, exposed);
}

void StretchImage::PaintReduced(QPainter& painter, const QRect& exposed) {
  // The cache is rebuilt only when its size differs from the widget's, and a picture already of
  // the widget's size is used as it is.
  if (reduced_.size() != size())
    reduced_ = size() == picture_.size()
                   ? picture_
                   : picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  painter.drawImage(exposed, reduced_, exposed);
}

// A zoomed-in control can be thousands of pixels wide; only the source
// pixels behind the exposed rectangle are scaled, nearest neighbour.
void StretchImage::PaintEnlarged(QPainter& painter, const QRect& exposed) {
  const double sx = double(width()) / picture_.width();
  const double sy = double(height()) / picture_.height();
  // E.g. a picture 100 wide shown 400 wide gives sx = 4, and exposed columns 10..29 map to source
  // columns from floor(2.5) = 2 up to ceil(7.5) = 8.
  const int left = std::max(0, int(std::floor(exposed.left() / sx)));
  const int top = std::max(0, int(std::floor(exposed.top() / sy)));
  const int right = std::min(picture_.width(), int(std::ceil((exposed.right() + 1) / sx)));
  const int bottom = std::min(picture_.height(), int(std::ceil((exposed.bottom() + 1) / sy)));
  if (right <= left || bottom <= top) return;
  const QRect source(left, top, right - left, bottom - top);
  // The target starts at the scaled edge of the first whole source pixel, which may lie left of or
  // above the exposed area; the clip trims that overhang.
  const QRectF target(left * sx, top * sy, source.width() * sx, source.height() * sy);
  painter.setClipRect(exposed);
  painter.drawImage(target, picture_, QRectF(source));
}

// Positions are fractional on a scaled screen; the pixel under the pointer
// is the one the position lies in, so they are truncated, never rounded.
QPoint StretchImage::PixelAt(const QMouseEvent* event) {
  const QPointF at = event->position();
  return {static_cast<int>(at.x()), static_cast<int>(at.y())};
}

void StretchImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = PixelAt(event);
  emit MouseMoved(event->modifiers(), at.x(), at.y());
}

void StretchImage::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void StretchImage::mouseReleaseEvent(QMouseEvent* event) {
  // The release must also fall inside the widget for the click to count.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(PixelAt(event));
  pressed_ = false;
  if (click) emit Clicked();
}
