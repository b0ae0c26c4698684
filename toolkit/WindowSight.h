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

// Asks the desktop to draw the player to the window: Qt's alert (_NET_WM_STATE_DEMANDS_ATTENTION)
// and, on X11, the ICCCM urgency hint in WM_HINTS, which task bars flash for; both are taken
// back when the window is next activated.
void AskForAttention(QWidget* window);

}  // namespace sight
