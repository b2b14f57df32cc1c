// The built program as a scheduler runs it: "-x" converts yesterday's files and ends the
// program with no window left, offscreen and under a real X server (Xvfb).
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "app/settings.h"
#include "gui_test_support.h"
#include "platform/calendar.h"
#include "platform/cp1251.h"

namespace tarvik {

class StartupTest : public QObject {
  Q_OBJECT

 private:
  // A program folder holding a copy of the program (Sorvel.ini goes beside it), settings
  // pointing at ama/ and out/, and yesterday's AMA file of two records.
  struct Installed {
    testing::ProgramFolder folder;
    QString program;
    std::string output;
    Installed() {
      program = QString::fromStdString(folder.Path("tarvik"));
      QFile::copy(QStringLiteral(TARVIK_GUI_PROGRAM), program);
      QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
      std::string ini;
      const std::string values[] = {folder.Path("ama/"), folder.Path("out/"), ";", ""};
      for (size_t row = 0; row < kSettingsRowCount; ++row) {
        ini += SettingsKey(row) + "=" + values[row] + "\r\n";
      }
      folder.Write("Sorvel.ini", ini);
      const Date yesterday = AddDays(LocalToday(), -1);
      char day[16];
      std::snprintf(day, sizeof day, "%04d%02d%02d", yesterday.Year, yesterday.Month,
                    yesterday.Day);
      folder.Write(std::string("ama/SI") + day + "_1.ama", testing::HeadOnlyRecords(2));
      std::snprintf(day, sizeof day, "%02d%02d%04d", yesterday.Day, yesterday.Month,
                    yesterday.Year);
      output = std::string("out/") + day + "_1.txt";
      folder.Write("out/.keep", "");
    }
  };

  // Expects the started program to end by itself, normally, within the timeout.
  void ExpectEndsByItself(QProcess& process) {
    QVERIFY2(process.waitForFinished(30000), "the program did not end after its run");
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             errors.constData());
  }

 private slots:
  void exitSwitchEndsTheProgramOffscreen() {
    Installed installed;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(installed.program, {QStringLiteral("-x")});
    ExpectEndsByItself(process);
    const std::string lines = installed.folder.Read(installed.output);
    QCOMPARE(std::count(lines.begin(), lines.end(), '\n'), 2);
  }

  // Under an X server the window is really mapped; "-x" must still leave none behind.
  void exitSwitchEndsTheProgramUnderXvfb() {
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) QSKIP("xvfb-run is not installed (scripts/setup installs it)");
    Installed installed;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(xvfbRun, {QStringLiteral("-a"), installed.program, QStringLiteral("-x"),
                            QStringLiteral("-e")});
    ExpectEndsByItself(process);
    const std::string lines = installed.folder.Read(installed.output);
    QCOMPARE(std::count(lines.begin(), lines.end(), '\n'), 2);
  }
};

}  // namespace tarvik

QTEST_MAIN(tarvik::StartupTest)
#include "startup_test.moc"
