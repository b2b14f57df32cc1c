// Helpers of the window's Qt Test suites: a temporary program folder and an answerer that
// closes every modal box as it appears and keeps its text (and, from the shared test
// support, AMA files of head-only records).
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>

#include "support/ama_records.h"  // HeadOnlyRecords: AMA files of one line per record

namespace tarvik::testing {

// A temporary folder standing in for the program's folder.
class ProgramFolder {
 public:
  ProgramFolder();
  // The folder with its final separator, as ExeDir holds it.
  std::string Dir() const;
  // The path of `name` inside the folder.
  std::string Path(const std::string& name) const;
  // Writes `bytes` to `name`, creating the folders on the way.
  void Write(const std::string& name, const std::string& bytes) const;
  // The bytes of `name`; empty when it cannot be read.
  std::string Read(const std::string& name) const;

 private:
  QTemporaryDir dir_;
};

// Closes each modal QMessageBox shortly after it opens (with its OK button, or as Escape
// does when it has none), after recording it and calling OnBox, which sees the program as
// it stands while the box is up and may answer the box itself.
class BoxAnswerer : public QObject {
  Q_OBJECT

 public:
  struct Box {
    QMessageBox::Icon Icon;
    QString Text;
  };

  BoxAnswerer();

  QList<Box> Boxes;
  std::function<void(QMessageBox*)> OnBox;

 private slots:
  void Poll();

 private:
  QTimer timer_;
};

}  // namespace tarvik::testing
