/*
 * A scroll area whose viewport children are placed in client coordinates and moved with each
 * scroll. Its ranges come from the size of one picture control. The ranges are worked out again
 * when the picture is set and when the box or the picture is resized; the picture's resize is
 * caught by the event filter. They are also worked out before any position is set or the largest
 * position is read, so every position is clamped against the current sizes.
 */
#include "app/controls/scroll_box.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

ScrollBox::ScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
  viewport()->setAutoFillBackground(true);
}

void ScrollBox::SetPictureControl(QWidget* picture) {
  picture_ = picture;
  picture_->installEventFilter(this);
  UpdateRanges();
}

int ScrollBox::HorzPosition() const { return horizontalScrollBar()->value(); }
int ScrollBox::VertPosition() const { return verticalScrollBar()->value(); }

void ScrollBox::SetHorzPosition(int position) {
  UpdateRanges();
  horizontalScrollBar()->setValue(position);
}

void ScrollBox::SetVertPosition(int position) {
  UpdateRanges();
  verticalScrollBar()->setValue(position);
}

int ScrollBox::LargestHorzPosition() {
  UpdateRanges();
  return horizontalScrollBar()->maximum();
}

int ScrollBox::LargestVertPosition() {
  UpdateRanges();
  return verticalScrollBar()->maximum();
}

// QWidget::scroll moves the children only of a visible widget; a box on the
// tab not shown must still keep them in client coordinates.
void ScrollBox::scrollContentsBy(int dx, int dy) {
  if (viewport()->isVisible()) {
    // On a visible viewport, QWidget::scroll shifts both the painted pixels and the children.
    viewport()->scroll(dx, dy);
    return;
  }
  // Only direct children are moved; their own children travel with them.
  for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->move(child->pos() + QPoint(dx, dy));
}

void ScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateRanges();
}

bool ScrollBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_ && event->type() == QEvent::Resize) UpdateRanges();
  return QAbstractScrollArea::eventFilter(watched, event);
}

void ScrollBox::UpdateRanges() {
  if (picture_ == nullptr) return;
  const QSize content = picture_->size();
  // maximumViewportSize is the room available with no scroll bars shown.
  const QSize room = maximumViewportSize();
  const int barWidth = verticalScrollBar()->sizeHint().width();
  const int barHeight = horizontalScrollBar()->sizeHint().height();
  bool needHorz = content.width() > room.width();
  bool needVert = content.height() > room.height();
  // A needed bar takes room from the other direction, so the other bar may become needed too; e.g.
  // room 400x300, content 500x290, bar height 16: the horizontal bar is needed, and 290 > 284
  // makes the vertical one needed.
  if (needHorz && !needVert) needVert = content.height() > room.height() - barHeight;
  if (needVert && !needHorz) needHorz = content.width() > room.width() - barWidth;
  const int visibleWidth = room.width() - (needVert ? barWidth : 0);
  const int visibleHeight = room.height() - (needHorz ? barHeight : 0);
  horizontalScrollBar()->setPageStep(visibleWidth);
  verticalScrollBar()->setPageStep(visibleHeight);
  // The largest position is the content extent minus the visible extent, and 0 when the content
  // fits.
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - visibleWidth));
  verticalScrollBar()->setRange(0, std::max(0, content.height() - visibleHeight));
}
