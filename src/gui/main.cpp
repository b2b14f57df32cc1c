// tarvik, the desktop program: the main window over the core, the about window, and the
// start-up run when the program is started with arguments.
#include <QApplication>
#include <string>
#include <vector>

#include "export/run_state.h"
#include "gui/Sorvel.h"
#include "gui/about.h"
#include "gui/icon.h"
#include "gui/translations.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  tarvik::IgnoreWriteSignals();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvik"));
  QApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION_TEXT));
  QApplication::setWindowIcon(tarvik::ProgramIcon());
  // The file dialog and Qt's other own texts in Russian on a Russian system.
  tarvik::InstallQtTranslations();

  // QApplication has taken its own options (-platform, -style...) out of argv. On Windows the
  // arguments come from the wide command line, split as tarvik-cli.exe splits it (a backslash
  // is an ordinary character, so -s "D:\ama\" -x keeps its "-x"); a Qt option among them is
  // ignored like any other unknown argument.
#ifdef _WIN32
  std::vector<std::string> arguments = tarvik::ProgramArguments(argc, argv);
#else
  std::vector<std::string> arguments(argv + 1, argv + argc);
#endif
  tarvik::RunState state;
  tarvik::TForm1 form(state, std::move(arguments), tarvik::ProgramFolder(argv[0]));
  tarvik::TForm2 about(&form);
  form.SetAboutWindow(&about);

  // Showing the window runs FormShow: the settings and, with arguments, the start-up run.
  form.show();
  if (form.EndRequested()) return 0;  // "-x": the program ends before the loop starts
  return app.exec();
}
