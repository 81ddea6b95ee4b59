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

// Call this only after BuildWindow has created the controls, because each connect below reads a
// control pointer that BuildWindow sets. The four groups follow the window's parts: the frame
// views, the search area, the depth tab and the file buttons.
void TForm1::ConnectEvents() {
  ConnectFrameEvents();
  ConnectSearchEvents();
  ConnectDepthEvents();
  ConnectFileEvents();
}

// Passing `this` as the context object makes Qt drop the connection when the form is destroyed.
// The handler takes no arguments.
void TForm1::OnClick(QPushButton* button, void (TForm1::*handler)()) {
  connect(button, &QPushButton::clicked, this, Guarded(handler));
}

void TForm1::OnChange(TCSpinEdit* spin, void (TForm1::*handler)()) {
  connect(spin, &TCSpinEdit::Changed, this, Guarded(handler));
}

// One picture gets two connections: the click, and the pointer move, which carries the modifiers
// and the position.
void TForm1::OnPicture(StretchImage* image, void (TForm1::*click)(),
                       void (TForm1::*move)(Qt::KeyboardModifiers, int, int)) {
  connect(image, &StretchImage::Clicked, this, Guarded(click));
  connect(image, &StretchImage::MouseMoved, this, Guarded(move));
}

void TForm1::ConnectFrameEvents() {
  OnClick(Button1, &TForm1::Button1Click);
  OnClick(Button2, &TForm1::Button2Click);
  OnPicture(Image1, &TForm1::Image1Click, &TForm1::Image1MouseMove);
  OnPicture(Image2, &TForm1::Image2Click, &TForm1::Image2MouseMove);
  OnClick(BitBtn2, &TForm1::BitBtn2Click);
  OnClick(BitBtn3, &TForm1::BitBtn3Click);
  OnClick(BitBtn4, &TForm1::BitBtn4Click);
  OnClick(BitBtn5, &TForm1::BitBtn5Click);
  // Timer1 is started in BuildHiddenParts, so it may tick before this connection exists. Ticks
  // before then flip nothing.
  connect(Timer1, &QTimer::timeout, this, Guarded(&TForm1::Timer1Timer));
}

void TForm1::ConnectSearchEvents() {
  OnClick(Button7, &TForm1::Button7Click);
  OnClick(Button8, &TForm1::Button8Click);
  OnClick(Button9, &TForm1::Button9Click);
  OnClick(Button10, &TForm1::Button10Click);
  OnChange(CSpinEdit9, &TForm1::CSpinEdit9Change);
  OnChange(CSpinEdit10, &TForm1::CSpinEdit10Change);
  OnChange(CSpinEdit11, &TForm1::CSpinEdit11Change);
  OnChange(CSpinEdit12, &TForm1::CSpinEdit12Change);
  OnClick(Button20, &TForm1::Button20Click);
  OnClick(Button17, &TForm1::Button17Click);
  OnClick(Button3, &TForm1::Button3Click);
}

void TForm1::ConnectDepthEvents() {
  // valueChanged also fires when code calls setValue, so DepthLoadGlue::DepthTaken setting
  // ScrollBar2 repaints through ScrollBar2Change here.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, Guarded(&TForm1::ScrollBar1Change));
  connect(ScrollBar2, &QScrollBar::valueChanged, this, Guarded(&TForm1::ScrollBar2Change));
  OnPicture(Image5, &TForm1::Image5Click, &TForm1::Image5MouseMove);
  OnClick(BitBtn6, &TForm1::BitBtn6Click);
  OnClick(BitBtn7, &TForm1::BitBtn7Click);
}

void TForm1::ConnectFileEvents() {
  OnClick(Button13, &TForm1::Button13Click);
  OnClick(Button14, &TForm1::Button14Click);
  OnClick(Button18, &TForm1::Button18Click);
  OnClick(Button19, &TForm1::Button19Click);
  // toggled fires both when the box is ticked and when it is unticked, so either way the depth
  // picture is redrawn.
  connect(CheckBox3, &QCheckBox::toggled, this, Guarded(&TForm1::CheckBox3Click));
  connect(CheckBox5, &QCheckBox::toggled, this, Guarded(&TForm1::CheckBox5Click));
  // The button opens its menu; each entry saves one kind of file.
  for (const zorn::OutputSpec& output : zorn::kOutputs) {
    // An output whose menu caption is empty gets no entry in the menu.
    if (!*output.menu) continue;
    // The lambda captures kind by value, so it never refers back to the loop variable once the
    // loop has moved on.
    const zorn::OutputKind kind = output.kind;
    // The action returned by addAction belongs to ViewingMenu. RunGuarded is used because this
    // handler takes an argument.
    connect(ViewingMenu->addAction(QString::fromUtf8(output.menu)), &QAction::triggered, this,
            [this, kind] { RunGuarded([this, kind] { SaveViewingClick(kind); }); });
  }
}
