#pragma once
// The game's only contact with the baby's diary: one call where something worth remembering
// happened. What is recorded is kept in memory and written beside the save file only once the
// save has been written. None of these raises or shows anything modal.
#include <cstdint>

class TOutline;

namespace diary {

// What a care button did; the diary file stores the number, so the order only ever grows.
enum class Care : std::uint8_t { Feed, Diaper, Clothes, Pacifier, Hug, Doctor };

// The tick has ended (needs floored at 0); the event drawn is BabyState.EventNumber when it did not cry.
void RecordTick(bool cried, bool criedHard);
// A care button did what it is for (fed, changed, dressed, gave the pacifier, hugged, the doctor).
void RecordCare(Care care);
// A guess in a game; which game from GameState (HeadTurnGame or PictureGame).
void RecordGame(bool won);
// The save button has written the save file.
void Saved();
// The new-baby dialog has written its list as the save file.
void BabyBorn(const TOutline& written);
// The start-up sequence has read the saved baby back. A save file found ahead of the diary has its
// gap marked in the diary at once.
void Resumed();

}  // namespace diary
