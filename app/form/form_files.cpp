// Saving the depth map or the right frame with its depth, and loading them back.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "app/controls/cgauge.h"
#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "app/long_operation.h"
#include "files/bmp_export.h"
#include "files/bmp_reader.h"
#include "files/depth_load.h"
#include "frames/frame_store.h"
#include "frames/view_math.h"
#include "photo/linked_photo_support.h"
#include "state/errors.h"
#include "usecases/search_depths.h"
#include "usecases/write_output.h"

namespace {

// The export's view of the window: the gauge, and Edit15 read when the
// trailer is written.
class FormExportHooks final : public zorn::ExportHooks {
 public:
  explicit FormExportHooks(TForm1& form) : form_(form) {}
  void Progress(int position) override {
    form_.PumpProgress(form_.CGauge2, position, TForm1::kPumpIntervalMs);
  }
  int MaxDepth() override { return zorn::StrToInt(form_.Edit15->text()); }

 private:
  TForm1& form_;
};

}  // namespace

// The loaders' view of the window: the gauge, the right and depth views,
// Edit15 and the contrast scroll bar.
class TForm1::DepthLoadGlue final : public zorn::DepthLoadHooks {
 public:
  explicit DepthLoadGlue(TForm1& form) : form_(form) {}
  void Begin(int last) override {
    form_.CGauge2->SetMinValue(0);
    form_.CGauge2->SetMaxValue(last);
  }
  void Progress(int position) override {
    form_.PumpProgress(form_.CGauge2, position, TForm1::kLoaderPumpIntervalMs);
  }
  void PictureTaken(bool sizeChanged) override {
    form_.Image2->SetPicture(form_.FrameImage(zorn::Side::Right));
    form_.RightScale = zorn::FitScale(form_.FrameWidth);
    form_.FitPicture(form_.RightView());
    if (sizeChanged) form_.ShowNewDepthSize(form_.Image2->Picture());
    depthViewShown_ = true;
  }
  // Setting the scroll bar repaints the depth picture through its handler.
  int DepthTaken(int largest, bool sizeChanged, int fittedContrast) override {
    form_.Edit15->setText(QString::number(largest));
    if (sizeChanged && !depthViewShown_) form_.ShowNewDepthSize(QImage());
    if (fittedContrast != 0) form_.ScrollBar2->setValue(fittedContrast);
    return form_.ScrollBar2->value();
  }

 private:
  TForm1& form_;
  bool depthViewShown_ = false;
};

void TForm1::Button14Click() {
  if (SaveDialog1->Execute()) SaveBmp(zorn::ExportMode::Picture3D);
}

void TForm1::Button13Click() {
  if (SaveDialog1->Execute()) SaveBmp(zorn::ExportMode::DepthMap);
}

void TForm1::SaveBmp(zorn::ExportMode mode) {
  LongOperation operation(*this);
  Edit1->setText(SaveDialog1->FileName);
  SaveDialog1->FileName = QString::fromStdString(zorn::FixSaveFileName(SaveDialog1->FileName.toStdString()));
  const QString path = SaveDialog1->FileName;
  const int width = CSpinEdit6->Value();
  if (const auto refusal = zorn::CheckOutputWidth(*this, width, mode)) {
    ShowSaveRefusal(QStringLiteral("Файл «%1» не сохранён: %2.").arg(path, QString::fromStdString(*refusal)));
    return;
  }
  CGauge2->SetMinValue(0);
  CGauge2->SetMaxValue(zorn::OutputSizeFor(*this, width).height);
  FormExportHooks hooks(*this);
  zorn::OutputContext context;
  context.width = width;
  context.hooks = &hooks;
  try {
    zorn::WriteOutput(
        *this, mode == zorn::ExportMode::DepthMap ? zorn::OutputKind::DepthMap : zorn::OutputKind::Picture3D,
        path.toStdString(), context, nullptr);
  } catch (const zorn::SaveError& e) {
    ShowSaveRefusal(QString::fromUtf8(e.what()) + QStringLiteral("."));
  } catch (const zorn::ConvertError& e) {
    ShowSaveRefusal(QStringLiteral("Файл «%1» не сохранён: в поле «Максимальная глубина» %2.")
                        .arg(path, QString::fromUtf8(e.what())));
  }
  CGauge2->SetProgress(0);
}

void TForm1::CheckBox3Click() { ShowDepthPicture(); }

void TForm1::CheckBox5Click() { ShowDepthPicture(); }

void TForm1::KeepConfidence(std::vector<std::uint16_t> confidence) {
  SearchConfidence = std::move(confidence);
  CheckBox5->setEnabled(!SearchConfidence.empty());
}

void TForm1::Button21Click() { SaveViewingClick(zorn::OutputKind::DepthView); }

void TForm1::SaveViewingClick(zorn::OutputKind kind) {
  if (!SaveDialog1->Execute()) return;
  LongOperation operation(*this);
  const QString path = SaveDialog1->FileName;
  try {
    SaveViewing(kind, path);
  } catch (const zorn::SaveError& e) {
    ShowSaveRefusal(QString::fromUtf8(e.what()) + QStringLiteral("."));
  } catch (const zorn::ConvertError& e) {
    ShowSaveRefusal(QStringLiteral("Файл «%1» не сохранён: в поле «Максимальная глубина» %2.")
                        .arg(path, QString::fromUtf8(e.what())));
  }
}

