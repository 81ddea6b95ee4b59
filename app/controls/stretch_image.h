#pragma once
// A picture control that stretches its picture to its own size and reports
// pointer moves and clicks in its own pixels (origin at its top-left corner,
// whatever the scrolling of the box it sits in).

#include <QImage>
#include <QWidget>

class StretchImage : public QWidget {
  Q_OBJECT

 public:
  explicit StretchImage(QWidget* parent = nullptr);

  bool HasPicture() const { return !picture_.isNull(); }
  const QImage& Picture() const { return picture_; }
  // Stored as opaque 32-bit whatever the format given.
  void SetPicture(const QImage& picture);
  // A white picture of the control's own size.
  void MakeBlankPicture();
  // Draws a bitmap at (0, 0) onto the picture, making a blank one first if
  // there is none yet.  The picture keeps its size and stays opaque: an RGB32
  // bitmap with a zero top byte drawn onto an ARGB target turns transparent.
  void DrawAtOrigin(const QImage& bitmap);

 signals:
  void MouseMoved(Qt::KeyboardModifiers shift, int x, int y);
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static QPoint PixelAt(const QMouseEvent* event);
  void PictureChanged();
  void PaintReduced(QPainter& painter, const QRect& exposed);
  void PaintEnlarged(QPainter& painter, const QRect& exposed);

  QImage picture_;
  // The whole picture scaled down to the control, made again only when the
  // picture or the control's size changes.
  QImage reduced_;
  bool pressed_ = false;
};
