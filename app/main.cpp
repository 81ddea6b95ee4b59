// Program entry: the window, the event loop, and a last resort for errors.

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

#include "app/close_on_signal.h"
#include "app/form.h"
#include "app/ui_seam.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The places of the controls were laid out for the classic look: group box
  // captions on the frame line, 17-pixel buttons.  A style the user chose wins.
  if (!qEnvironmentVariableIsSet("QT_STYLE_OVERRIDE")) QApplication::setStyle(QStringLiteral("Windows"));
  // Russian buttons and texts in Qt's own dialogs, where the translation is
  // installed.
  QTranslator translator;
  if (translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&translator);

  zorn::QtUiSeam seam;
  QString escaped;
  bool failed = false;
  try {
    TForm1 window(seam);
    CloseOnSignal closeOnSignal(&window);
    window.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    failed = true;
    escaped = QString::fromUtf8(error.what());
  } catch (...) {
    failed = true;
  }
  if (failed) seam.ShowMessage(nullptr, QStringLiteral("Ошибка"), escaped, zorn::MessageIcon::Error);
  return 0;
}
