#pragma once
// Every picture strip, play-button glyph and sound the game reads, named for what it shows or
// sounds like. On disk each keeps its number: Picture::Sleeping is "4005.bmp", Sound::Giggle
// "1110.wav". Shared by the handlers, the generator that makes the files and the tests; it needs
// neither Qt nor a window.
#include <array>
#include <string>

// A strip of four 105 x 105 frames; the value is its number on disk.
enum class Picture {
  Hugged = 4001,
  Crying = 4002,
  CryingHard = 4003,
  Smiling = 4004,
  Sleeping = 4005,
  Pacifier = 4006,
  Bottle = 4007,
  SoundAsleep = 4008,
  HotSun = 4009,
  Rain = 4010,
  Doctor = 4011,
  Diaper = 4012,
  Stork = 4013,  // the window's first picture: the baby is on its way
  Newborn = 4014,
  LookingAround = 4015,  // also the head-turn game
  Playing = 4016,        // also the picture game
  VeryHappy = 4017,
  RunnyNose = 4018,
  Staring = 4019,   // also undressing on a hot day
  Thinking = 4020,  // also dressing for the rain
  Unwell = 4021,
  FellOutOfBed = 4022,
};

inline constexpr std::array<Picture, 22> kPictures = {
    Picture::Hugged,   Picture::Crying,       Picture::CryingHard,  Picture::Smiling, Picture::Sleeping,
    Picture::Pacifier, Picture::Bottle,       Picture::SoundAsleep, Picture::HotSun,  Picture::Rain,
    Picture::Doctor,   Picture::Diaper,       Picture::Stork,       Picture::Newborn, Picture::LookingAround,
    Picture::Playing,  Picture::VeryHappy,    Picture::RunnyNose,   Picture::Staring, Picture::Thinking,
    Picture::Unwell,   Picture::FellOutOfBed,
};

// The two faces the play button takes in game mode, in place of the one it was made with.
enum class PlayButtonGlyph { Play, Stop };

inline constexpr std::array<PlayButtonGlyph, 2> kPlayButtonGlyphs = {PlayButtonGlyph::Play, PlayButtonGlyph::Stop};

// A wave file; the value is its number on disk (there is no 1114 or 1115).
enum class Sound {
  WrongGuess = 1101,
  Coo = 1102,  // snuggling in, or feeling poorly
  Sneeze = 1103,
  Farewell = 1104,
  Thump = 1105,
  RightGuess = 1106,
  Crying = 1107,
  CryingHard = 1108,
  Rattle = 1109,
  Giggle = 1110,
  MusicBox = 1111,      // as the window opens
  Heartbeat = 1112,     // the doctor's stethoscope and monitor
  SlideWhistle = 1113,  // game mode opens
  Birth = 1116,         // a new baby is greeted
};

inline constexpr std::array<Sound, 14> kSounds = {
    Sound::WrongGuess, Sound::Coo,       Sound::Sneeze,       Sound::Farewell, Sound::Thump,
    Sound::RightGuess, Sound::Crying,    Sound::CryingHard,   Sound::Rattle,   Sound::Giggle,
    Sound::MusicBox,   Sound::Heartbeat, Sound::SlideWhistle, Sound::Birth,
};

constexpr int Number(Picture picture) { return static_cast<int>(picture); }
constexpr int Number(Sound sound) { return static_cast<int>(sound); }

// The name of a picture's or a sound's file in the asset folder, without a folder.
inline std::string FileName(Picture picture) { return std::to_string(Number(picture)) + ".bmp"; }
inline std::string FileName(PlayButtonGlyph glyph) { return glyph == PlayButtonGlyph::Play ? "B5.bmp" : "BStop.bmp"; }
inline std::string FileName(Sound sound) { return std::to_string(Number(sound)) + ".wav"; }
