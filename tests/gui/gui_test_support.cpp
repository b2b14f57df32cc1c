#include "gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace tarvik::testing {

ProgramFolder::ProgramFolder() { dir_.setAutoRemove(true); }

std::string ProgramFolder::Dir() const {
  return QFile::encodeName(dir_.path()).toStdString() + "/";
}

std::string ProgramFolder::Path(const std::string& name) const { return Dir() + name; }

void ProgramFolder::Write(const std::string& name, const std::string& bytes) const {
  const QString path = QFile::decodeName(QByteArray::fromStdString(Path(name)));
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ProgramFolder::Read(const std::string& name) const {
  QFile file(QFile::decodeName(QByteArray::fromStdString(Path(name))));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

BoxAnswerer::BoxAnswerer() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
  timer_.start();
}

void BoxAnswerer::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return;
  Boxes.append({box->icon(), box->text()});
  if (OnBox) OnBox(box);
  if (!box->isVisible()) return;  // OnBox answered it
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    ok->click();
  } else {
    box->reject();
  }
}

}  // namespace tarvik::testing
