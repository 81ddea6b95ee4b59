// The depth picture: rendering, probing and zooming.

#include <QLineEdit>
#include <QScrollBar>

#include "app/control.h"
#include "app/cspin_edit.h"
#include "app/form.h"
#include "frames/view_math.h"
#include "view/depth_render.h"

using zorn::StrToInt;

// Both scroll bars call this: it repaints every row with the current values, then shows the
// picture.
void TForm1::RenderDepthMap() {
  zorn::RenderDepthRows(*this, BrightnessOffset(), ScrollBar2->value());
  ShowDepthPicture();
}

// Inverted bar: with maximum 255 and value 200, B is 55; at the maximum, B is 0.
int TForm1::BrightnessOffset() const { return ScrollBar1->maximum() - ScrollBar1->value(); }

void TForm1::ScrollBar1Change() { RenderDepthMap(); }

void TForm1::ScrollBar2Change() { RenderDepthMap(); }

// The pointer's x is divided by DepthScale and truncated; Edit14 is emptied when the point falls
// outside the frame.
void TForm1::Image5MouseMove(Qt::KeyboardModifiers, int x, int y) {
  ShowPointer(DepthView(), x, y);
  const int column = zorn::TruncToInt(x / static_cast<double>(DepthScale));
  const int row = zorn::DepthRowUnderPointer(y, DepthScale, FrameHeight);
  Edit14->setText(InsideFrame(column, row) ? QString::number(Depth(column, row)) : QString());
}

// Copies Edit10 and Edit11 through StrToInt, so the aim is shown as whole numbers. It then centres
// and marks the depth view, and repeats this for the right view with the same values.
void TForm1::Image5Click() {
  Edit12->setText(QString::number(StrToInt(Edit10->text())));
  Edit13->setText(QString::number(StrToInt(Edit11->text())));
  CentreOnAim(DepthView());
  PlaceCrosshair(DepthView());
  ShowAimDepth();
  Edit8->setText(Edit12->text());
  Edit9->setText(Edit13->text());
  CentreOnAim(RightView());
  PlaceCrosshair(RightView());
}

void TForm1::BitBtn6Click() { ZoomView(DepthView(), Zoom::In); }
void TForm1::BitBtn7Click() { ZoomView(DepthView(), Zoom::Out); }
