#pragma once
// An integer edit with up and down buttons and, unless told otherwise, no
// limits.  Its text is the value: Changed is emitted on every change of the
// shown text, whether the user typed it, stepped it or the program set it,
// and never when a new value shows the same text.  A text that is not an
// integer (empty, a lone "-" while the user types) reads as 0, and is
// replaced by "0" when the user leaves the field or presses Enter.  Numbers
// are written and read in one form, plain ASCII digits with an ASCII minus,
// whatever the locale: a Swedish or Finnish minus sign would not read back.

#include <QAbstractSpinBox>
#include <climits>

class TCSpinEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit TCSpinEdit(QWidget* parent = nullptr);

  // The text as an integer, held within the limits.
  int Value() const;
  // Shows the value, held within the limits.
  void SetValue(int value);
  // Shows no number at all, until the next SetValue.
  void ShowEmpty();
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetMinValue(int value) { min_ = value; }
  void SetMaxValue(int value) { max_ = value; }

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

 signals:
  void Changed();

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int Held(long long value) const;
  void ShowWhatIsRead();

  int min_ = INT_MIN;
  int max_ = INT_MAX;
};
