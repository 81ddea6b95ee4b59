#pragma once
// An integer edit with up and down buttons and, unless told otherwise, no
// limits.  valueChanged fires only when the value changes, whether the user
// or the program changed it; the handlers rely on both.

#include <QSpinBox>

class TCSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit TCSpinEdit(QWidget* parent = nullptr);

  // The text as an integer; a text that is none (say, a lone "-" while the
  // user types) reads as 0.
  int Value() const;
  void SetValue(int value);
  // Shows no number at all, until the next SetValue.
  void ShowEmpty();
  int MinValue() const { return minimum(); }
  int MaxValue() const { return maximum(); }
  void SetMinValue(int value) { setMinimum(value); }
  void SetMaxValue(int value) { setMaximum(value); }

 private:
  bool shownEmpty_ = false;
};
