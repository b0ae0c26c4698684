#pragma once
// The one record of the baby and the run, read and written directly by every handler,
// and the operations with which the handlers talk to the user.
#include <cstdint>
#include <string>

#include "toolkit/Text.h"

struct TBabyState {
  Text WorkDir;
  Text Weather;
  Text GameState;
  bool PacifierIn = false;
  bool SoundOn = false;
  bool ExhibitionMode = false;
  std::int16_t EventNumber = 0;
  std::int16_t Health = 0;
  std::int16_t Food = 0;
  std::int16_t Comfort = 0;
  std::int16_t Satisfaction = 0;
  std::int16_t Decay[4] = {0, 0, 0, 0};  // Health, Food, Comfort, Satisfaction
  std::int16_t AnimInterval = 0;
  std::int16_t TickInterval = 0;
  std::int16_t AgeTicks = 0;
  Text StatusText;
  Text DoctorState;
  Text BabyName;
  Text LoadPending;
  Text SpeedSetting;
};

extern TBabyState BabyState;

// Needs are signed 16-bit; a sum out of range wraps rather than widening.
inline void AddToNeed(std::int16_t& need, int amount) { need = static_cast<std::int16_t>(need + amount); }

// WorkDir immediately followed by name ("/4013.bmp"), cut at 255 bytes.
Text AssetPath(const Text& name);
// Loads the strip into the baby animation in place and sets it playing.
void ShowPicture(const Text& name);
// Replaces the banner text; the banner starts scrolling it anew.
void Say(const Text& text);
// Plays a wave file when the sound is on; an earlier sound is cut off.
void PlaySound(const Text& name);
// The same without looking at SoundOn (the start sound).
void PlaySoundAlways(const Text& name);

// The fixed folder of the save file: $XDG_DATA_HOME/TAVEN, or ~/.local/share/TAVEN.
std::string DataFolderPath();

enum class DataFolderCaller { ProgramStart, NewBabyDialog };
// Makes sure the data folder exists and is private (the player's own, mode 0700); raises
// EInOutError when it cannot be made and EUnsafePlace when it is someone else's or others may
// write into it. The current folder is never changed, whoever calls.
void EnsureDataFolder(DataFolderCaller caller);
