// TForm2: its texts, its frame, where it opens, the icon that hides it and the link.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "export/run_state.h"
#include "gui/Sorvel.h"
#include "gui/about.h"
#include "gui_test_support.h"

namespace tarvik {

class AboutWindowTest : public QObject {
  Q_OBJECT

 public slots:
  void OpenUrl(const QUrl& url) { opened.append(url); }

 private:
  QString Text(const TForm2& about, const char* name) {
    const QLabel* label = about.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
  }

  QList<QUrl> opened;

 private slots:
  void textsAndFrame() {
    TForm2 about(nullptr);
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(Text(about, "Label1"), QStringLiteral("Программа:    Tarvik v 2.6"));
    QCOMPARE(Text(about, "Label2"), QStringLiteral("Назначение:"));
    QCOMPARE(Text(about, "Label3"),
             QStringLiteral("Предназначена для распаковки файлов удаленного биллинга ЦАТС "
                            "SI-2000  в текстовый файл с заданными параметрами"));
    QVERIFY(about.findChild<QLabel*>(QStringLiteral("Label3"))->wordWrap());
    QCOMPARE(Text(about, "Label4"), QStringLiteral("Идея: "));
    QCOMPARE(Text(about, "Label6"), QStringLiteral("Контактная информация :"));
    for (const char* name : {"Label5", "Label7", "Label8", "Label9"}) {
      QVERIFY2(!Text(about, name).isEmpty(), name);
    }
    QVERIFY(QUrl(Text(about, "Label10")).isLocalFile());
    QVERIFY(about.findChild<QWidget*>(QStringLiteral("Bevel1")));
    QVERIFY(about.findChild<QWidget*>(QStringLiteral("Bevel2")));
    const QLabel* image = about.findChild<QLabel*>(QStringLiteral("Image1"));
    QCOMPARE(image->pixmap().size(), QSize(32, 32));

    QVERIFY(about.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
    about.show();
    QCOMPARE(about.minimumSize(), about.maximumSize());  // a fixed dialog frame
  }

  // Created hidden; BitBtn1 shows it modeless over the middle of the main window; a click
  // on the icon hides it and it can be shown again.
  void shownByBitBtn1AndHiddenByTheIcon() {
    testing::ProgramFolder folder;
    RunState state;
    TForm1 form(state, {}, folder.Dir());
    TForm2 about(&form);
    form.SetAboutWindow(&about);
    form.show();
    QVERIFY(!about.isVisible());

    form.BitBtn1Click();
    QVERIFY(about.isVisible());
    QVERIFY(!about.isModal());
    QVERIFY((about.frameGeometry().center() - form.frameGeometry().center()).manhattanLength() <=
            4);
    QVERIFY(!form.windowIcon().isNull());
    QVERIFY(!about.windowIcon().isNull());

    QTest::mouseClick(about.findChild<QLabel*>(QStringLiteral("Image1")), Qt::LeftButton);
    QVERIFY(!about.isVisible());
    form.BitBtn1Click();
    QVERIFY(about.isVisible());
  }

  // The link is never dead: an installed program links to the documentation installed
  // beside it (under whatever prefix), a program in the build tree to the sources' docs/.
  void documentationLinkPointsAtAFolderThatIsThere() {
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/doc/tarvik-cli/docs")));
    QCOMPARE(TForm2::DocumentationFolder(prefix.path() + QStringLiteral("/bin")),
             prefix.path() + QStringLiteral("/share/doc/tarvik-cli"));

    const QString built = TForm2::DocumentationFolder(QCoreApplication::applicationDirPath());
    QVERIFY2(QFileInfo::exists(built + QStringLiteral("/format.md")), qPrintable(built));
    TForm2 about(nullptr);
    QCOMPARE(QUrl(Text(about, "Label10")).toLocalFile(), built);
  }

  // A click on the link hands its text to the desktop's handler.
  void linkOpensWithTheDesktop() {
    TForm2 about(nullptr);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "OpenUrl");
    QLabel* link = about.findChild<QLabel*>(QStringLiteral("Label10"));
    QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0], QUrl(link->text()));
  }
};

}  // namespace tarvik

QTEST_MAIN(tarvik::AboutWindowTest)
#include "about_window_test.moc"
