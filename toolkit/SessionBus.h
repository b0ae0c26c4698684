#pragma once
// The desktop's session bus, only where the environment names one. Asked for with no address,
// libdbus starts dbus-launch and a dbus-daemon that outlive the program (and can hang it while
// it forks); so nothing of ours asks then, and whatever would use the bus does without.

// Whether the environment names a session bus to connect to.
bool SessionBusNamed();
// With no bus named, gives the environment an address libdbus knows as none, so that Qt's own
// users of the bus (the accessibility bridge) fail at once instead of starting one. Called
// before any thread runs, as it changes the environment.
void KeepBusUnstartedWithoutAddress();
