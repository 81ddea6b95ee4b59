// Program entry: --help and --version, the window, the event loop, and a last
// resort for errors.

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <exception>

#include "app/close_on_signal.h"
#include "app/form/form.h"
#include "app/parser_translator.h"
#include "app/ui_seam.h"

namespace {

const char kDescription[] =
    "Окно, в котором по стереопаре строится карта глубины. Аргументов программа\n"
    "не принимает: кадры и карты выбираются и сохраняются в самом окне. Тот же\n"
    "поиск из командной строки: zorn-cli.";

// --help and --version answer before any window exists, so that they work
// without a display.  Every other word is left to QApplication, as it always
// was: Qt's own options such as -style keep working, the rest is ignored.
bool AnsweredInfoOption(int argc, char* argv[]) {
  QCommandLineParser parser;
  // -stylesheet is one of Qt's words, not -s -t -y ... -h.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QString::fromUtf8(kDescription));
  const QCommandLineOption help({"h", "help"}, QString::fromUtf8("показать эту справку"));
  const QCommandLineOption version("version", QString::fromUtf8("показать версию"));
  parser.addOptions({help, version});
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  parser.parse(arguments);
  if (!parser.isSet(help) && !parser.isSet(version)) return false;

  QCoreApplication application(argc, argv);  // the help's usage line names the program from it
  zorn::ParserTranslator russian;
  QCoreApplication::installTranslator(&russian);
  if (parser.isSet(help))
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
  else
    std::puts("zorn-depth " ZORN_VERSION);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnsweredInfoOption(argc, argv)) return 0;
  QApplication application(argc, argv);
  // Lets the desktop match the window with its menu entry and that entry's icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("zorn-depth"));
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
