// Saving the depth map or the right frame with its depth, and loading them back.

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "app/cgauge.h"
#include "app/control.h"
#include "app/cspin_edit.h"
#include "app/form.h"
#include "app/long_operation.h"
#include "app/stretch_image.h"
#include "files/bmp_export.h"
#include "files/bmp_reader.h"
#include "files/depth_load.h"
#include "frames/frame_store.h"
#include "frames/view_math.h"
#include "state/errors.h"
#include "view/depth_render.h"

namespace {

// The export's view of the window: the gauge, and Edit15 read when the
// trailer is written.
class FormExportHooks final : public zorn::ExportHooks {
 public:
  explicit FormExportHooks(TForm1& form) : form_(form) {}
  void Progress(int position) override { form_.PumpProgress(form_.CGauge2, position, 300); }
  int MaxDepth() override { return zorn::StrToInt(form_.Edit15->text()); }

 private:
  TForm1& form_;
};

}  // namespace

void TForm1::Button14Click() {
  if (SaveDialog1->Execute()) SaveBmp(1);
}

void TForm1::Button13Click() {
  if (SaveDialog1->Execute()) SaveBmp(0);
}

void TForm1::SaveBmp(std::uint8_t mode) {
  LongOperation operation(*this);
  Edit1->setText(SaveDialog1->FileName);
  SaveDialog1->FileName = QString::fromStdString(zorn::FixSaveFileName(SaveDialog1->FileName.toStdString()));
  const QString path = SaveDialog1->FileName;
  const auto exportMode = mode == 1 ? zorn::ExportMode::Picture3D : zorn::ExportMode::DepthMap;
  const int width = CSpinEdit6->Value();
  if (const auto refusal = zorn::CheckOutputWidth(*this, width, exportMode)) {
    ShowSaveRefusal(QStringLiteral("Файл «%1» не сохранён: %2.").arg(path, QString::fromStdString(*refusal)));
    return;
  }
  CGauge2->SetMinValue(0);
  CGauge2->SetMaxValue(zorn::OutputSizeFor(*this, width).height);
  FormExportHooks hooks(*this);
  try {
    zorn::WriteBmpFile(*this, exportMode, width, path.toStdString(), hooks);
  } catch (const zorn::SaveError& e) {
    ShowSaveRefusal(QString::fromUtf8(e.what()) + QStringLiteral("."));
  } catch (const zorn::ConvertError& e) {
    ShowSaveRefusal(QStringLiteral("Файл «%1» не сохранён: в поле «Максимальная глубина» %2.")
                        .arg(path, QString::fromUtf8(e.what())));
  }
  CGauge2->SetProgress(0);
}

void TForm1::ShowSaveRefusal(const QString& text) {
  Seam().ShowMessage(this, QStringLiteral("Файл не сохранён"), text, zorn::MessageIcon::Warning);
}

// A picture with depth (3Dbmp), or any 24-bit BMP as the right frame alone.
void TForm1::Button18Click() {
  if (!OpenDialog1->Execute()) return;
  LongOperation operation(*this);
  const int brightness = BrightnessOffset();
  const LoadedSize old{FrameWidth, FrameHeight};
  zorn::BmpReader reader;
  const auto status = OpenChosenFile(reader);
  if (status == zorn::BmpReader::Status::Refused) return;
  if (status == zorn::BmpReader::Status::Ok) {
    const auto trailer = reader.ProbeTrailer();
    if (trailer == zorn::BmpReader::Trailer::Truncated)
      return ShowLoadRefusal(Edit1->text(), reader.Reason());
    TakePictureWithDepth(reader, trailer == zorn::BmpReader::Trailer::Valid, old, brightness);
  }
  ShowFrameSize(Label18);
  CSpinEdit6->SetValue(FrameWidth);
  if (status == zorn::BmpReader::Status::TooLarge) ShowLoadRefusal(Edit1->text(), reader.Reason());
}

