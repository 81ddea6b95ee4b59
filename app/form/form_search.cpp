// The search area and the depth search.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "app/controls/cgauge.h"
#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "app/long_operation.h"
#include "offsets/estimate_offsets.h"
#include "offsets/huge_page_mats.h"
#include "search/depth_search.h"
#include "usecases/search_depths.h"

using zorn::StrToInt;

namespace {

// Aim differences of program-written readouts; wrapped like the 32-bit
// fields they go into rather than overflowing.
std::int32_t AimDifference(const QString& left, const QString& right) {
  // The difference is taken in 64 bits, so it cannot overflow, and is then cut to 32 bits. For
  // example, "2000000000" minus "-2000000000" gives 4000000000, which comes out as -294967296.
  return static_cast<std::int32_t>(std::int64_t{StrToInt(left)} - StrToInt(right));
}

}  // namespace

void TForm1::Button7Click() {
  // The far offset is the left view's aim (Edit4, Edit5) minus the right view's aim (Edit8,
  // Edit9). For example, a left aim x of 120 and a right aim x of 100 give FarX 20.
  FarX = AimDifference(Edit4->text(), Edit8->text());
  FarY = AimDifference(Edit5->text(), Edit9->text());
  CSpinEdit9->SetValue(FarX);
  CSpinEdit10->SetValue(FarY);
  zorn::SetSteps(*this);
}

void TForm1::Button9Click() {
  // Takes the same difference as the far button, but stores it as the near offset.
  NearX = AimDifference(Edit4->text(), Edit8->text());
  NearY = AimDifference(Edit5->text(), Edit9->text());
  CSpinEdit11->SetValue(NearX);
  CSpinEdit12->SetValue(NearY);
  zorn::SetSteps(*this);
}

void TForm1::Button8Click() {
  // Clears only the far pair. StepX and StepY are not recomputed in this handler.
  FarX = 0;
  FarY = 0;
  CSpinEdit9->SetValue(0);
  CSpinEdit10->SetValue(0);
}

void TForm1::Button10Click() {
  NearX = 0;
  NearY = 0;
  CSpinEdit11->SetValue(0);
  CSpinEdit12->SetValue(0);
}

void TForm1::CSpinEdit9Change() {
  // The step for an axis depends on both its far and its near value, so it is recomputed on every
  // change of either one.
  FarX = CSpinEdit9->Value();
  StepX = zorn::StepFor(FarX, NearX);
  // ShowOffsetDepth reads FarX and FarY but not the near values. So only the far spin edits
  // refresh it.
  ShowOffsetDepth();
}

void TForm1::CSpinEdit10Change() {
  FarY = CSpinEdit10->Value();
  StepY = zorn::StepFor(FarY, NearY);
  ShowOffsetDepth();
}

void TForm1::CSpinEdit11Change() {
  // There is no ShowOffsetDepth call here, because the near values do not enter the offset depth.
  NearX = CSpinEdit11->Value();
  StepX = zorn::StepFor(FarX, NearX);
}

void TForm1::CSpinEdit12Change() {
  NearY = CSpinEdit12->Value();
  StepY = zorn::StepFor(FarY, NearY);
}

void TForm1::Button20Click() {
  // The LongOperation keeps the controls locked until the handler leaves. This includes the early
  // return when nothing is found.
  LongOperation operation(*this);
  zorn::CutLargeMatsFromHugePages();
  const zorn::OffsetEstimate estimate =
      CheckBox1->isChecked() ? zorn::AlignAndEstimate(*this) : zorn::EstimateOffsets(*this);
  // Nothing found leaves the state as it was, so the window stays as it is too.
  if (!estimate.found) {
    return Seam().ShowMessage(this, QString::fromUtf8(zorn::kRefusalCaption),
                              QString::fromStdString(estimate.notice), zorn::MessageIcon::Information);
  }
  // Only an aligned estimate redraws the left picture. A plain estimate leaves it as it was.
  if (estimate.aligned) Image1->SetPicture(FrameImage(zorn::Side::Left));
  CSpinEdit9->SetValue(estimate.farOffset.x);
  CSpinEdit10->SetValue(estimate.farOffset.y);
  CSpinEdit11->SetValue(estimate.nearOffset.x);
  CSpinEdit12->SetValue(estimate.nearOffset.y);
  AimAtMatch(estimate.farMatch);
  ShowOffsetsNotice(estimate.notice);
}

void TForm1::ShowOffsetsNotice(const std::string& text) {
  const QString notice = QString::fromStdString(text);
  // One line under the groups: a longer notice is cut at the label's edge
  // and shown whole as its hint.
  Label26->setText(Label26->fontMetrics().elidedText(notice, Qt::ElideRight, Label26->width()));
  Label26->setToolTip(notice);
}

void TForm1::Button17Click() {
  // The controls stay locked for the whole search, and the start button is hidden for as long as
  // it runs.
  LongOperation operation(*this);
  Button17->hide();
  // ShowStartAgain is declared after operation, so it is destroyed first. The button therefore
  // shows again before the controls unlock, on every way out, including the refusal return and a
  // thrown exception.
  const struct ShowStartAgain {
    QPushButton* button;
    ~ShowStartAgain() { button->show(); }
  } showStartAgain{Button17};
  const int brightness = BrightnessOffset();
  StartProgressTiming();
  const zorn::SearchPlan plan =
      zorn::PlanSearch(*this, {{FarX, FarY}, {NearX, NearY}, CSpinEdit2->Value(), brightness});
  // A refusal returns before the gauge, the title or the stored confidence are touched.
  if (!plan.refusal.empty()) return ShowSearchRefusal(plan.refusal);
  Edit15->setText(QString::number(plan.length));
  ScrollBar2->setValue(plan.contrast);
  GroupBox3->setTitle(QStringLiteral("Поиск глубины"));
  // Paints the new title, length and contrast now, since the search that follows holds the handler
  // until it ends.
  repaint();
  CGauge1->SetMinValue(plan.FirstRow());
  // The gauge's upper end is one past the last row. With rows 10 to 99, it runs from 10 to 100.
  CGauge1->SetMaxValue(plan.LastRow(*this) + 1);
  const zorn::DepthOptions options{SearchEngine, 0, CheckBox2->isChecked()};
  // The old confidence is dropped before the search, so a search that throws also leaves none
  // behind.
  KeepConfidence({});
  std::vector<std::uint16_t> confidence;
  // Each row y is reported through PumpProgress, which moves the gauge and is given publish.
  const int rows = zorn::SearchDepths(
      *this, plan, options,
      [this](int y, const std::function<void()>& publish) {
        PumpProgress(CGauge1, y, kPumpIntervalMs, publish);
      },
      nullptr, &confidence);
  // The border radius is stored whether the search finished or not.
  SearchBorder = zorn::BorderRadius(plan, options);
  // A cancelled search's confidence would call the rows it left out unknown
  // while they keep the depths of before: none is kept.
  if (rows == plan.LastRow(*this) - plan.FirstRow() + 1) KeepConfidence(std::move(confidence));
  ShowDepthPicture();
  CGauge1->SetProgress(0);
  GroupBox3->setTitle(QStringLiteral("Инструменты со всем экраном"));
}

void TForm1::ShowSearchRefusal(const std::string& text) {
  Seam().ShowMessage(this, QString::fromUtf8(zorn::kRefusalCaption), QString::fromStdString(text),
                     zorn::MessageIcon::Information);
}

// Only sets the flag. This handler does nothing else to stop a running search.
void TForm1::Button3Click() { CancelRequested = true; }
