#include "platform/status.h"

#include <cstring>

namespace tarvik {

Status Status::FromErrno(const std::string& what, int errnum) {
  return Error(what + ": " + std::strerror(errnum));
}

}  // namespace tarvik
