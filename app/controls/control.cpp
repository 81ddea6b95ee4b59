/*
 * Keeps each control's hint as a dynamic Qt property, copied to its tooltip only on request, and
 * reads integers through the core's ParseInt.
 */
#include "app/controls/control.h"

#include <QVariant>

#include "state/errors.h"

namespace zorn {

namespace {
constexpr char kHintProperty[] = "zornHint";
}

void SetHint(QWidget* control, const QString& hint, HintShown shown) {
  control->setProperty(kHintProperty, hint);
  if (shown == HintShown::Yes) control->setToolTip(hint);
}

QString Hint(const QWidget* control) { return control->property(kHintProperty).toString(); }

int StrToInt(const QString& text) { return ParseInt(text.toStdString()); }

}  // namespace zorn
