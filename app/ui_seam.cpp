#include "app/ui_seam.h"

#include <QFileDialog>
#include <QMessageBox>

namespace zorn {
namespace {

std::optional<QString> Chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path;
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      break;
  }
  return QMessageBox::Critical;
}

}  // namespace

std::optional<QString> QtUiSeam::ChooseOpenFile(QWidget* owner, const QString& current) {
  return Chosen(QFileDialog::getOpenFileName(owner, QStringLiteral("Открыть"), current));
}

std::optional<QString> QtUiSeam::ChooseSaveFile(QWidget* owner, const QString& current) {
  return Chosen(QFileDialog::getSaveFileName(owner, QStringLiteral("Сохранить как"), current));
}

void QtUiSeam::ShowMessage(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, owner);
  box.exec();
}

bool FileDialog::Execute() {
  const std::optional<QString> chosen =
      kind_ == Kind::Open ? seam_.ChooseOpenFile(owner_, FileName) : seam_.ChooseSaveFile(owner_, FileName);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

}  // namespace zorn
