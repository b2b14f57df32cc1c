// The font of the two windows: the desktop's family at the 8 points that their layout was
// made for, or at the desktop's own size where that is larger (a HiDPI desktop's larger
// font stays readable; the layouts follow the font).
#pragma once

#include <QFont>

namespace tarvik {

inline constexpr int kWindowPointSize = 8;

// `desktop` is the font a new window gets from the desktop.
inline QFont WindowFont(QFont desktop) {
  if (desktop.pointSizeF() < kWindowPointSize) desktop.setPointSize(kWindowPointSize);
  return desktop;
}

}  // namespace tarvik
