/*
 * Holds a progress value clamped to a min..max range and paints it as a bar filled by the
 * percentage done. The percentage text is inverted over the filled part. Each setter clamps the
 * value and schedules a repaint.
 */
#include "app/controls/cgauge.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {}

void TCGauge::SetMinValue(int value) {
  min_ = value;
  Clamp();
}

void TCGauge::SetMaxValue(int value) {
  max_ = value;
  Clamp();
}

void TCGauge::SetProgress(int value) {
  progress_ = value;
  Clamp();
}

void TCGauge::Clamp() {
  // When min_ exceeds max_, the outer std::max wins, so progress_ becomes min_.
  progress_ = std::max(min_, std::min(progress_, max_));
  update();
}

int TCGauge::PercentDone() const {
  if (max_ <= min_) return 0;
  // 64-bit arithmetic keeps the differences from overflowing; e.g. min 0, max 200, progress 50
  // gives 50 * 100 / 200 = 25.
  return static_cast<int>((std::int64_t{progress_} - min_) * 100 / (std::int64_t{max_} - min_));
}

void TCGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  const int percent = PercentDone();
  QRect done = inner;
  // Integer division rounds down: an inner width of 98 at 25% gives a filled part 24 pixels wide.
  done.setWidth(inner.width() * percent / 100);
  const QString text = QString::number(percent) + '%';

  painter.setPen(Qt::darkGray);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.fillRect(inner, Qt::white);
  painter.fillRect(done, Qt::black);
  // The text is drawn twice so that it stays readable on both halves.
  painter.setClipRect(inner);
  // The first pass is clipped to the filled part and draws white text; the second is clipped to
  // the rest and draws black text.
  painter.setClipRect(done, Qt::IntersectClip);
  painter.setPen(Qt::white);
  painter.drawText(inner, Qt::AlignCenter, text);
  painter.setClipRegion(QRegion(inner).subtracted(done));
  painter.setPen(Qt::black);
  painter.drawText(inner, Qt::AlignCenter, text);
}
