#pragma once
// Everything modal the window shows: the file-open and file-save dialogs and
// the message boxes.  Tests put a double in its place, so that no test ever
// waits for a person.

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace zorn {

enum class MessageIcon { Information, Warning, Error };

class UiSeam {
 public:
  virtual ~UiSeam() = default;
  // The chosen path, or nothing when the dialog was cancelled.  current is
  // the dialog's file name before it opens; filter lists the dialog's file
  // types, the first chosen, as Qt's file dialogs take them.
  virtual std::optional<QString> ChooseOpenFile(QWidget* owner, const QString& current,
                                                const QString& filter) = 0;
  virtual std::optional<QString> ChooseSaveFile(QWidget* owner, const QString& current) = 0;
  // A message box with one OK button.
  virtual void ShowMessage(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) = 0;
};

// The real dialogs and message boxes.
class QtUiSeam final : public UiSeam {
 public:
  std::optional<QString> ChooseOpenFile(QWidget* owner, const QString& current,
                                        const QString& filter) override;
  std::optional<QString> ChooseSaveFile(QWidget* owner, const QString& current) override;
  void ShowMessage(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) override;
};

// A file dialog as the handlers use it: Execute runs it through the seam and
// tells whether a file was chosen; FileName holds the path, and the dialog
// starts from the name it was given last (see DialogStart).
class FileDialog {
 public:
  enum class Kind { Open, Save };
  FileDialog(UiSeam& seam, QWidget* owner, Kind kind) : seam_(seam), owner_(owner), kind_(kind) {}

  bool Execute();

  QString FileName;
  QString Filter;  // empty: every file

 private:
  UiSeam& seam_;
  QWidget* owner_;
  Kind kind_;
};

// Where a dialog given the file name `current` opens: there, unless its
// folder is /proc, /sys, /dev or inside one of them (symbolic links
// followed); then at the same name in the home folder.
QString DialogStart(const QString& current);

// The real file dialog, set up but not shown.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, FileDialog::Kind kind, const QString& start);

}  // namespace zorn
