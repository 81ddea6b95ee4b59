/*
 * An integer spin box whose line-edit text is the value itself. The validator admits only a sign
 * and digits. Value parses the text and clamps it to the limits. SetValue, stepping and leaving
 * the field each write a clamped number back. Changed is relayed straight from the line edit's
 * textChanged.
 */
#include "app/controls/cspin_edit.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

namespace {

// What may stand in the field while the user types: a sign, digits, or less.
const QRegularExpression kTypable(QStringLiteral("^[+-]?[0-9]*$"));

}  // namespace

TCSpinEdit::TCSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  lineEdit()->setText(QStringLiteral("0"));
  connect(lineEdit(), &QLineEdit::textChanged, this, &TCSpinEdit::Changed);
  connect(this, &QAbstractSpinBox::editingFinished, this, &TCSpinEdit::ShowWhatIsRead);
}

int TCSpinEdit::Held(long long value) const {
  // Taking long long lets stepBy add a step to INT_MAX without overflow before clamping; e.g.
  // INT_MAX + 1 clamps back to INT_MAX.
  return static_cast<int>(std::clamp<long long>(value, min_, max_));
}

int TCSpinEdit::Value() const {
  bool isInteger = false;
  // toInt fails on empty text, a lone sign, or a number beyond int; each of these reads as 0
  // before clamping.
  const int value = text().toInt(&isInteger);
  return Held(isInteger ? value : 0);
}

void TCSpinEdit::SetValue(int value) { lineEdit()->setText(QString::number(Held(value))); }

void TCSpinEdit::ShowEmpty() { lineEdit()->clear(); }

void TCSpinEdit::ShowWhatIsRead() {
  if (!isReadOnly()) SetValue(Value());
}

void TCSpinEdit::stepBy(int steps) { SetValue(Held(static_cast<long long>(Value()) + steps)); }

QValidator::State TCSpinEdit::validate(QString& input, int&) const {
  // Any matching text is Acceptable, even an empty one or a lone sign, so typing is never blocked
  // midway; Intermediate is never returned.
  return kTypable.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled TCSpinEdit::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  StepEnabled enabled = StepNone;
  if (Value() < max_) enabled |= StepUpEnabled;
  if (Value() > min_) enabled |= StepDownEnabled;
  return enabled;
}
