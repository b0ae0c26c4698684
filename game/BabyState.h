#pragma once
// The one record of the baby and the run, read and written directly by every handler.
#include <cstdint>

#include "toolkit/Text.h"

// Where game mode stands. Unset only until the window's start values are in.
enum class GameStage {
  Unset,
  Off,           // game mode closed: the care buttons work
  Choosing,      // game mode open, choosing a game
  HeadTurnGame,  // guessing which way the head turns
  PictureGame,   // stopping the spinning picture on its front side
  Refused,       // the baby would not play on; only play leads out
};

// Unknown until the first tick, which makes it Good; an event may make it Hot or Rain.
enum class WeatherKind { Unknown, Good, Hot, Rain };

// Whether the baby has seen the doctor since the last tick.
enum class DoctorVisit { NotYet, Done };

struct TBabyState {
  Text WorkDir;
  WeatherKind Weather = WeatherKind::Unknown;
  GameStage GameState = GameStage::Unset;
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
  DoctorVisit DoctorState = DoctorVisit::NotYet;
  Text BabyName;
  Text LoadPending;
  Text SpeedSetting;
};

extern TBabyState BabyState;

// Needs are signed 16-bit; a sum out of range wraps rather than widening.
inline void AddToNeed(std::int16_t& need, int amount) { need = static_cast<std::int16_t>(need + amount); }
