#pragma once
// Follows the screen's lock, when the player has chosen that the babysitter comes by herself
// while it is locked: logind's Lock and Unlock of this login session (system bus) and the screen
// saver's ActiveChanged (session bus). Nothing is connected while the choice is off, nor to a
// session bus that the environment does not name.
#include <functional>

namespace day {

// on: the screen was locked; off: unlocked. Replaces what was followed before; an empty
// function stops following.
void FollowScreenLock(std::function<void(bool locked)> changed);
bool FollowingScreenLock();

}  // namespace day
