#include "app/long_operation.h"

#include <QMetaObject>

#include "app/form/form.h"

LongOperation::LongOperation(TForm1& form) : form_(form) {
  form_.LockControls();
  ++form_.longOperations_;
  form_.StartProgressTiming();
}

LongOperation::~LongOperation() {
  form_.UnlockControls();
  if (--form_.longOperations_ == 0 && form_.closeWhenIdle_) {
    form_.closeWhenIdle_ = false;
    // Queued, so that the handler running the operation returns first.
    QMetaObject::invokeMethod(&form_, &QWidget::close, Qt::QueuedConnection);
  }
}
