// Frame loading, and aiming on the frames.

#include <QLabel>
#include <QLineEdit>

#include "app/controls/cgauge.h"
#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/scroll_box.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "app/long_operation.h"
#include "frames/frame_store.h"
#include "frames/view_math.h"
#include "offsets/estimate_offsets.h"
#include "photo/photo_file.h"

using zorn::StrToInt;

// A cancelled dialog loads nothing. A dropped file reaches LoadFrame by setting
// OpenDialog1->FileName directly instead.
void TForm1::Button1Click() {
  if (OpenDialog1->Execute()) LoadFrame(zorn::Side::Left);
}

void TForm1::Button2Click() {
  if (OpenDialog1->Execute()) LoadFrame(zorn::Side::Right);
}

// With no side given, as for a drop outside both views, only a file holding a pair is loaded.
// Edit1 gets the path first because the refusal messages read it from there.
void TForm1::LoadFrame(std::optional<zorn::Side> which) {
  LongOperation operation(*this);
  Edit1->setText(OpenDialog1->FileName);
  zorn::FrameFile file;
  const auto status = file.Open(Edit1->text().toStdString());
  // An unusable file changes nothing at all, not even the labels.
  if (status == zorn::FrameFile::Status::Refused) return ShowLoadRefusal(Edit1->text(), file.Reason());
  // A pair fills both views even when it is dropped on only one of them.
  if (file.IsPair()) {
    // As if the left view and then the right one had been loaded.
    FinishFrameLoad(zorn::Side::Left, file, status);
    FinishFrameLoad(zorn::Side::Right, file, status);
  } else if (!which) {
    // This is reached only for a single frame with no side to put it in. Nothing changes.
    ShowLoadRefusal(Edit1->text(),
                    "в файле один кадр, а не стереопара: перетащите его на левый или правый кадр");
  } else {
    FinishFrameLoad(*which, file, status);
  }
}

// When status is TooLarge nothing is read, so the old picture stays. The labels, search offsets
// and radius are still reset, and the refusal is shown last.
void TForm1::FinishFrameLoad(zorn::Side which, zorn::FrameFile& file, zorn::FrameFile::Status status) {
  if (status == zorn::FrameFile::Status::Ok) {
    // A pair's first picture is the left frame.
    ReadIntoFrame(which, file.Frame(file.IsPair() && which == zorn::Side::Right ? 1 : 0));
    ShowScaling(which, file.Scaled());
  }
  CGauge1->SetProgress(0);
  ShowFrameSize(which == zorn::Side::Left ? Label17 : Label18);
  // The far and near search offsets are cleared because they belonged to the frames that were
  // there before.
  CSpinEdit9->SetValue(0);
  CSpinEdit10->SetValue(0);
  CSpinEdit11->SetValue(0);
  CSpinEdit12->SetValue(0);
  CSpinEdit2->SetValue(zorn::kDefaultRadius);
  // The offsets found automatically belonged to the frames that were there.
  ShowOffsetsNotice({});
  if (status == zorn::FrameFile::Status::TooLarge) ShowLoadRefusal(Edit1->text(), file.Reason());
}

// Label24 belongs to the left view and Label25 to the right one. An empty scaling clears an older
// notice. For example, a 6000 by 4000 source gives "уменьшен с 6000 >< 4000".
void TForm1::ShowScaling(zorn::Side which, const std::optional<zorn::Scaling>& scaling) {
  QLabel* notice = which == zorn::Side::Left ? Label24 : Label25;
  notice->setText(scaling
                      ? QStringLiteral("уменьшен с %1 >< %2").arg(scaling->fromWidth).arg(scaling->fromHeight)
                      : QString());
  notice->setToolTip(scaling ? QString::fromStdString(zorn::ScalingNotice(*scaling)) : QString());
  // This is needed because MakeLabel sized the label to its empty caption.
  notice->adjustSize();
}

