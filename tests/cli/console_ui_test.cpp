// ConsoleUi: what tarvik-cli writes on standard error, in which order, and in how many writes.
#include "cli/console_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tarvik::cli {
namespace {

#ifdef __GLIBC__
// An unbuffered stream, as standard error is, that keeps what is written to it and counts
// the writes; with `refuse` each write fails, as one to a pipe without a reader does.
class CountingStream {
 public:
  explicit CountingStream(bool refuse = false) : refuse_(refuse) {
    file_ = fopencookie(this, "w", {nullptr, &CountingStream::Write, nullptr, nullptr});
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~CountingStream() { std::fclose(file_); }
  std::FILE* file() { return file_; }

  std::string text;
  int writes = 0;

 private:
  static ssize_t Write(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<CountingStream*>(cookie);
    ++self->writes;
    if (self->refuse_) return -1;
    self->text.append(data, size);
    return static_cast<ssize_t>(size);
  }
  bool refuse_;
  std::FILE* file_;
};

ConsoleUi MakeUi(CountingStream& stream, bool terminal) {
  return ConsoleUi(stream.file(), terminal, Date{2006, 3, 5}, 1, std::nullopt);
}

// One write per box made a damaged file's 350,000 boxes 350,000 writes.
TEST(ConsoleUiTest, BoxesAreWrittenTogether) {
  CountingStream stream;
  ConsoleUi ui = MakeUi(stream, false);
  ui.ShowMessage("Ошибка!\rНачало записи: 0");
  ui.ShowError("no room");
  EXPECT_EQ(stream.writes, 0);
  ui.FlushMessages();  // the run waits, or has closed its output file
  EXPECT_EQ(stream.writes, 1);
  const std::string first = "tarvik-cli: Ошибка!\nНачало записи: 0\ntarvik-cli: no room\n";
  EXPECT_EQ(stream.text, first);

  // Many boxes go out whenever kFlushBytes have gathered (100 bytes a box with its
  // "tarvik-cli: " and line end).
  const std::string box(87, 'x');
  constexpr int kBoxes = 10000;
  for (int i = 0; i < kBoxes; ++i) ui.ShowMessage(box);
  EXPECT_EQ(stream.writes, 1 + kBoxes * 100 / static_cast<int>(ConsoleUi::kFlushBytes));
  ui.PrintLine("tarvik-cli: a line of its own");
  ui.Finish();
  EXPECT_EQ(stream.text.size(), first.size() + kBoxes * 100 + 30);
  EXPECT_EQ(stream.text.substr(stream.text.size() - 30), "tarvik-cli: a line of its own\n");
  EXPECT_EQ(ui.BoxesShown(), 2 + kBoxes);
}

// On a terminal the status line is written as soon as it changes, and the boxes between its
// drawings keep their places: the status line is erased, the box printed, the line drawn
// again below it.
TEST(ConsoleUiTest, TerminalKeepsTheOrderOfBoxesAndStatusLine) {
  CountingStream stream;
  ConsoleUi ui = MakeUi(stream, true);
  ui.SetCaption("Идет загрузка");
  EXPECT_EQ(stream.writes, 1);
  ui.ShowMessage("first\rsecond");
  ui.SetProgressMax(200);
  ui.SetProgressPosition(100);
  ui.ShowMessage("third");
  ui.Finish();
  EXPECT_EQ(stream.text,
            "\rИдет загрузка\x1b[K"
            "\r\x1b[Ktarvik-cli: first\nsecond\n\rИдет загрузка\x1b[K"
            "\rИдет загрузка 50%\x1b[K"
            "\r\x1b[Ktarvik-cli: third\n\rИдет загрузка 50%\x1b[K"
            "\n");
}

// Each box and note names what it is about, as the load said, once; notes are no boxes.
TEST(ConsoleUiTest, MessagesNameTheirDayAndFile) {
  CountingStream stream;
  ConsoleUi ui = MakeUi(stream, false);
  ui.ShowError("no settings");
  ui.SetMessageContext(Date{2026, 1, 5}, "");
  ui.ShowMessage("Файлы за 05.01.2026 не найдены!");
  ui.SetMessageContext(Date{2026, 1, 5}, "/srv/ama/a.ama");
  ui.ShowMessage("Ошибка!\rЭлемент: 255");
  ui.ShowNote("skipped");
  ui.SetMessageContext(std::nullopt, "/srv/ama/b.ama");
  ui.ShowNote("picked");
  ui.ShowError("/srv/ama/b.ama: No such file or directory");
  ui.ShowError("/srv/ama/b.amax: No such file or directory");
  ui.Finish();
  EXPECT_EQ(stream.text,
            "tarvik-cli: no settings\n"
            "tarvik-cli: 2026-01-05: Файлы за 05.01.2026 не найдены!\n"
            "tarvik-cli: 2026-01-05: /srv/ama/a.ama: Ошибка!\nЭлемент: 255\n"
            "tarvik-cli: 2026-01-05: /srv/ama/a.ama: skipped\n"
            "tarvik-cli: /srv/ama/b.ama: picked\n"
            "tarvik-cli: /srv/ama/b.ama: No such file or directory\n"
            "tarvik-cli: /srv/ama/b.ama: /srv/ama/b.amax: No such file or directory\n");
  EXPECT_EQ(ui.BoxesShown(), 5);
}

// A reader of the messages that has gone (a closed pipe): nothing more is tried, and the run
// goes on counting its boxes for the exit status.
TEST(ConsoleUiTest, RefusedWriteEndsTheStream) {
  CountingStream stream(/*refuse=*/true);
  ConsoleUi ui = MakeUi(stream, false);
  ui.ShowMessage("lost");
  EXPECT_TRUE(ui.StreamWritable());
  ui.FlushMessages();
  const int tried = stream.writes;  // glibc tries a refused write twice
  EXPECT_GE(tried, 1);
  EXPECT_FALSE(ui.StreamWritable());
  for (int i = 0; i < 10000; ++i) ui.ShowMessage("never written anywhere");
  ui.FlushMessages();
  ui.PrintLine("tarvik-cli: the report: lost as well");
  ui.Finish();
  EXPECT_EQ(stream.writes, tried);
  EXPECT_EQ(ui.BoxesShown(), 10001);
}
#else
TEST(ConsoleUiTest, NeedsGlibc) { GTEST_SKIP() << "the counting stream is glibc's fopencookie"; }
#endif

}  // namespace
}  // namespace tarvik::cli
