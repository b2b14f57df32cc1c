// Qt's own texts in Russian: the file dialog, the buttons of the message boxes and whatever
// else Qt writes itself, from Qt's Russian translations (qtbase_ru.qm, which Debian's package
// qt6-translations-l10n installs in Qt's translations folder). Without that file Qt's texts
// stay English.
#pragma once

class QMessageBox;

namespace tarvik {

// True when the first of the system's user interface languages is Russian.
bool SystemLanguageIsRussian();

// Installs Qt's Russian translations for the whole program when the system's language is
// Russian. True when they are installed. Call once, after the application object exists.
bool InstallQtTranslations();

// Gives the standard buttons of `box` ("OK", "Да", "Нет") Qt's Russian texts whatever the
// system's language: the boxes carry the program's own Russian texts.
void UseRussianButtons(QMessageBox* box);

}  // namespace tarvik
