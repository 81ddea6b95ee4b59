#include "app/cspin_edit.h"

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
