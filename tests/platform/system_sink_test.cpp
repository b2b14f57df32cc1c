// WriteAll, the write loop of the system's output files and of standard output, against a
// system whose write calls take a given number of bytes each.
#include "platform/system_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace tarvik {
namespace {

TEST(WriteAllTest, OffersTheRestUntilAllIsTakenOrTheSystemStops) {
  struct Case {
    const char* name;
    std::vector<int> calls;  // bytes each write call takes in turn; -1: the call fails
    std::string taken;
    Status::Kind kind;
  };
  const Case cases[] = {
      {"all at once", {7}, "abc;def", Status::Kind::kOk},
      {"in pieces", {2, 1, 4}, "abc;def", Status::Kind::kOk},
      // A call that takes nothing would otherwise be made again for ever.
      {"nothing taken after a piece", {3, 0}, "abc", Status::Kind::kNoSpace},
      {"refused after a piece", {4, -1}, "abc;", Status::Kind::kRefused},
  };
  const std::string text = "abc;def";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    size_t call = 0;
    auto writeSome = [&](const char* data, size_t size, size_t* taken) {
      const int take = call < c.calls.size() ? c.calls[call++] : 0;
      if (take < 0) return Status::FromErrno("out.txt", EACCES);
      *taken = std::min(size, static_cast<size_t>(take));
      file.append(data, *taken);
      return Status::Ok();
    };
    size_t written = 99;
    Status status = WriteAll(text.data(), text.size(), &written, writeSome,
                             [] { return Status::FromErrno("out.txt", ENOSPC); });
    EXPECT_EQ(status.kind(), c.kind) << status.message();
    EXPECT_EQ(file, c.taken);
    EXPECT_EQ(written, c.taken.size());
    EXPECT_EQ(call, c.calls.size());
  }
}

}  // namespace
}  // namespace tarvik
