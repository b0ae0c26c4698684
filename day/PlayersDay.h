#pragma once
// What Lumio adds around the game for the player's day, wired to the main window: the baby's
// menu entries for the babysitter, the call of a hidden baby, and the remembered choices.
#include <functional>

class QMenu;
class TForm1;

namespace day {

// Once the window's controls are made.
void AttachToWindow(TForm1& form);
// The entries below the diary's in the baby's menu.
std::function<void(QMenu& menu)> MenuEntries(TForm1& form);

// The menu's texts.
inline constexpr const char* kCallBabysitter = "請保母照顧";
inline constexpr const char* kBackAgain = "我回來了";
inline constexpr const char* kBabysitterWhileLocked = "螢幕鎖定時請保母照顧";
inline constexpr const char* kWindowSize = "視窗大小";
// The sizes offered, in the order of WindowScale.
inline constexpr const char* kSizeNames[] = {"1x", "1.5x", "2x"};

}  // namespace day
