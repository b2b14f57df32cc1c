// The program's icon (icons/tarvik.svg, rendered to the PNGs of tarvik.qrc).
#pragma once

#include <QIcon>

namespace tarvik {

QIcon ProgramIcon();

}  // namespace tarvik