// The output width follows the frame that was read. The gauge runs over row indices, so a height
// of 480 gives the range 0 to 479, and TakeFrame reports each row y to it.
void TForm1::ReadIntoFrame(zorn::Side which, zorn::FrameSource& source) {
  CSpinEdit6->SetValue(source.Width());
  CGauge1->SetMinValue(0);
  CGauge1->SetMaxValue(source.Height() - 1);
  zorn::TakeFrame(*this, source, which, [this](int y) { PumpProgress(CGauge1, y, kPumpIntervalMs); });
  if (which == zorn::Side::Left)
    ShowLeftFrame();
  else
    ShowRightFrame();
}

// A new left frame is shown from its top-left corner, and its crosshair and the Edit4/Edit5
// readouts are reset.
void TForm1::ShowLeftFrame() {
  Image1->SetPicture(FrameImage(zorn::Side::Left));
  LeftScale = zorn::FitScale(FrameWidth);
  FitPicture(LeftView());
  ScrollBox1->SetHorzPosition(0);
  ScrollBox1->SetVertPosition(0);
  ResetCrosshair(Image3, Edit4, Edit5);
}

// The view shows the frame itself until the cleared depth picture is drawn.
void TForm1::ShowRightFrame() {
  Image2->SetPicture(FrameImage(zorn::Side::Right));
  RightScale = zorn::FitScale(FrameWidth);
  FitPicture(RightView());
  // The depth view is set up at the right frame's size and scale before ClearDepthMap runs. A
  // cleared map drops its confidence, which disables CheckBox5.
  Image5->SetPicture(Image2->Picture());
  DepthScale = zorn::FitScale(FrameWidth);
  FitPicture(DepthView());
  ResetRightAim();
  zorn::ClearDepthMap(*this, [this](int y) { PumpProgress(CGauge1, y, kPumpIntervalMs); });
  KeepConfidence({});
  ShowDepthPicture();
  CSpinEdit6->SetValue(FrameWidth);
}

// The offset is left aim minus right aim, computed in 64 bits so the difference of two ints cannot
// overflow. For example, Edit4 300 and Edit8 280 give 20 in Edit17.
void TForm1::ShowOffset() {
  Edit17->setText(QString::number(std::int64_t{StrToInt(Edit4->text())} - StrToInt(Edit8->text())));
  Edit18->setText(QString::number(std::int64_t{StrToInt(Edit5->text())} - StrToInt(Edit9->text())));
  ShowOffsetDepth();
}

// Handlers of the frame pictures and their zoom buttons.

void TForm1::Image1MouseMove(Qt::KeyboardModifiers, int x, int y) { ShowPointer(LeftView(), x, y); }

// The modifiers are ignored.
void TForm1::Image2MouseMove(Qt::KeyboardModifiers, int x, int y) { ShowPointer(RightView(), x, y); }

// A left click moves only the left aim, so only the offset changes.
void TForm1::Image1Click() {
  AimAtPointer(LeftView());
  ShowOffset();
}

// The depth view follows the right view's aim, so a right click also shows the depth under it.
void TForm1::Image2Click() {
  AimAtPointer(RightView());
  ShowOffset();
  AimLike(DepthView(), RightView());
  ShowAimDepth();
}

// As the left click and then the right one leave them.
void TForm1::AimAtMatch(const zorn::MatchPoint& match) {
  AimAt(LeftView(), match.leftX, match.leftY);
  AimAt(RightView(), match.rightX, match.rightY);
  ShowOffset();
  AimLike(DepthView(), RightView());
  ShowAimDepth();
}

// Each view has its own pair of zoom buttons.
void TForm1::BitBtn2Click() { ZoomView(LeftView(), Zoom::In); }
void TForm1::BitBtn3Click() { ZoomView(LeftView(), Zoom::Out); }
void TForm1::BitBtn4Click() { ZoomView(RightView(), Zoom::In); }
void TForm1::BitBtn5Click() { ZoomView(RightView(), Zoom::Out); }
