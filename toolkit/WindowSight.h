#pragma once
// Whether the player can see a top-level window: shown, not minimised, mapped (a window on
// another workspace is unmapped by the window manager) and, on X11, not fully covered by other
// windows. Coverage comes from the X server's visibility events, which the window is made to
// receive; under a compositing window manager every window counts as uncovered.
class QWidget;

namespace sight {

// Starts following the window's coverage: no cost until a window covers or uncovers it.
void FollowCoverage(QWidget* window);
bool PlainlyVisible(const QWidget* window);

}  // namespace sight
