// TForm2: the about window. Names the program and its version, states its purpose and links
// to the documentation. Created hidden at start, shown modeless by the main
// window's about button, hidden again by its close box or a click on the icon.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;

namespace tarvik {

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  // `mainWindow` is the window it is centred on and stays with.
  explicit TForm2(QWidget* mainWindow);

  // The documentation folder of the program in `programFolder`: the installed one (README.md
  // and docs/) when the program runs installed, else, as in a build tree, the source tree's
  // docs/; the installed one when neither is there.
  static QString DocumentationFolder(const QString& programFolder);
  // Where Label10 points: DocumentationFolder of the running program, as a file URL.
  static QString DocumentationUrl();

 public slots:
  // A click on the icon hides the window; it can be shown again.
  void Image1Click();
  // A click on the link opens it with the desktop's handler; a failure is not reported.
  void Label10Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* Image1;
  QLabel* Label10;
};

}  // namespace tarvik
