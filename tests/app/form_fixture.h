#pragma once
// A fresh window with the fake dialogs, a temporary folder for files, and a
// clock the test moves by hand.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>
#include <string>

#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "support/fake_seam.h"
#include "support/fixtures.h"

namespace zorn::test {

class FormTest : public ::testing::Test {
 protected:
  FormTest() : form(std::make_unique<TForm1>(seam)) {
    form->TickCount = [this] { return now; };
  }

  std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir.File(name), bytes);
    return dir.File(name);
  }
  std::string Put(const std::string& name, const Picture& picture) { return Put(name, BmpBytes(picture)); }

  void LoadLeft(const std::string& path) {
    seam.ChooseNextOpen(QString::fromStdString(path));
    form->Button1Click();
  }
  void LoadRight(const std::string& path) {
    seam.ChooseNextOpen(QString::fromStdString(path));
    form->Button2Click();
  }
  // Aims at frame pixel (X, Y) of a view through its pointer readout.
  static void SetAim(QLineEdit* x, QLineEdit* y, int X, int Y) {
    x->setText(QString::number(X));
    y->setText(QString::number(Y));
  }
  // The pointer moved to a position of a picture control, fractions and all
  // (a scaled screen gives them), and there a click of the left button.
  static void PointAt(StretchImage* image, QPointF at) {
    Send(image, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  }
  static void ClickAt(StretchImage* image, QPointF at) {
    PointAt(image, at);
    Send(image, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(image, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  static void Send(StretchImage* image, QEvent::Type type, QPointF at, Qt::MouseButton button,
                   Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, image->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(image, &event);
  }
  QString LastMessage() const { return seam.messages.empty() ? QString() : seam.messages.back().text; }

  FakeSeam seam;
  std::uint32_t now = 0;
  std::unique_ptr<TForm1> form;
  TempDir dir;
};

}  // namespace zorn::test
