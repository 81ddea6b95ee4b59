// What the three picture views share: the views themselves and their steps,
// showing a frame's size and picture, and opening a chosen file.

#include <QLabel>
#include <QLineEdit>

#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/scroll_box.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "files/bmp_reader.h"
#include "frames/frame_store.h"
#include "frames/view_math.h"
#include "search/search_area.h"

using zorn::StrToInt;

zorn::BmpReader::Status TForm1::OpenChosenFile(zorn::BmpReader& reader) {
  // The chosen path stays in Edit1 even when the file is refused. Only the Refused status shows a
  // message; every status goes back to the caller.
  Edit1->setText(OpenDialog1->FileName);
  const auto status = reader.Open(Edit1->text().toStdString());
  if (status == zorn::BmpReader::Status::Refused) ShowLoadRefusal(Edit1->text(), reader.Reason());
  return status;
}

void TForm1::ShowLoadRefusal(const QString& path, const std::string& reason) {
  Seam().ShowMessage(this, QStringLiteral("Файл не загружен"),
                     QStringLiteral("Файл «%1» не загружен: %2.").arg(path, QString::fromStdString(reason)),
                     zorn::MessageIcon::Warning);
}

void TForm1::ShowFrameSize(QLabel* label) {
  // Builds "width >< height", such as "640 >< 480", then resizes the label to fit it.
  label->setText(QString::number(FrameWidth));
  label->setText(label->text() + QStringLiteral(" >< "));
  label->setText(label->text() + QString::number(FrameHeight));
  label->adjustSize();
}

QImage TForm1::FrameImage(zorn::Side which) const {
  // There is one 32-bit word per pixel, hence the line stride of FrameWidth * 4 bytes.
  const std::vector<std::uint32_t> words = zorn::FramePicture(*this, which);
  // This QImage constructor wraps words without copying it. The copy() makes the image own its
  // pixels before the local vector is freed.
  return QImage(reinterpret_cast<const uchar*>(words.data()), FrameWidth, FrameHeight, FrameWidth * 4,
                QImage::Format_RGB32)
      .copy();
}

void TForm1::ResetRightAim() {
  // Scrolls the right view back to its origin and resets its crosshair and aim texts.
  ScrollBox2->SetHorzPosition(0);
  ScrollBox2->SetVertPosition(0);
  ResetCrosshair(Image4, Edit8, Edit9);
}

TForm1::View TForm1::LeftView() {
  // Scale is a pointer to a member, so ZoomView can write the new zoom back into the form. The two
  // frame views share one centre, while the depth view has its own.
  return {ScrollBox1, Image1, Image3, &TForm1::LeftScale, Edit2, Edit3, Edit4, Edit5, zorn::kFrameViewCentre};
}

TForm1::View TForm1::RightView() {
  return {ScrollBox2, Image2, Image4, &TForm1::RightScale,   Edit6,
          Edit7,      Edit8,  Edit9,  zorn::kFrameViewCentre};
}

TForm1::View TForm1::DepthView() {
  return {ScrollBox3, Image5, Image6, &TForm1::DepthScale,   Edit10,
          Edit11,     Edit12, Edit13, zorn::kDepthViewCentre};
}

void TForm1::FitPicture(const View& view) {
  const float scale = this->*view.scale;
  // The picture size is the frame size scaled by the view's zoom.
  zorn::SetWidth(view.picture, zorn::ScaledExtent(FrameWidth, scale));
  zorn::SetHeight(view.picture, zorn::ScaledExtent(FrameHeight, scale));
}

void TForm1::ShowPointer(const View& view, int x, int y) {
  const float scale = this->*view.scale;
  view.pointerX->setText(QString::number(zorn::PointerX(x, scale)));
  // Pointer y is converted with FrameHeight, unlike x.
  view.pointerY->setText(QString::number(zorn::PointerY(y, scale, FrameHeight)));
}

void TForm1::CentreOnAim(const View& view) {
  const float scale = this->*view.scale;
  const int x = StrToInt(view.aimX->text());
  // The scroll position depends on the picture's current width and height, so FitPicture must run
  // before this.
  view.box->SetHorzPosition(
      zorn::CentreScrollX(x, scale, FrameWidth, zorn::Width(view.picture), view.centre));
  const int y = StrToInt(view.aimY->text());
  view.box->SetVertPosition(
      zorn::CentreScrollY(y, scale, FrameHeight, zorn::Height(view.picture), view.centre));
}

void TForm1::PlaceCrosshair(const View& view) {
  const float scale = this->*view.scale;
  const int x = StrToInt(view.aimX->text());
  // The crosshair is placed relative to the box's scroll position. It must therefore follow
  // CentreOnAim, or it would use the old scroll.
  zorn::SetLeft(view.crosshair, zorn::CrosshairLeft(x, scale, view.box->HorzPosition()));
  const int y = StrToInt(view.aimY->text());
  zorn::SetTop(view.crosshair, zorn::CrosshairTop(y, scale, FrameHeight, view.box->VertPosition()));
}

void TForm1::AimAt(const View& view, int x, int y) {
  view.aimX->setText(QString::number(x));
  view.aimY->setText(QString::number(y));
  CentreOnAim(view);
  PlaceCrosshair(view);
}

void TForm1::AimAtPointer(const View& view) {
  // Aims at the last pointer position shown in the view's pointer texts.
  AimAt(view, StrToInt(view.pointerX->text()), StrToInt(view.pointerY->text()));
}

// The right frame and the depth map share one pixel grid, so an aim carries
// over between their views as the very same texts.
void TForm1::AimLike(const View& view, const View& source) {
  view.aimX->setText(source.aimX->text());
  view.aimY->setText(source.aimY->text());
  CentreOnAim(view);
  PlaceCrosshair(view);
}

void TForm1::ZoomView(const View& view, Zoom direction) {
  float& scale = this->*view.scale;
  // scale is a reference, so the zoomed value stays in the form's member.
  scale = direction == Zoom::In ? zorn::ZoomIn(scale) : zorn::ZoomOut(scale);
  // The steps must run in this order. The picture is resized first, the scroll then uses the new
  // size, and the crosshair uses the new scroll.
  FitPicture(view);
  CentreOnAim(view);
  PlaceCrosshair(view);
}

void TForm1::ShowOffsetDepth() {
  // Each difference is taken in 64 bits. For example, Edit17 at 30 with FarX at 20 gives dx 10.
  const std::int64_t dx = std::int64_t{StrToInt(Edit17->text())} - FarX;
  const std::int64_t dy = std::int64_t{StrToInt(Edit18->text())} - FarY;
  CSpinEdit1->SetValue(zorn::Distance(dx, dy));
}

// The ranges are half-open: x equal to FrameWidth is outside. With a frame width or height of
// zero, no point is inside.
bool TForm1::InsideFrame(int x, int y) const { return x >= 0 && y >= 0 && x < FrameWidth && y < FrameHeight; }

void TForm1::ShowAimDepth() {
  // The aim texts count from 1 and the depth cells from 0. An aim of 1, 1 reads cell 0, 0.
  const int x = StrToInt(Edit12->text()) - 1;
  const int y = StrToInt(Edit13->text()) - 1;
  // An aim outside the frame (before a load, or after a load of another
  // size) has no depth to show.
  if (InsideFrame(x, y))
    CSpinEdit3->SetValue(Depth(x, y));
  else
    CSpinEdit3->ShowEmpty();
}
