#pragma once
// How Lumio ends when its window is not closed: the display lost, or a signal asking it to end.
#include <functional>

namespace desktop {

// From here on, a display that goes away ends the program at once with one line and status 1.
// Qt's xcb plugin and libX11 would call exit(), whose static destructors then run while the
// start's threads (fonts, the bus) still use Qt: a crash instead of a sentence. The sound
// helpers go with it. Call from the main thread before the application object is made, once
// the display has been checked; display is its name, for the line. On a platform other than
// X11 (offscreen, vnc) only what concerns an X connection applies.
void EndAtOnceWhenTheDisplayIsLost(const char* display);
// While the application object is made Qt's messages are held: when it cannot use the display
// it complains in several lines before it aborts, and only Lumio's line is to be seen. Released,
// the held messages are printed as they would have been. A crash meanwhile, with the local X
// server gone, is taken for the display lost.
void HoldQtMessages();
void ReleaseHeldQtMessages();
// Once the application object is made: every message of Qt's from now on first checks whether
// its X connection has broken (Qt warns of what it could not read before it says so).
void WatchTheDisplayConnection();
// Ends as above if the X connection has broken; for after the event loop, which a lost display
// can also end.
void EndIfTheDisplayIsLost();

// SIGTERM, SIGINT and SIGHUP (unless ignored, as under nohup) end the program as closing its
// window does. Call before any thread starts; a signal that comes before the event loop runs
// is served once it does.
void EndOnSignals();
// Once the application object exists: end runs from the event loop for each such signal.
void ServeEndSignals(std::function<void()> end);

}  // namespace desktop
