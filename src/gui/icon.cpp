#include "gui/icon.h"

// The icons live in a static library: its resources must be registered by hand.
static void InitResources() { Q_INIT_RESOURCE(tarvik); }

namespace tarvik {

QIcon ProgramIcon() {
  static const bool registered = (InitResources(), true);
  (void)registered;
  QIcon icon;
  for (const char* size : {"32", "64", "256"}) {
    icon.addFile(QStringLiteral(":/tarvik/tarvik-%1.png").arg(QLatin1String(size)));
  }
  return icon;
}

}  // namespace tarvik
