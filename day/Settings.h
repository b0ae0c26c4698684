#pragma once
// The player's choices around the game, kept apart from the save file and the diary in the
// user's configuration folder ($XDG_CONFIG_HOME/lumio/lumio.conf). A missing or damaged file
// gives the defaults and is never reported.
#include <QString>

namespace day {

// The window's size against the one the game was made for.
enum class WindowScale { Single, OneAndHalf, Double };
double Factor(WindowScale scale);

struct Choices {
  WindowScale scale = WindowScale::Single;
  bool babysitterWhileLocked = false;  // she comes by herself while the screen is locked
};

QString SettingsPath();
Choices ReadChoices();
void KeepChoices(const Choices& choices);

}  // namespace day
