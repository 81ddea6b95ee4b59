// Frame loading, the picture views and aiming on the frames.

#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/cgauge.h"
#include "app/control.h"
#include "app/cspin_edit.h"
#include "app/form.h"
#include "app/long_operation.h"
#include "app/scroll_box.h"
#include "app/stretch_image.h"
#include "files/bmp_reader.h"
#include "frames/frame_store.h"
#include "frames/view_math.h"

using zorn::StrToInt;

void TForm1::Button1Click() {
  if (OpenDialog1->Execute()) LoadFrame(1);
}

void TForm1::Button2Click() {
  if (OpenDialog1->Execute()) LoadFrame(2);
}

// Order matters here. A Refused file returns before anything is touched. A TooLarge file skips
// TakeFrame, so the label shows the unchanged size and the spin edits are still reset before its
// reason is shown last.
void TForm1::LoadFrame(int which) {
  LongOperation operation(*this);
  zorn::BmpReader reader;
  const auto status = OpenChosenFile(reader);
  // An unusable file changes nothing at all, not even the labels.
  if (status == zorn::BmpReader::Status::Refused) return;
  if (status == zorn::BmpReader::Status::Ok) TakeFrame(which, reader);
  CGauge1->SetProgress(0);
  ShowFrameSize(which == 1 ? Label17 : Label18);
  CSpinEdit9->SetValue(0);
  CSpinEdit10->SetValue(0);
  CSpinEdit11->SetValue(0);
  CSpinEdit12->SetValue(0);
  CSpinEdit2->SetValue(3);
  if (status == zorn::BmpReader::Status::TooLarge) ShowLoadRefusal(Edit1->text(), reader.Reason());
}

// FrameWidth and FrameHeight are set before reading because the row loop, StoreFrameRow and
// FrameImage all run over them. The gauge range 0 .. FrameHeight - 1 matches the row indices
// pump(y) receives.
void TForm1::TakeFrame(int which, zorn::BmpReader& reader) {
  FrameWidth = reader.Width();
  CSpinEdit6->SetValue(FrameWidth);
  FrameHeight = reader.Height();
  CGauge1->SetMinValue(0);
  CGauge1->SetMaxValue(FrameHeight - 1);
  const auto side = which == 1 ? zorn::Side::Left : zorn::Side::Right;
  zorn::ReadFrameRows(*this, reader, side, [this](int y) { PumpProgress(CGauge1, y, 300); });
  if (which == 1)
    ShowLeftFrame();
  else
    ShowRightFrame();
}

// Only the left view is refitted and scrolled back to the top-left; the right view and the depth
// map keep their state.
void TForm1::ShowLeftFrame() {
  Image1->SetPicture(FrameImage(zorn::Side::Left));
  LeftScale = zorn::FitScale(FrameWidth);
  FitPicture(LeftView());
  ScrollBox1->SetHorzPosition(0);
  ScrollBox1->SetVertPosition(0);
  ResetCrosshair(Image3, Edit4, Edit5);
}

// The right frame shares its pixel grid with the depth map, so a new right frame also rebuilds the
// depth bitmap at the new size and refits the depth view. Image5 shows the right picture until
// ShowDepthPicture shows the cleared depth.
void TForm1::ShowRightFrame() {
  Image2->SetPicture(FrameImage(zorn::Side::Right));
  RightScale = zorn::FitScale(FrameWidth);
  FitPicture(RightView());
  Image5->SetPicture(Image2->Picture());
  zorn::SetupDepthBitmap(*this, FrameWidth, FrameHeight);
  DepthScale = zorn::FitScale(FrameWidth);
  FitPicture(DepthView());
  ResetRightAim();
  // A band of rows at a time: the depth map stores columns.
  constexpr int kBand = 32;
  // For example, FrameHeight 70 gives bands at 0, 32 and 64 with counts 32, 32 and 6. Every row of
  // a band is pumped before the band is cleared.
  for (int first = 0; first < FrameHeight; first += kBand) {
    const int count = std::min(kBand, FrameHeight - first);
    for (int y = first; y < first + count; ++y) PumpProgress(CGauge1, y, 300);
    zorn::ClearDepthRows(*this, first, count);
  }
  ShowDepthPicture();
  CSpinEdit6->SetValue(FrameWidth);
}

void TForm1::ResetRightAim() {
  ScrollBox2->SetHorzPosition(0);
  ScrollBox2->SetVertPosition(0);
  ResetCrosshair(Image4, Edit8, Edit9);
}

// Builds text such as "640 >< 480", then resizes the label to fit it.
void TForm1::ShowFrameSize(QLabel* label) {
  label->setText(QString::number(FrameWidth));
  label->setText(label->text() + QStringLiteral(" >< "));
  label->setText(label->text() + QString::number(FrameHeight));
  label->adjustSize();
}

