#include "gui/translations.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace tarvik {
namespace {

// Qt's Russian translations, loaded on first use and kept by the application object. Empty
// when the file is not there.
QTranslator& QtRussian() {
  static QTranslator* const translator = [] {
    auto* loaded = new QTranslator(QCoreApplication::instance());
    (void)loaded->load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return loaded;
  }();
  return *translator;
}

// The texts of the standard buttons as Qt writes them before translation.
const char* ButtonSourceText(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return "OK";
    case QMessageBox::Yes:
      return "&Yes";
    case QMessageBox::No:
      return "&No";
    case QMessageBox::Cancel:
      return "Cancel";
    default:
      return nullptr;
  }
}

}  // namespace

bool SystemLanguageIsRussian() {
  const QStringList languages = QLocale::system().uiLanguages();
  return !languages.isEmpty() && QLocale(languages.first()).language() == QLocale::Russian;
}

bool InstallQtTranslations() {
  if (!SystemLanguageIsRussian() || QtRussian().isEmpty()) return false;
  return QCoreApplication::installTranslator(&QtRussian());
}

void UseRussianButtons(QMessageBox* box) {
  for (QAbstractButton* button : box->buttons()) {
    const char* source = ButtonSourceText(box->standardButton(button));
    if (!source) continue;
    const QString text = QtRussian().translate("QPlatformTheme", source);
    if (!text.isEmpty()) button->setText(text);
  }
}

}  // namespace tarvik
