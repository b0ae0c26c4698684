#pragma once
// The game's contact with what Lumio adds around it in the player's day (day/): the tick says
// how the baby cried, so that a baby nobody can see may call for the player.

namespace day {

// From every tick that gets as far as crying: whether this one cries hard.
void TickCried(bool hard);

}  // namespace day