// Edit1 keeps the chosen name so that callers can reuse it for a TooLarge message. Only Refused is
// reported here, so a TooLarge file can still update labels before its own message appears.
zorn::BmpReader::Status TForm1::OpenChosenFile(zorn::BmpReader& reader) {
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

// FramePicture returns a temporary vector, so the QImage that wraps its data is copied before the
// vector dies. The stride of FrameWidth * 4 bytes allows one 32-bit word per pixel.
QImage TForm1::FrameImage(zorn::Side which) const {
  const std::vector<std::uint32_t> words = zorn::FramePicture(*this, which);
  return QImage(reinterpret_cast<const uchar*>(words.data()), FrameWidth, FrameHeight, FrameWidth * 4,
                QImage::Format_RGB32)
      .copy();
}

// The three views and the steps they share.

TForm1::View TForm1::LeftView() {
  // A View ties a scroll box, picture, crosshair, pointer and aim edits, a member pointer to that
  // view's scale, and its centre offset, so the steps below serve all three views.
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

// The scale is read through the view's member pointer. For example, a 1280-wide frame with scale
// about 0.5 gets a 640-pixel-wide picture.
void TForm1::FitPicture(const View& view) {
  const float scale = this->*view.scale;
  zorn::SetWidth(view.picture, zorn::ScaledExtent(FrameWidth, scale));
  zorn::SetHeight(view.picture, zorn::ScaledExtent(FrameHeight, scale));
}

// Turns a mouse position on the scaled picture into frame coordinates counted from 1, with y
// counted from the bottom row.
void TForm1::ShowPointer(const View& view, int x, int y) {
  const float scale = this->*view.scale;
  view.pointerX->setText(QString::number(zorn::PointerX(x, scale)));
  view.pointerY->setText(QString::number(zorn::PointerY(y, scale, FrameHeight)));
}

// Reads the aim back from its edits, so they must hold the new aim first. PlaceCrosshair must run
// after this, since it subtracts the box's current scroll positions.
void TForm1::CentreOnAim(const View& view) {
  const float scale = this->*view.scale;
  const int x = StrToInt(view.aimX->text());
  view.box->SetHorzPosition(
      zorn::CentreScrollX(x, scale, FrameWidth, zorn::Width(view.picture), view.centre));
  const int y = StrToInt(view.aimY->text());
  view.box->SetVertPosition(
      zorn::CentreScrollY(y, scale, FrameHeight, zorn::Height(view.picture), view.centre));
}

void TForm1::PlaceCrosshair(const View& view) {
  const float scale = this->*view.scale;
  const int x = StrToInt(view.aimX->text());
  zorn::SetLeft(view.crosshair, zorn::CrosshairLeft(x, scale, view.box->HorzPosition()));
  const int y = StrToInt(view.aimY->text());
  zorn::SetTop(view.crosshair, zorn::CrosshairTop(y, scale, FrameHeight, view.box->VertPosition()));
}

void TForm1::AimAtPointer(const View& view) {
  view.aimX->setText(QString::number(StrToInt(view.pointerX->text())));
  view.aimY->setText(QString::number(StrToInt(view.pointerY->text())));
  CentreOnAim(view);
  PlaceCrosshair(view);
}

// The right frame and the depth map share one pixel grid, so an aim carries
// over between their views as the very same texts.
void TForm1::AimLike(const View& view, const View& source) {
  view.aimX->setText(source.aimX->text());
  view.aimY->setText(source.aimY->text());
  CentreOnAim(view);
  PlaceCrosshair(view);
}

// The new scale changes the picture's size, so the view is re-centred before the crosshair is
// placed. At the scale limits the scale stays the same, and only the re-centring happens.
void TForm1::ZoomView(const View& view, Zoom direction) {
  float& scale = this->*view.scale;
  scale = direction == Zoom::In ? zorn::ZoomIn(scale) : zorn::ZoomOut(scale);
  FitPicture(view);
  CentreOnAim(view);
  PlaceCrosshair(view);
}

// The offset is the left aim minus the right aim on each axis, computed in 64 bits. For example,
// left x 120 and right x 100 give 20.
void TForm1::ShowOffset() {
  Edit17->setText(QString::number(std::int64_t{StrToInt(Edit4->text())} - StrToInt(Edit8->text())));
  Edit18->setText(QString::number(std::int64_t{StrToInt(Edit5->text())} - StrToInt(Edit9->text())));
  ShowOffsetDepth();
}

// Reads Edit17 and Edit18, so it must follow ShowOffset.
void TForm1::ShowOffsetDepth() {
  const std::int64_t dx = std::int64_t{StrToInt(Edit17->text())} - FarX;
  const std::int64_t dy = std::int64_t{StrToInt(Edit18->text())} - FarY;
  CSpinEdit1->SetValue(zorn::Distance(dx, dy));
}

bool TForm1::InsideFrame(int x, int y) const { return x >= 0 && y >= 0 && x < FrameWidth && y < FrameHeight; }

// The aim is 1-based, so aim 1,1 reads Depth(0, 0).
void TForm1::ShowAimDepth() {
  const int x = StrToInt(Edit12->text()) - 1;
  const int y = StrToInt(Edit13->text()) - 1;
  // An aim outside the frame (before a load, or after a load of another
  // size) has no depth to show.
  if (InsideFrame(x, y))
    CSpinEdit3->SetValue(Depth(x, y));
  else
    CSpinEdit3->ShowEmpty();
}

// Handlers of the frame pictures and their zoom buttons.

void TForm1::Image1MouseMove(Qt::KeyboardModifiers, int x, int y) { ShowPointer(LeftView(), x, y); }

void TForm1::Image2MouseMove(Qt::KeyboardModifiers, int x, int y) { ShowPointer(RightView(), x, y); }

void TForm1::Image1Click() {
  AimAtPointer(LeftView());
  ShowOffset();
}

// The right aim is set before ShowOffset and AimLike read it. The depth view then takes the same
// pixel, and its depth is shown.
void TForm1::Image2Click() {
  AimAtPointer(RightView());
  ShowOffset();
  AimLike(DepthView(), RightView());
  ShowAimDepth();
}

void TForm1::BitBtn2Click() { ZoomView(LeftView(), Zoom::In); }
void TForm1::BitBtn3Click() { ZoomView(LeftView(), Zoom::Out); }
void TForm1::BitBtn4Click() { ZoomView(RightView(), Zoom::In); }
void TForm1::BitBtn5Click() { ZoomView(RightView(), Zoom::Out); }