// The same writers as zorn-cli's options: the depth spread over Edit15's
// length, the PNG for viewing in the colours of the picture shown (grey, or
// turbo while «Цветная карта» is ticked), the point cloud a relief of one
// pixel per depth step and GDepth's distances in units of the near one (the
// window knows no camera).
void TForm1::SaveViewing(zorn::OutputKind kind, const QString& path) {
  const std::string file = path.toStdString();
  const int length = zorn::StrToInt(Edit15->text());
  zorn::OutputContext context;
  context.range = zorn::DepthsFound(*this, length, SearchBorder, nullptr, ShownConfidence());
  context.colormap = CheckBox3->isChecked() ? zorn::Colormap::Turbo : zorn::Colormap::Grey;
  if (kind == zorn::OutputKind::GDepth) context.gdepth = GDepthValues(file);
  zorn::WriteOutput(*this, kind, ViewingName(kind, path), context, &zorn::LinkedPhotoSupport());
}

// The name chosen for the picture of the JPEG pair stands for both: its
// depth is saved beside it as NAME_depth.jpg.
std::string TForm1::ViewingName(zorn::OutputKind kind, const QString& path) {
  const std::string file = path.toStdString();
  if (kind != zorn::OutputKind::Photo3d || !path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
    return file;
  return file.substr(0, file.size() - 4);
}

zorn::GDepthRange TForm1::GDepthValues(const std::string& file) const {
  const auto values = zorn::GDepthDistances(FarX, NearX);
  if (!values)
    throw zorn::SaveError(
        "Файл «" + file +
        "» не сохранён: расстояния видны только при 0 < X дальнего смещения < X ближнего, а заданы " +
        std::to_string(FarX) + " и " + std::to_string(NearX));
  return *values;
}

void TForm1::ShowSaveRefusal(const QString& text) {
  Seam().ShowMessage(this, QStringLiteral("Файл не сохранён"), text, zorn::MessageIcon::Warning);
}

// A picture with depth (3Dbmp), or any 24-bit BMP as the right frame alone.
void TForm1::Button18Click() {
  if (!OpenDialog1->Execute()) return;
  LongOperation operation(*this);
  const int brightness = BrightnessOffset();
  zorn::BmpReader reader;
  const auto status = OpenChosenFile(reader);
  if (status == zorn::BmpReader::Status::Refused) return;
  auto loaded = zorn::DepthLoad::PictureOnly;
  if (status == zorn::BmpReader::Status::Ok) {
    DepthLoadGlue glue(*this);
    loaded = zorn::TakePictureWithDepth(*this, reader, brightness, glue);
    if (loaded == zorn::DepthLoad::PictureAndDepth) {
      SearchBorder.reset();
      KeepConfidence({});
      ShowDepthPicture();
    }
    CGauge2->SetProgress(0);
  }
  ShowFrameSize(Label18);
  CSpinEdit6->SetValue(FrameWidth);
  if (status == zorn::BmpReader::Status::TooLarge) ShowLoadRefusal(Edit1->text(), reader.Reason());
  if (loaded == zorn::DepthLoad::DepthCut) ShowDepthRefusal(Edit1->text(), reader.Reason());
}

// The picture before a cut trailer is whole and has been taken; the depth
// map keeps what it held.
void TForm1::ShowDepthRefusal(const QString& path, const std::string& reason) {
  Seam().ShowMessage(this, QStringLiteral("Глубина не загружена"),
                     QStringLiteral("Из файла «%1» загружена только картинка: %2.")
                         .arg(path, QString::fromStdString(reason)),
                     zorn::MessageIcon::Warning);
}

// A depth map: the blue byte of every pixel is its depth.
void TForm1::Button19Click() {
  LongOperation operation(*this);
  if (!OpenDialog1->Execute()) return;
  StartProgressTiming();
  const int brightness = BrightnessOffset();
  zorn::BmpReader reader;
  const auto status = OpenChosenFile(reader);
  if (status == zorn::BmpReader::Status::Refused) return;
  if (status == zorn::BmpReader::Status::Ok) {
    DepthLoadGlue glue(*this);
    zorn::TakeDepthMap(*this, reader, brightness, glue);
    SearchBorder.reset();
    KeepConfidence({});
    ShowDepthPicture();
  }
  CGauge2->SetProgress(0);
  ShowFrameSize(Label18);
  CSpinEdit6->SetValue(FrameWidth);
  if (status == zorn::BmpReader::Status::TooLarge) ShowLoadRefusal(Edit1->text(), reader.Reason());
}

// A depth picture of a new size: black, fitted to 640 pixels, and the right
// view's aim back at the top-left pixel.  The view shows `picture`, or with
// none the new black depth picture (a copy: the pixels it would share are
// freed by the next set-up); the render pass paints over it either way.
void TForm1::ShowNewDepthSize(const QImage& picture) {
  Image5->SetPicture(picture.isNull() ? DepthImage().copy() : picture);
  DepthScale = zorn::FitScale(FrameWidth);
  FitPicture(DepthView());
  ResetRightAim();
}
