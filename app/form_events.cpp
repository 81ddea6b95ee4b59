// Which handler each control's event runs.  Every handler goes through
// Guarded: an exception must never cross Qt's event dispatch, which would
// end the event loop.

#include <QTimer>

#include "app/form.h"

void TForm1::ConnectEvents() {
  connect(Timer1, &QTimer::timeout, this, Guarded(&TForm1::Timer1Timer));
}
