// The depth picture: rendering, probing and zooming.

#include <QLineEdit>
#include <QScrollBar>

#include "app/form/form.h"
#include "frames/view_math.h"
#include "view/depth_render.h"

// The brightness comes from ScrollBar1 and the contrast from ScrollBar2, so either bar redraws
// every row.
void TForm1::RenderDepthMap() {
  zorn::RenderDepthRows(*this, BrightnessOffset(), ScrollBar2->value());
  ShowDepthPicture();
}

// The bar is reversed. With a maximum of 255 and a value of 55, the offset is 200.
int TForm1::BrightnessOffset() const { return ScrollBar1->maximum() - ScrollBar1->value(); }

void TForm1::ScrollBar1Change() { RenderDepthMap(); }

void TForm1::ScrollBar2Change() { RenderDepthMap(); }

void TForm1::Image5MouseMove(Qt::KeyboardModifiers, int x, int y) {
  ShowPointer(DepthView(), x, y);
  // Truncating the pointer x by the scale gives the column. For example, x 37 at scale 2 is column
  // 18.
  const int column = zorn::TruncToInt(x / static_cast<double>(DepthScale));
  const int row = zorn::DepthRowUnderPointer(y, DepthScale, FrameHeight);
  Edit14->setText(InsideFrame(column, row) ? QString::number(Depth(column, row)) : QString());
}

void TForm1::Image5Click() {
  AimAtPointer(DepthView());
  ShowAimDepth();
  // The right view takes over the depth view's new aim texts unchanged.
  AimLike(RightView(), DepthView());
}

void TForm1::BitBtn6Click() { ZoomView(DepthView(), Zoom::In); }
void TForm1::BitBtn7Click() { ZoomView(DepthView(), Zoom::Out); }
