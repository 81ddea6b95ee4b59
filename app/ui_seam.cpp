/*
 * Puts the seam's modal calls on real Qt widgets. FileDialog::Execute takes the last chosen name
 * as its start, lets DialogStart move it out of kernel folders, then asks the seam for an open or
 * save path. QtUiSeam builds each dialog with MakeFileDialog, runs it modally and turns a cancel
 * or an empty selection into nothing.
 */
#include "app/ui_seam.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace zorn {
namespace {

// An empty path counts as no choice, the same as a cancel.
std::optional<QString> Chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path;
}

// Error, and any value outside the switch, falls through to the critical icon.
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

std::optional<QString> Run(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // value(0) gives an empty string when nothing is selected, which Chosen then refuses.
  return Chosen(dialog.selectedFiles().value(0));
}

// Folders of the kernel's own files: a dialog that lists them can block for
// good reading one (/proc/kmsg), and nothing can be saved there anyway.
bool InKernelFolder(const QString& folder) {
  for (const char* root : {"/proc", "/sys", "/dev"}) {
    const QString top = QString::fromLatin1(root);
    if (folder == top || folder.startsWith(top + '/')) return true;
  }
  return false;
}

}  // namespace

QString DialogStart(const QString& current) {
  if (current.isEmpty()) return current;
  const QFileInfo file(current);
  const QFileInfo folder(file.absolutePath());
  // A folder that exists is resolved with its symbolic links followed; a missing one is only
  // cleaned, so a missing /tmp/../proc/x becomes /proc/x.
  const QString real = folder.exists() ? folder.canonicalFilePath() : QDir::cleanPath(folder.filePath());
  if (!InKernelFolder(real)) return current;
  // Only the file name is kept: a start of /sys/a/b.bmp becomes b.bmp in the home folder.
  return QDir(QDir::homePath()).filePath(file.fileName());
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, FileDialog::Kind kind, const QString& start) {
  const bool open = kind == FileDialog::Kind::Open;
  auto dialog = std::make_unique<QFileDialog>(
      owner, open ? QStringLiteral("Открыть") : QStringLiteral("Сохранить как"), start);
  dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // A save writes over an existing file without asking; the dialog would
  // ask, and about the name before ".bmp" is added to it.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !open);
  return dialog;
}

std::optional<QString> QtUiSeam::ChooseOpenFile(QWidget* owner, const QString& current,
                                                const QString& filter) {
  const auto dialog = MakeFileDialog(owner, FileDialog::Kind::Open, current);
  // The filter comes joined by ";;" and is split into the dialog's list; an empty filter leaves
  // the dialog's default.
  if (!filter.isEmpty()) dialog->setNameFilters(filter.split(QStringLiteral(";;")));
  return Run(*dialog);
}

std::optional<QString> QtUiSeam::ChooseSaveFile(QWidget* owner, const QString& current) {
  return Run(*MakeFileDialog(owner, FileDialog::Kind::Save, current));
}

void QtUiSeam::ShowMessage(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, owner);
  box.exec();
}

bool FileDialog::Execute() {
  const QString start = DialogStart(FileName);
  const std::optional<QString> chosen =
      kind_ == Kind::Open ? seam_.ChooseOpenFile(owner_, start, Filter) : seam_.ChooseSaveFile(owner_, start);
  // A cancel leaves FileName as it was, so the next dialog starts from the same name.
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

}  // namespace zorn
