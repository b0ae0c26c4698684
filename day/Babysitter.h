#pragma once
// A babysitter holds the baby's time still, as game mode does: no tick, no decay, no event and
// no start-up step while she has it. The window shows her in its picture (the baby sound asleep,
// her badge 保母 on the blanket) and banner, and the care,
// status and game buttons rest; the save button still saves the baby as it is. When the player
// is back, everything goes on from the moment it stopped: the countdown to the next tick with
// the time that was left, the buttons, the picture and the banner as they were.
class TForm1;

namespace day {

// Whether she came because the player asked or because the screen was locked.
enum class BabysitterCall { ByPlayer, ByScreenLock };

bool WithBabysitter();
// A new window starts with the player there.
void ForgetStay();
void LeaveWithBabysitter(TForm1& form, BabysitterCall call = BabysitterCall::ByPlayer);
void ComeBack(TForm1& form);
// The screen was unlocked: she leaves if the lock brought her, not if the player did.
void ScreenUnlocked(TForm1& form);

// The banner's text while she has the baby, after the baby's name.
inline constexpr const char* kWithBabysitterText = "由保母照顧中,時間暫停.....   ";

}  // namespace day
