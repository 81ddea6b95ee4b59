#include "app/cspin_edit.h"

#include <QLineEdit>
#include <climits>

TCSpinEdit::TCSpinEdit(QWidget* parent) : QSpinBox(parent) {
  setRange(INT_MIN, INT_MAX);
  setValue(0);
}

int TCSpinEdit::Value() const {
  bool ok = false;
  const int value = cleanText().toInt(&ok);
  return ok ? value : 0;
}

void TCSpinEdit::SetValue(int value) {
  setValue(value);
  // The spin box leaves its text alone when the value does not change.
  if (shownEmpty_) lineEdit()->setText(textFromValue(this->value()));
  shownEmpty_ = false;
}

void TCSpinEdit::ShowEmpty() {
  lineEdit()->clear();
  shownEmpty_ = true;
}
