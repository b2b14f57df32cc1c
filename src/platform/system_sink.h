// What the parts of output_file.h share: the one write loop of the sinks that write through
// the operating system (output files and standard output), and the writes to standard
// output that each system's side provides. Used inside src/platform only.
#pragma once

#include <cstddef>

#include "platform/status.h"

namespace tarvik {

inline constexpr char kStandardOutputName[] = "standard output";

// Hands `size` bytes to this process's standard output as WriteAll does; errors name
// kStandardOutputName. Each system's side of output_file.h defines it.
Status WriteToStandardOutput(const char* data, size_t size, size_t* written);

// The one write loop: offers the bytes not yet taken to `writeSome` until all `size` bytes are
// taken, and returns its first error; `*written` is how many were taken, also on error.
// `writeSome(from, count, &taken)` is one write call of the system, offered the `count` bytes
// from byte `from` on and taking up to that many (an interrupted call it makes again itself).
// A call that takes no byte without an error means that the disk is full: the result is then
// `noSpace()`, so that the writer cuts back and stops instead of trying for ever.
template <typename WriteSome, typename NoSpace>
Status WriteUntilTaken(size_t size, size_t* written, WriteSome writeSome, NoSpace noSpace) {
  *written = 0;
  while (*written < size) {
    size_t taken = 0;
    Status status = writeSome(*written, size - *written, &taken);
    if (!status.ok()) return status;
    if (taken == 0) return noSpace();
    *written += taken;
  }
  return Status::Ok();
}

// WriteUntilTaken for `size` bytes at `data`: `writeSome(at, count, &taken)` is offered the
// bytes from `at` on.
template <typename WriteSome, typename NoSpace>
Status WriteAll(const char* data, size_t size, size_t* written, WriteSome writeSome,
                NoSpace noSpace) {
  return WriteUntilTaken(
      size, written,
      [&](size_t from, size_t count, size_t* taken) { return writeSome(data + from, count, taken); },
      noSpace);
}

}  // namespace tarvik
