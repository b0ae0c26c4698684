#include "toolkit/SessionBus.h"

#include <cstdlib>
#include <cstring>

namespace {

// libdbus knows no transport of this name and gives up on it without trying anything else.
constexpr const char* kNoBus = "disabled:";

}  // namespace

bool SessionBusNamed() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && *address && std::strcmp(address, kNoBus) != 0;
}

void KeepBusUnstartedWithoutAddress() {
  if (!SessionBusNamed()) setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}
