#pragma once
// A horizontal progress bar, black on white, with the percentage done written
// in its middle.

#include <QWidget>

class TCGauge : public QWidget {
  Q_OBJECT

 public:
  explicit TCGauge(QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Progress() const { return progress_; }
  void SetMinValue(int value);
  void SetMaxValue(int value);
  // Kept within [MinValue, MaxValue].
  void SetProgress(int value);
  // (Progress - MinValue) * 100 / (MaxValue - MinValue), 0 for an empty range.
  int PercentDone() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Clamp();

  int min_ = 0;
  int max_ = 100;
  int progress_ = 0;
};
