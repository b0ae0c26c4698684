#pragma once
// The everyday events a quiet tick draws from, in one table: what each shows, says, changes and
// plays, and the word the diary's window gives it. The diary file stores an event's index, so
// this table only ever grows at its end: a row is never moved or removed.
#include <cstdint>
#include <iterator>
#include <optional>

#include "assets/Catalogue.h"
#include "game/BabyState.h"

struct EverydayEvent {
  Picture picture;
  bool startsWithName;
  const char* text;  // UTF-8
  std::int16_t health;
  std::int16_t food;
  std::int16_t comfort;
  std::int16_t satisfaction;
  std::optional<WeatherKind> weather;  // none: unchanged
  std::optional<Sound> sound;
  bool soundBeforeChanges;
  const char* diaryWord;  // UTF-8: how the diary's window names it
};

inline constexpr EverydayEvent kEverydayEvents[] = {
    {Picture::Smiling, true, "在微笑.....   ", 0, 0, 0, 0, {}, {}, false, "在微笑"},
    {Picture::Sleeping, true, "在睡覺.....   ", 0, 0, 0, 0, {}, {}, false, "在睡覺"},
    {Picture::SoundAsleep, true, "正在熟睡.....   ", 0, 0, 0, 0, {}, {}, false, "正在熟睡"},
    {Picture::HotSun, false, "現在很炎熱.....   ", -5, 0, -5, -5, WeatherKind::Hot, {}, false, "天氣炎熱"},
    {Picture::Rain, false, "屋外正下大雨.....   ", -5, 0, -5, -5, WeatherKind::Rain, {}, false, "屋外下大雨"},
    {Picture::Playing, true, "正在玩.....   ", 0, -5, 0, 0, {}, Sound::Rattle, false, "在玩"},
    {Picture::LookingAround, true, "東張西望.....   ", 0, 0, 0, 0, {}, {}, false, "東張西望"},
    {Picture::VeryHappy, true, "很高興.....   ", 0, 0, 0, 0, {}, Sound::Giggle, false, "很高興"},
    {Picture::RunnyNose, true, "好像流鼻水了.....   ", -20, 0, -5, -5, {}, Sound::Sneeze, false, "流鼻水了"},
    {Picture::Staring, true, "在發呆.....   ", 0, 0, 0, 0, {}, {}, false, "在發呆"},
    {Picture::Thinking, true, "在沉思.....   ", 0, 0, 0, 0, {}, {}, false, "在沉思"},
    {Picture::Unwell, true, "好像感到不舒服.....   ", 0, 0, -10, 0, {}, Sound::Coo, false, "感到不舒服"},
    {Picture::FellOutOfBed, true, "掉到床下.....   ", -10, 0, -10, -10, {}, Sound::Thump, true, "掉到床下"},
};

inline constexpr int kEverydayEventCount = static_cast<int>(std::size(kEverydayEvents));
