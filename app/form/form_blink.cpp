// The three crosshairs blink together: they start shown and nothing else
// changes their visibility.

#include <QLabel>

#include "app/form/form.h"

void TForm1::Timer1Timer() {
  // isHidden, not isVisible: a marker on the tab not shown still has its own
  // visibility to flip.
  for (QLabel* crosshair : {Image3, Image4, Image6}) crosshair->setHidden(!crosshair->isHidden());
}
