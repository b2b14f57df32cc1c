// CliFixture: what the end-to-end tests of tarvik-cli share. Each test gets a temporary folder
// with the AMA folder ama/, the destination out/ and a Sorvel.ini that names them, and runs
// the built program there with that settings file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tarvik::testing {

class CliFixture : public ::testing::Test {
 protected:
  // `cLocale`: the program runs in the C locale's environment (ProgramOptions::CLocale).
  explicit CliFixture(bool cLocale = false) : cLocale_(cLocale) {}

  void SetUp() override {
    std::filesystem::create_directory(dir.path() / "ama");
    std::filesystem::create_directory(dir.path() / "out");
    dir.Write("Sorvel.ini", "a=" + dir.Prefix() + "ama/\r\nb=" + dir.Prefix() +
                                "out/\r\nc=,\r\nd=\r\n");
  }

  // How the tests run a program: in the test's folder.
  ProgramOptions Here() const { return {.Cwd = dir.path(), .CLocale = cLocale_}; }
  // `args` behind "--settings" and the test's settings file.
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--settings", dir.Prefix() + "Sorvel.ini"});
    return args;
  }
  ProgramRun Run(std::vector<std::string> args) const {
    return RunProgram(TARVIK_CLI_PATH, Args(std::move(args)), Here());
  }

  void Ama(const std::string& name, const std::string& bytes) const {
    dir.Write("ama/" + name, bytes);
  }
  std::string Out(const std::string& name) const { return dir.Read("out/" + name); }
  // A folder given with "-s" or "-d", as the program uses it: lower-cased where names ignore
  // letter case.
  static std::string AsSwitchGivesIt(std::string folder) {
    if (kPathsIgnoreCase)
      for (char& c : folder)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folder;
  }
  // YYYYMMDD, as a day's files carry it in their names.
  static std::string DayText(Date d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.Year, d.Month, d.Day);
    return text;
  }

  TempDir dir;

 private:
  bool cLocale_;
};

}  // namespace tarvik::testing