void TForm1::TakePictureWithDepth(zorn::BmpReader& reader, bool withDepth, LoadedSize old, int brightness) {
  FrameWidth = reader.Width();
  FrameHeight = reader.Height();
  CGauge2->SetMinValue(0);
  CGauge2->SetMaxValue(FrameHeight);
  const int third = FrameHeight / 3;
  zorn::ReadFrameRows(*this, reader, zorn::Side::Right, [&](int y) { PumpProgress(CGauge2, y / 3, 100); });
  Image2->SetPicture(FrameImage(zorn::Side::Right));
  RightScale = zorn::FitScale(FrameWidth);
  FitPicture(RightView());
  const bool sizeChanged = old.width != FrameWidth || old.height != FrameHeight;
  if (sizeChanged) ShowNewDepthSize(Image2->Picture());
  if (withDepth) {
    const int largest =
        zorn::ReadDepthSamples(*this, reader, [&](int y) { PumpProgress(CGauge2, y / 3 + third, 100); });
    Edit15->setText(QString::number(largest));
    if (sizeChanged) FitContrast(largest);
    RenderLoadedDepth(brightness, [&](int y) { PumpProgress(CGauge2, y / 3 + 2 * FrameHeight / 3, 100); });
  }
  CGauge2->SetProgress(0);
}

// A depth map: the blue byte of every pixel is its depth.
void TForm1::Button19Click() {
  LongOperation operation(*this);
  if (!OpenDialog1->Execute()) return;
  StartProgressTiming();
  const int brightness = BrightnessOffset();
  const LoadedSize old{FrameWidth, FrameHeight};
  zorn::BmpReader reader;
  const auto status = OpenChosenFile(reader);
  if (status == zorn::BmpReader::Status::Refused) return;
  if (status == zorn::BmpReader::Status::Ok) TakeDepthMap(reader, old, brightness);
  CGauge2->SetProgress(0);
  ShowFrameSize(Label18);
  CSpinEdit6->SetValue(FrameWidth);
  if (status == zorn::BmpReader::Status::TooLarge) ShowLoadRefusal(Edit1->text(), reader.Reason());
}

void TForm1::TakeDepthMap(zorn::BmpReader& reader, LoadedSize old, int brightness) {
  FrameWidth = reader.Width();
  FrameHeight = reader.Height();
  CGauge2->SetMinValue(0);
  CGauge2->SetMaxValue(FrameHeight);
  const int largest = zorn::ReadBlueAsDepth(*this, reader, [&](int y) { PumpProgress(CGauge2, y / 2, 100); });
  Edit15->setText(QString::number(largest));
  if (old.width != FrameWidth || old.height != FrameHeight) ShowNewDepthSize(QImage());
  FitContrast(largest);
  RenderLoadedDepth(brightness, [&](int y) { PumpProgress(CGauge2, y / 2 + FrameHeight / 2, 100); });
}

// A depth picture of a new size: black, fitted to 640 pixels, and the right
// view's aim back at the top-left pixel.  The view shows `picture`, or with
// none the new black depth picture (a copy: the pixels it would share are
// freed by the next set-up); the render pass paints over it either way.
void TForm1::ShowNewDepthSize(const QImage& picture) {
  zorn::SetupDepthBitmap(*this, FrameWidth, FrameHeight);
  Image5->SetPicture(picture.isNull() ? DepthImage().copy() : picture);
  DepthScale = zorn::FitScale(FrameWidth);
  FitPicture(DepthView());
  ResetRightAim();
}

// With every depth 0 there is no contrast to fit; the user's stays.
void TForm1::FitContrast(int largest) {
  if (const int contrast = zorn::FittedContrast(largest)) ScrollBar2->setValue(contrast);
}

void TForm1::RenderLoadedDepth(int brightness, const zorn::RowPump& pump) {
  const int contrast = ScrollBar2->value();
  for (int y = 0; y < FrameHeight; ++y) {
    pump(y);
    zorn::RenderDepthRow(*this, y, brightness, contrast);
  }
  ShowDepthPicture();
}
