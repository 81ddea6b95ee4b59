/*
 * Sets up the main window: it builds the controls, fixes the window's size and centres it, sets
 * the startup frame size, scales, crosshairs and search fields, then wires the events. It also
 * gives the handlers their shared helpers for long operations: switching a fixed set of controls
 * off and on, and moving a gauge while processing events at intervals. It draws the depth picture
 * either from the stored grey pixels or through a colour map faded by confidence. Any exception
 * from a guarded handler becomes an error message box. Form1 points to the window while it lives.
 */
#include "app/form/form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <array>

#include "app/controls/cgauge.h"
#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "state/errors.h"
#include "usecases/search_depths.h"

TForm1* Form1 = nullptr;

namespace {

// The clock is held through a shared_ptr, so copies of the returned function all read the same
// start; milliseconds are cut to 32 bits and wrap like a tick count.
std::function<std::uint32_t()> MillisecondClock() {
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  return [clock] { return static_cast<std::uint32_t>(clock->elapsed()); };
}

}  // namespace

TForm1::TForm1(zorn::UiSeam& seam, QWidget* parent)
    : QWidget(parent), TickCount(MillisecondClock()), seam_(seam) {
  // Form1 is set before the window is built, so code run during construction can already reach it.
  Form1 = this;
  BuildWindow();
  setFixedSize(1016, 538);
  setAcceptDrops(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  MaxFrameWidth = zorn::kMaxWidth;
  MaxFrameHeight = zorn::kMaxHeight;
  Label1->setText(QStringLiteral("Загрузите до "));
  Label1->setText(Label1->text() + QString::number(MaxFrameWidth));
  Label1->setText(Label1->text() + QStringLiteral(" >< "));
  Label1->setText(Label1->text() + QString::number(MaxFrameHeight));
  Label1->setText(Label1->text() + QStringLiteral(" .bmp"));
  FrameWidth = zorn::kStartupWidth;
  FrameHeight = zorn::kStartupHeight;
  // The depth bitmap is set up at the startup frame size before any frame is loaded.
  zorn::SetupDepthBitmap(*this, FrameWidth, FrameHeight);
  LeftScale = 1.0f;
  RightScale = 1.0f;
  DepthScale = 1.0f;
  // ResetCrosshair reads FrameHeight for the aim's Y readout, so it must come after FrameHeight is
  // assigned above.
  ResetCrosshair(Image3, Edit4, Edit5);
  ResetCrosshair(Image4, Edit8, Edit9);
  ResetCrosshair(Image6, Edit12, Edit13);
  Edit15->setText(QStringLiteral("30"));
  PageControl1->setCurrentWidget(TabSheet1);
  FarX = 0;
  FarY = 0;
  NearX = 0;
  NearY = 0;
  StepX = 1;
  StepY = 1;

  ConnectEvents();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

// The marker at the top-left corner of its view, aimed at the top-left pixel.
void TForm1::ResetCrosshair(QLabel* crosshair, QLineEdit* aimX, QLineEdit* aimY) {
  zorn::SetLeft(crosshair, -7);
  zorn::SetTop(crosshair, -7);
  // Aiming at the top-left pixel writes X as 1 and Y as FrameHeight.
  aimX->setText(QStringLiteral("1"));
  aimY->setText(QString::number(FrameHeight));
}

namespace {

// The controls that start actions; LockControls and UnlockControls switch exactly these 21.
std::array<QWidget*, 21> ActionControls(const TForm1& f) {
  return {f.Button1,   f.Button2,   f.Button7,     f.CSpinEdit9,  f.CSpinEdit10, f.Button8,    f.Button9,
          f.Button20,  f.CheckBox1, f.CSpinEdit11, f.CSpinEdit12, f.Button10,    f.CSpinEdit2, f.Button17,
          f.CheckBox2, f.Button18,  f.Button19,    f.Button14,    f.CSpinEdit6,  f.Button13,   f.Button21};
}

}  // namespace

void TForm1::LockControls() {
  for (QWidget* control : ActionControls(*this)) control->setEnabled(false);
}

void TForm1::UnlockControls() {
  for (QWidget* control : ActionControls(*this)) control->setEnabled(true);
}

void TForm1::StartProgressTiming() { LastPump = TickCount(); }

void TForm1::PumpProgress(TCGauge* gauge, int position, int intervalMs,
                          const std::function<void()>& beforeEvents) {
  gauge->SetProgress(position);
  const std::uint32_t now = TickCount();
  // Signed, so that the wrap of the tick count after 49.7 days is harmless.
  if (static_cast<std::int32_t>(now - LastPump) > intervalMs) {
    LastPump = now;
    if (beforeEvents) beforeEvents();
    // Processing events here lets the window repaint and react, e.g. to Cancel, in the middle of
    // the loop.
    QCoreApplication::processEvents();
  }
}

QImage TForm1::DepthImage() const {
  // Wraps DepthPixels without copying, four bytes to a pixel, so the image is valid only while
  // DepthPixels stays in place.
  return QImage(reinterpret_cast<const uchar*>(DepthPixels), DepthBitmap->Width(), DepthBitmap->Height(),
                DepthBitmap->Width() * 4, QImage::Format_RGB32);
}

// The defined grey picture unless «Цветная карта» asks for the colour map;
// the grey pixels stay as they are either way.
void TForm1::ShowDepthPicture() {
  const std::vector<std::uint16_t>* confidence = ShownConfidence();
  // With neither the colour map nor confidence asked for, the stored grey pixels are drawn
  // directly.
  if (!CheckBox3->isChecked() && !confidence) return Image5->DrawAtOrigin(DepthImage());
  zorn::RgbPicture picture;
  if (CheckBox3->isChecked()) {
    try {
      picture = DepthViewPicture(zorn::Colormap::Turbo);
    } catch (const zorn::ConvertError&) {
      picture = DepthViewPicture(zorn::Colormap::Turbo, 0);
    }
  } else {
    picture = GreyShown();
  }
  // Faded pixels take the no-depth colour of whichever map is in use.
  if (confidence)
    zorn::FadeByConfidence(
        picture, *confidence,
        zorn::UnknownColour(CheckBox3->isChecked() ? zorn::Colormap::Turbo : zorn::Colormap::Grey));
  const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                     QImage::Format_RGB888);
  // The copy detaches the image from picture's buffer, which is freed when this method returns.
  Image5->DrawAtOrigin(image.copy());
}

// The grey picture as brightness and contrast made it, the frame's size.
zorn::RgbPicture TForm1::GreyShown() const {
  // Only the frame-sized corner of the depth bitmap is taken, converted to three bytes per pixel.
  const QImage grey = DepthImage().copy(0, 0, FrameWidth, FrameHeight).convertToFormat(QImage::Format_RGB888);
  zorn::RgbPicture picture{grey.width(), grey.height(), {}};
  picture.rgb.resize(static_cast<std::size_t>(grey.width()) * grey.height() * 3);
  for (int row = 0; row < grey.height(); ++row)
    std::copy_n(grey.constScanLine(row), grey.width() * 3, picture.rgb.data() + row * grey.width() * 3);
  return picture;
}

const std::vector<std::uint16_t>* TForm1::ShownConfidence() const {
  // Confidence is offered only when its box is ticked and a refined search left some.
  return CheckBox5->isChecked() && !SearchConfidence.empty() ? &SearchConfidence : nullptr;
}

zorn::RgbPicture TForm1::DepthViewPicture(zorn::Colormap map) const {
  return DepthViewPicture(map, zorn::StrToInt(Edit15->text()));
}

zorn::RgbPicture TForm1::DepthViewPicture(zorn::Colormap map, int length) const {
  const zorn::DepthRange range = zorn::DepthsFound(*this, length, SearchBorder, nullptr, ShownConfidence());
  return zorn::DepthViewPicture(*this, range, map);
}

void TForm1::RunGuarded(const std::function<void()>& body) noexcept {
  try {
    body();
  } catch (...) {
    // Catching everything keeps any exception from escaping into Qt's event loop.
    ShowException(std::current_exception());
  }
}

void TForm1::ShowException(std::exception_ptr error) noexcept {
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    // Not an exception: shown as one with an empty message.
  }
  try {
    seam_.ShowMessage(this, QStringLiteral("Ошибка"), text, zorn::MessageIcon::Error);
  } catch (...) {
    // Nothing more can be shown; the event loop must go on regardless.
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // While a long operation runs, the close is refused and a cancel is requested; closeWhenIdle_
  // records that a close was asked for.
  if (longOperations_ > 0) {
    CancelRequested = true;
    closeWhenIdle_ = true;
    event->ignore();
    return;
  }
  event->accept();
}
