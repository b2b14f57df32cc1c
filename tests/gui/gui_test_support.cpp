#include "gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "decode/layout.h"

namespace tarvik::testing {

std::string HeadOnlyRecords(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    // clang-format off
    const char head[layout::kHeadSize] = {
        static_cast<char>(layout::kRecordType),  // record type 200
        0x00, 0x10,                              // length (not used)
        0x00, 0x00, 0x00, static_cast<char>(i),  // record index
        0x00, 0x00, 0x00, 0x07,                  // call id 7
        0x00, 0x00, 0x00,                        // flags 11, 12, 13
        0x00,                                    // nibble 0
        0x00,                                    // no calling number digits
    };
    // clang-format on
    bytes.append(head, sizeof head);
  }
  return bytes;
}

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
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    ok->click();
  } else {
    box->reject();
  }
}

}  // namespace tarvik::testing
