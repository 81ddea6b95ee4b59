#pragma once
// A scrolling view whose children are placed in client coordinates: a
// child's position is its place in the content minus the scroll position, and
// scrolling moves every child with the content.  The content extent is the
// size of the picture control placed at the content's origin.

#include <QAbstractScrollArea>

class ScrollBox : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ScrollBox(QWidget* parent = nullptr);

  // The parent of the box's children.
  QWidget* Client() const { return viewport(); }
  // The control whose size is the content extent.
  void SetPictureControl(QWidget* picture);

  int HorzPosition() const;
  int VertPosition() const;
  // Each is kept within 0 .. the largest position.
  void SetHorzPosition(int position);
  void SetVertPosition(int position);
  // Content extent minus visible extent, at least 0.
  int LargestHorzPosition();
  int LargestVertPosition();

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Worked out from the sizes alone, so that it holds before the box is
  // first shown, when resize events are still pending.
  void UpdateRanges();

  QWidget* picture_ = nullptr;
};
