// Status: the kind of an error as each system reports it, and the text the user sees.
#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ios>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/temp_dir.h"

namespace tarvik {
namespace {

TEST(StatusTest, FromErrnoIsTheSystemsTextBehindWhatFailed) {
  const Status s = Status::FromErrno("out/a.txt", ENOSPC);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.kind(), Status::Kind::kNoSpace);
  EXPECT_EQ(s.message(), std::string("out/a.txt: ") + std::strerror(ENOSPC));
}

// Errors of std::filesystem reach the user with the library's text; their kind must come from
// the errno value they stand for, on Windows too.
TEST(StatusTest, FromErrorCodeTakesTheKindOfTheErrnoValue) {
  testing::TempDir dir;
  dir.Write("plain", "x");
  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    const char* name;
    std::error_code code;
    Status::Kind kind;
  };
  Case cases[] = {
      {"missing file", {}, Status::Kind::kNotFound},
      {"a file renamed onto a folder", {}, Status::Kind::kIsAFolder},
      {"a code that stands for no errno value", std::make_error_code(std::io_errc::stream),
       Status::Kind::kOther},
  };
  (void)std::filesystem::file_size(dir.path() / "missing", cases[0].code);
  std::filesystem::rename(dir.path() / "plain", dir.path() / "folder", cases[1].code);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.code);
    const Status s = Status::FromErrorCode("Sorvel.ini", c.code);
    EXPECT_EQ(s.kind(), c.kind) << s.message();
    EXPECT_EQ(s.message(), "Sorvel.ini: " + c.code.message());
  }
}

#ifdef _WIN32
TEST(StatusTest, FromWindowsErrorIsTheSystemsTextWithoutItsLineEnd) {
  const Status s = Status::FromWindowsError("out\\a.txt", ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(s.kind(), Status::Kind::kNotFound);
  ASSERT_GT(s.message().size(), std::string("out\\a.txt: ").size());
  EXPECT_EQ(s.message().rfind("out\\a.txt: ", 0), 0u);
  const char last = s.message().back();
  EXPECT_TRUE(last != '\n' && last != '\r' && last != ' ') << s.message();

  // A code the system has no text for (bit 29: an application's own code).
  const Status unknown = Status::FromWindowsError("x", 0x20001234ul);
  EXPECT_EQ(unknown.kind(), Status::Kind::kOther);
  EXPECT_EQ(unknown.message(), "x: error 536875572");
}
#endif

}  // namespace
}  // namespace tarvik
