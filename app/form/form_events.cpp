// Which handler each control's event runs.  Every handler goes through
// Guarded: an exception must never cross Qt's event dispatch, which would
// end the event loop.

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"

void TForm1::ConnectEvents() {
  const auto onClick = [this](QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this, Guarded(handler));
  };
  const auto onChange = [this](TCSpinEdit* spin, void (TForm1::*handler)()) {
    connect(spin, &TCSpinEdit::Changed, this, Guarded(handler));
  };
  const auto onPicture = [this](StretchImage* image, void (TForm1::*click)(),
                                void (TForm1::*move)(Qt::KeyboardModifiers, int, int)) {
    connect(image, &StretchImage::Clicked, this, Guarded(click));
    connect(image, &StretchImage::MouseMoved, this, Guarded(move));
  };

  onClick(Button1, &TForm1::Button1Click);
  onClick(Button2, &TForm1::Button2Click);
  onPicture(Image1, &TForm1::Image1Click, &TForm1::Image1MouseMove);
  onPicture(Image2, &TForm1::Image2Click, &TForm1::Image2MouseMove);
  onClick(BitBtn2, &TForm1::BitBtn2Click);
  onClick(BitBtn3, &TForm1::BitBtn3Click);
  onClick(BitBtn4, &TForm1::BitBtn4Click);
  onClick(BitBtn5, &TForm1::BitBtn5Click);
  connect(Timer1, &QTimer::timeout, this, Guarded(&TForm1::Timer1Timer));

  onClick(Button7, &TForm1::Button7Click);
  onClick(Button8, &TForm1::Button8Click);
  onClick(Button9, &TForm1::Button9Click);
  onClick(Button10, &TForm1::Button10Click);
  onChange(CSpinEdit9, &TForm1::CSpinEdit9Change);
  onChange(CSpinEdit10, &TForm1::CSpinEdit10Change);
  onChange(CSpinEdit11, &TForm1::CSpinEdit11Change);
  onChange(CSpinEdit12, &TForm1::CSpinEdit12Change);
  onClick(Button20, &TForm1::Button20Click);
  onClick(Button17, &TForm1::Button17Click);
  onClick(Button3, &TForm1::Button3Click);

  connect(ScrollBar1, &QScrollBar::valueChanged, this, Guarded(&TForm1::ScrollBar1Change));
  connect(ScrollBar2, &QScrollBar::valueChanged, this, Guarded(&TForm1::ScrollBar2Change));
  onPicture(Image5, &TForm1::Image5Click, &TForm1::Image5MouseMove);
  onClick(BitBtn6, &TForm1::BitBtn6Click);
  onClick(BitBtn7, &TForm1::BitBtn7Click);

  onClick(Button13, &TForm1::Button13Click);
  onClick(Button14, &TForm1::Button14Click);
  onClick(Button18, &TForm1::Button18Click);
  onClick(Button19, &TForm1::Button19Click);
  connect(CheckBox3, &QCheckBox::toggled, this, Guarded(&TForm1::CheckBox3Click));
  // The button opens its menu; each entry saves one kind of file.
  for (const zorn::OutputSpec& output : zorn::kOutputs) {
    if (!*output.menu) continue;
    const zorn::OutputKind kind = output.kind;
    connect(ViewingMenu->addAction(QString::fromUtf8(output.menu)), &QAction::triggered, this,
            [this, kind] { RunGuarded([this, kind] { SaveViewingClick(kind); }); });
  }
}
