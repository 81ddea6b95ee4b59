#include "app/long_operation.h"

#include <malloc.h>

#include <QMetaObject>

#include "app/form/form.h"

namespace {

// A search frees megabytes of scratch buffers.  Once glibc has freed a large
// mapped block it raises its mapping threshold, and later buffers of that size
// come from the heap instead; freed, they stay resident between the small
// blocks the window keeps, and a day of searches grows the window by tens of
// megabytes that nothing uses.  Handing the free pages back when the window
// goes idle keeps its resident size flat; it costs a walk over the free lists.
void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace

LongOperation::LongOperation(TForm1& form) : form_(form) {
  form_.LockControls();
  ++form_.longOperations_;
  form_.StartProgressTiming();
}

LongOperation::~LongOperation() {
  form_.UnlockControls();
  if (--form_.longOperations_ > 0) return;
  ReturnFreedMemory();
  if (form_.closeWhenIdle_) {
    form_.closeWhenIdle_ = false;
    // Queued, so that the handler running the operation returns first.
    QMetaObject::invokeMethod(&form_, &QWidget::close, Qt::QueuedConnection);
  }
}
