#include "gui/about.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/icon.h"
#include "gui/window_font.h"

namespace tarvik {
namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

QString TForm2::DocumentationFolder(const QString& programFolder) {
  const QString installed =
      QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(TARVIK_DOC_FROM_BIN)));
  if (QFileInfo(installed).isDir()) return installed;
  const QString source = QStringLiteral(TARVIK_SOURCE_DOCS_DIR);
  if (QFileInfo(source).isDir()) return source;
  return QStringLiteral(TARVIK_DOC_DIR);
}

QString TForm2::DocumentationUrl() {
  return QUrl::fromLocalFile(DocumentationFolder(QCoreApplication::applicationDirPath()))
      .toString();
}

TForm2::TForm2(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                              Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("О программе"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont(font()));
  setModal(false);

  auto* Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

  auto* Label1 = NewLabel(Bevel1, "Label1", QStringLiteral("Программа:    Tarvik v 2.6"));
  auto* Label2 = NewLabel(Bevel1, "Label2", QStringLiteral("Назначение:"));
  auto* Label3 = NewLabel(Bevel1, "Label3",
                          QStringLiteral("Предназначена для распаковки файлов удаленного "
                                         "биллинга ЦАТС SI-2000  в текстовый файл с "
                                         "заданными параметрами"));
  Label3->setWordWrap(true);
  Label3->setMinimumWidth(260);
  auto* Label4 = NewLabel(Bevel1, "Label4", QStringLiteral("Идея: "));
  auto* Label5 = NewLabel(Bevel1, "Label5", QStringLiteral("участники проекта Tarvik"));
  auto* Label6 = NewLabel(Bevel1, "Label6", QStringLiteral("Контактная информация :"));
  auto* Label7 = NewLabel(Bevel1, "Label7", QStringLiteral("README.md: установка и запуск"));
  auto* Label8 = NewLabel(Bevel1, "Label8", QStringLiteral("docs/format.md: формат файлов AMA"));
  auto* Label9 = NewLabel(Bevel1, "Label9", QStringLiteral("Tarvik, 2026"));
  Label10 = NewLabel(Bevel1, "Label10", DocumentationUrl());
  Label10->setStyleSheet(QStringLiteral("color: navy; text-decoration: underline;"));
  Label10->setCursor(Qt::PointingHandCursor);
  Label10->installEventFilter(this);

  auto* text = new QGridLayout(Bevel1);
  text->addWidget(Label1, 0, 0, 1, 2);
  text->addWidget(Label2, 1, 0, 1, 2);
  text->addWidget(Label3, 2, 0, 1, 2);
  text->addWidget(Label4, 3, 0);
  text->addWidget(Label5, 3, 1);
  text->addWidget(Label6, 4, 0, 1, 2);
  text->addWidget(Label7, 5, 0, 1, 2);
  text->addWidget(Label8, 6, 0, 1, 2);
  text->addWidget(Label9, 7, 0, 1, 2);
  text->addWidget(Label10, 8, 0, 1, 2);
  text->setColumnStretch(1, 1);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(QPixmap(QStringLiteral(":/tarvik/tarvik-32.png")));
  Image1->setFixedSize(32, 32);
  Image1->installEventFilter(this);

  auto* Bevel2 = new QFrame(this);
  Bevel2->setObjectName(QStringLiteral("Bevel2"));
  Bevel2->setFrameStyle(QFrame::VLine | QFrame::Sunken);

  auto* side = new QVBoxLayout;
  side->addWidget(Image1, 0, Qt::AlignHCenter);
  side->addWidget(Bevel2, 1, Qt::AlignHCenter);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Bevel1, 1);
  layout->addLayout(side);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm2::Image1Click() { hide(); }

void TForm2::Label10Click() { QDesktopServices::openUrl(QUrl(Label10->text())); }

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Image1) {
      Image1Click();
      return true;
    }
    if (watched == Label10) {
      Label10Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tarvik
