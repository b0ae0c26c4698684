// Sessions around the tick: a baby resumed from a save file, or a new one whose first tick loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "tests/Fixtures.h"

namespace fs = std::filesystem;

namespace {

// The texts are compared whole, so the dots and the trailing spaces count. The two cry texts
// follow the baby's name directly: "Baby" + kCryText is what the banner must hold.
const std::string kLossText = "養育不當,被法院判決取消監護權...";
const std::string kFarewell = "為人父母應善盡養育責任.....   ";
const std::string kCryText = "正在哭,不知原因.....   ";
const std::string kBigCryText = "哭得很厲害,須趕快處理.....   ";

// Ties the program to a draw the test controls, so that a tick with no low need has a known
// outcome. Tests change the BabyState global between ticks, then move the clock by 15 s for the
// next one. The resume helper already runs one tick, so a baby saved at 80 stands at 76 when the
// test goes on.
class TickTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    savedDraw = DrawEventNumber;
    // The lambda reads event at the moment of the draw, so assigning event between two ticks is
    // enough to choose what the next quiet tick shows.
    DrawEventNumber = [this] { return event; };
  }

  // Starts with no save file and closes the new-baby dialog without writing; the test writes the
  // file the first tick, 30 s after the dialog, then loads.
  void StartNewBabyWithoutDialog() {
    // The start-up sequence comes 4 s after the start. With nothing to resume it opens the
    // new-baby dialog, and LoadPending stays "Yes" until a tick has read a whole save file.
    StartProgram();
    Advance(4000);
    ASSERT_EQ(dialogs.modalShowings, 1);
    ASSERT_EQ(BabyState.LoadPending, Text("Yes"));
  }

  // The picture loader's message for a missing file, with the full stop that the error box puts
  // after an exception's text. A missing sound is worded differently ("Couldn't open ..."), so
  // this does not serve for sounds.
  std::string ErrorFor(const std::string& asset) const {
    return "Cannot open file " + (workDir / asset).string() + ".";
  }

  int event = 0;                   // what the quiet tick draws; 0 changes nothing and plays nothing
  std::function<int()> savedDraw;  // the program's own draw
};

// ---- the cry verdict, decided by the last low need in the order health, satisfaction, comfort, food

enum class Reaction { Quiet, Cry, BigCry };

// One row of needs, in the order health, food, comfort, satisfaction. The needs are given as they
// stand when the verdict is taken; atEnd also holds what the reaction did to satisfaction and the
// floor at 0.
struct VerdictCase {
  const char* label;
  Needs afterDecay;
  Reaction reaction;
  Needs atEnd;
};

const Needs kWell = {76, 76, 76, 76};

// Health and food cry from 40 down and cry hard from 20 down; satisfaction and comfort do so from
// 30 and from 10. A later low need replaces an earlier verdict: in Health5Food30 health 5 says
// BigCry, then food 30 says Cry, and Cry stands. Cry sets satisfaction to 51 when it is 60 or more
// (60 gives 51, 59 stays); BigCry brings it down to 49 (50 gives 49, 30 stays). Neither raises it.
const VerdictCase kVerdictCases[] = {
    {"Health41", {41, 76, 76, 76}, Reaction::Quiet, {41, 76, 76, 76}},
    {"Health40", {40, 76, 76, 76}, Reaction::Cry, {40, 76, 76, 51}},
    {"Health21", {21, 76, 76, 76}, Reaction::Cry, {21, 76, 76, 51}},
    {"Health20", {20, 76, 76, 76}, Reaction::BigCry, {20, 76, 76, 49}},
    {"Food41", {76, 41, 76, 76}, Reaction::Quiet, {76, 41, 76, 76}},
    {"Food40", {76, 40, 76, 76}, Reaction::Cry, {76, 40, 76, 51}},
    {"Food21", {76, 21, 76, 76}, Reaction::Cry, {76, 21, 76, 51}},
    {"Food20", {76, 20, 76, 76}, Reaction::BigCry, {76, 20, 76, 49}},
    {"Satisfaction31", {76, 76, 76, 31}, Reaction::Quiet, {76, 76, 76, 31}},
    {"Satisfaction30", {76, 76, 76, 30}, Reaction::Cry, {76, 76, 76, 30}},
    {"Satisfaction11", {76, 76, 76, 11}, Reaction::Cry, {76, 76, 76, 11}},
    {"Satisfaction10", {76, 76, 76, 10}, Reaction::BigCry, {76, 76, 76, 10}},
    {"Comfort31", {76, 76, 31, 76}, Reaction::Quiet, {76, 76, 31, 76}},
    {"Comfort30", {76, 76, 30, 76}, Reaction::Cry, {76, 76, 30, 51}},
    {"Comfort11", {76, 76, 11, 76}, Reaction::Cry, {76, 76, 11, 51}},
    {"Comfort10", {76, 76, 10, 76}, Reaction::BigCry, {76, 76, 10, 49}},
    // The later test wins, whatever the lower need.
    {"Health10Comfort25", {10, 76, 25, 76}, Reaction::Cry, {10, 76, 25, 51}},
    {"Health5Food30", {5, 30, 76, 76}, Reaction::Cry, {5, 30, 76, 51}},
    {"Satisfaction5Comfort25", {76, 76, 25, 5}, Reaction::Cry, {76, 76, 25, 5}},
    {"Comfort5Satisfaction25", {76, 76, 5, 25}, Reaction::BigCry, {76, 76, 5, 25}},
    {"Health30Satisfaction5", {30, 76, 76, 5}, Reaction::BigCry, {30, 76, 76, 5}},
    {"Comfort5Food30", {76, 30, 5, 76}, Reaction::Cry, {76, 30, 5, 51}},
    {"Food15", {76, 15, 76, 76}, Reaction::BigCry, {76, 15, 76, 49}},
    // Satisfaction limits of the two reactions.
    {"CrySatisfaction60", {40, 76, 76, 60}, Reaction::Cry, {40, 76, 76, 51}},
    {"CrySatisfaction59", {40, 76, 76, 59}, Reaction::Cry, {40, 76, 76, 59}},
    {"CrySatisfaction55", {40, 76, 76, 55}, Reaction::Cry, {40, 76, 76, 55}},
    {"BigCrySatisfaction51", {20, 76, 76, 51}, Reaction::BigCry, {20, 76, 76, 49}},
    {"BigCrySatisfaction50", {20, 76, 76, 50}, Reaction::BigCry, {20, 76, 76, 49}},
    {"BigCrySatisfaction30", {76, 20, 76, 30}, Reaction::BigCry, {76, 20, 76, 30}},
    // Below zero after the decay: floored at the end of the tick.
    {"HealthBelowZero", {-3, 76, 76, 76}, Reaction::BigCry, {0, 76, 76, 49}},
};

class CryVerdictTest : public TickTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(CryVerdictTest, ReactsToTheLastLowNeed) {
  const VerdictCase& row = GetParam();
  const Needs& after = row.afterDecay;
  // The first tick runs inside this call and takes 4 from each need, so 4 is added beforehand: the
  // row's health 40 is saved as 44. HealthBelowZero is saved as 1, which becomes -3 and ends at 0.
  ResumeBaby({after.health + 4, after.food + 4, after.comfort + 4, after.satisfaction + 4});

  EXPECT_EQ(NeedsNow(), row.atEnd);
  switch (row.reaction) {
    case Reaction::Quiet:
      EXPECT_EQ(ShownStrip(), Picture::Smiling);
      EXPECT_EQ(BannerText(), "Baby在微笑.....   ");
      // The whole list is compared: the music box belongs to the start, and event 0 must add
      // nothing to it.
      EXPECT_EQ(audio.played, std::vector<std::string>{FileName(Sound::MusicBox)});
      break;
    case Reaction::Cry:
      EXPECT_EQ(ShownStrip(), Picture::Crying);
      EXPECT_EQ(BannerText(), "Baby" + kCryText);
      // The start's music box comes first in the list, so the cry is looked for at the end.
      EXPECT_EQ(audio.played.back(), FileName(Sound::Crying));
      EXPECT_FALSE(Form1->StayOnTop());
      break;
    case Reaction::BigCry:
      EXPECT_EQ(ShownStrip(), Picture::CryingHard);
      EXPECT_EQ(BannerText(), "Baby" + kBigCryText);
      EXPECT_EQ(audio.played.back(), FileName(Sound::CryingHard));
      // What tells the two cries apart beyond picture and sound: the hard one raises the window,
      // while the plain one leaves it at the normal level.
      EXPECT_TRUE(Form1->StayOnTop());
      break;
  }
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Boundaries, CryVerdictTest, ::testing::ValuesIn(kVerdictCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the thirteen everyday events

struct EventCase {
  int number;
  Picture strip;
  std::string banner;  // UTF-8, the name "小明" included where it belongs
  Needs atEnd;         // from 76 each after the decay
  WeatherKind weather;
  // Empty when the event is silent; the music box of the start is then the one sound expected.
  std::optional<Sound> sound;
};

// The changes are taken from 76. Event 8, for example, costs 20 health, 5 comfort and 5
// satisfaction: 56, 76, 71, 71. None of the results is low enough to cry, and a cry would not be
// seen anyway in the same tick, since the verdict comes before the event.
const EventCase kEventCases[] = {
    {0, Picture::Smiling, "小明在微笑.....   ", {76, 76, 76, 76}, WeatherKind::Good, std::nullopt},
    {1, Picture::Sleeping, "小明在睡覺.....   ", {76, 76, 76, 76}, WeatherKind::Good, std::nullopt},
    {2, Picture::SoundAsleep, "小明正在熟睡.....   ", {76, 76, 76, 76}, WeatherKind::Good, std::nullopt},
    {3, Picture::HotSun, "現在很炎熱.....   ", {71, 76, 71, 71}, WeatherKind::Hot, std::nullopt},
    {4, Picture::Rain, "屋外正下大雨.....   ", {71, 76, 71, 71}, WeatherKind::Rain, std::nullopt},
    {5, Picture::Playing, "小明正在玩.....   ", {76, 71, 76, 76}, WeatherKind::Good, Sound::Rattle},
    {6, Picture::LookingAround, "小明東張西望.....   ", {76, 76, 76, 76}, WeatherKind::Good, std::nullopt},
    {7, Picture::VeryHappy, "小明很高興.....   ", {76, 76, 76, 76}, WeatherKind::Good, Sound::Giggle},
    {8, Picture::RunnyNose, "小明好像流鼻水了.....   ", {56, 76, 71, 71}, WeatherKind::Good, Sound::Sneeze},
    {9, Picture::Staring, "小明在發呆.....   ", {76, 76, 76, 76}, WeatherKind::Good, std::nullopt},
    {10, Picture::Thinking, "小明在沉思.....   ", {76, 76, 76, 76}, WeatherKind::Good, std::nullopt},
    {11, Picture::Unwell, "小明好像感到不舒服.....   ", {76, 76, 66, 76}, WeatherKind::Good, Sound::Coo},
    {12, Picture::FellOutOfBed, "小明掉到床下.....   ", {66, 76, 66, 66}, WeatherKind::Good, Sound::Thump},
};

class EventRowTest : public TickTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventRowTest, QuietTickShowsTheDrawnEvent) {
  const EventCase& row = GetParam();
  // Must be set before the resume, because the tick under test is the one that runs inside it.
  event = row.number;
  ResumeBaby({80, 80, 80, 80}, "小明");

  EXPECT_EQ(BabyState.EventNumber, row.number);
  EXPECT_EQ(ShownStrip(), row.strip);
  EXPECT_EQ(BannerText(), row.banner);
  EXPECT_EQ(NeedsNow(), row.atEnd);
  EXPECT_EQ(BabyState.Weather, row.weather);
  std::vector<std::string> sounds = {FileName(Sound::MusicBox)};
  if (row.sound) sounds.push_back(FileName(*row.sound));
  EXPECT_EQ(audio.played, sounds);
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(AllThirteen, EventRowTest, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return "Event" + std::to_string(info.param.number); });

// A missing sound shows whether the changes came before it: event 12 plays first, event 8 changes first.
struct MissingSoundCase {
  int number;
  Sound sound;
  Needs atEnd;
};

class EventSoundOrderTest : public TickTest, public ::testing::WithParamInterface<MissingSoundCase> {};

// The first tick runs with event 0 and the file in place; the second meets the missing file. The
// needs then show how far that tick got, and the pacifier, set just before, shows that the later
// resets were not reached.
TEST_P(EventSoundOrderTest, MissingSoundEndsTheTick) {
  const MissingSoundCase& row = GetParam();
  ResumeBaby({80, 80, 80, 80});
  fs::remove(workDir / FileName(row.sound));
  event = row.number;
  BabyState.PacifierIn = true;
  Advance(15000);

  EXPECT_EQ(NeedsNow(), row.atEnd);
  ASSERT_EQ(dialogs.ErrorTexts().size(), 1u);
  EXPECT_EQ(dialogs.ErrorTexts()[0], "Couldn't open " + (workDir / FileName(row.sound)).string() + ".");
  EXPECT_TRUE(BabyState.PacifierIn) << "the resets after the event must not run";
}

// Two ticks of decay bring 80 to 72. Event 12 fails on its sound first, so 72 stays everywhere.
// Event 8 has already taken its 20, 5 and 5 (52, 72, 67, 67), and event 11 its 10 from comfort
// (62).
INSTANTIATE_TEST_SUITE_P(Order, EventSoundOrderTest,
                         ::testing::Values(MissingSoundCase{12, Sound::Thump, {72, 72, 72, 72}},
                                           MissingSoundCase{8, Sound::Sneeze, {52, 72, 67, 67}},
                                           MissingSoundCase{11, Sound::Coo, {72, 72, 62, 72}}));

// ---- failures inside the tick

TEST_F(TickTest, MissingPictureEndsTheTickAtThatStep) {
  // The first tick shows the sleeping baby, so that the smiling picture failing in the second can
  // be told from it having been shown: the old strip and banner must still be there.
  event = 1;
  ResumeBaby({80, 80, 80, 80});
  ASSERT_EQ(BannerText(), "Baby在睡覺.....   ");
  fs::remove(workDir / FileName(Picture::Smiling));
  event = 0;
  BabyState.PacifierIn = true;
  // Together with the pacifier and the weather this marks both sides of the failing step: the
  // weather is reset before the picture is loaded, the pacifier and the game stage after it.
  BabyState.GameState = GameStage::Choosing;
  BabyState.Weather = WeatherKind::Rain;
  Advance(15000);

  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{ErrorFor(FileName(Picture::Smiling))});
  // What came before the picture happened ...
  EXPECT_EQ(BabyState.AgeTicks, 102);
  EXPECT_EQ(NeedsNow(), (Needs{72, 72, 72, 72}));
  EXPECT_EQ(BabyState.Weather, WeatherKind::Good);
  // ... what comes after it did not.
  EXPECT_EQ(BannerText(), "Baby在睡覺.....   ");
  EXPECT_EQ(ShownStrip(), Picture::Sleeping);
  EXPECT_TRUE(BabyState.PacifierIn);
  EXPECT_EQ(BabyState.GameState, GameStage::Choosing);

  // The timer runs on: the next tick fails the same way.
  Advance(15000);
  // A second error box, and the age one higher: the failure ended one tick without stopping the
  // timer or the ageing.
  EXPECT_EQ(dialogs.ErrorTexts().size(), 2u);
  EXPECT_EQ(BabyState.AgeTicks, 103);
}

TEST_F(TickTest, CryLowersSatisfactionBeforeItsPictureFails) {
  ResumeBaby({80, 80, 80, 80});
  fs::remove(workDir / FileName(Picture::Crying));
  BabyState.Health = 44;  // 40 after the decay: Cry
  Advance(15000);

  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{ErrorFor(FileName(Picture::Crying))});
  // Satisfaction stood at 72 after the decay, so 51 can only come from the cry, which must have
  // acted before its picture was loaded.
  EXPECT_EQ(BabyState.Satisfaction, 51);
  EXPECT_EQ(BannerText(), "Baby在微笑.....   ");
}

// As for the plain cry, with the window level as a further step before the picture: satisfaction
// goes from 72 to 49 and the window is raised, while the banner keeps the first tick's text.
TEST_F(TickTest, BigCryKeepsTheWindowOnTopAndLowersSatisfactionBeforeItsPictureFails) {
  ResumeBaby({80, 80, 80, 80});
  ASSERT_FALSE(Form1->StayOnTop());
  fs::remove(workDir / FileName(Picture::CryingHard));
  BabyState.Comfort = 14;  // 10 after the decay: BigCry
  Advance(15000);

  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{ErrorFor(FileName(Picture::CryingHard))});
  EXPECT_EQ(BabyState.Satisfaction, 49);
  EXPECT_TRUE(Form1->StayOnTop());
  EXPECT_EQ(BannerText(), "Baby在微笑.....   ");
}

// Crying says its text before its sound: with the sound missing the text already shows.
class CrySoundTest : public TickTest, public ::testing::WithParamInterface<std::pair<Sound, const char*>> {};

TEST_P(CrySoundTest, AMissingSoundComesAfterTheTextIsSaid) {
  const auto [sound, text] = GetParam();
  ResumeBaby({80, 80, 80, 80});
  fs::remove(workDir / FileName(sound));
  // 40 after the decay cries, 20 cries hard.
  BabyState.Health = sound == Sound::Crying ? 44 : 24;
  Advance(15000);

  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"Couldn't open " + (workDir / FileName(sound)).string() + "."});
  EXPECT_EQ(BannerText(), "Baby" + std::string(text));
}

// The two texts differ only in which cry they belong to; the tests are named by the sound's
// number, since the texts hold characters that a gtest name may not.
INSTANTIATE_TEST_SUITE_P(BothCries, CrySoundTest,
                         ::testing::Values(std::pair{Sound::Crying, "正在哭,不知原因.....   "},
                                           std::pair{Sound::CryingHard, "哭得很厲害,須趕快處理.....   "}),
                         [](const auto& info) { return std::to_string(Number(info.param.first)); });

// The real draw, not a test's replacement, reaches every row of the event table.
TEST_F(TickTest, TheEventDrawReachesAllThirteenEvents) {
  ResumeBaby({100, 100, 100, 100});
  // Put back only after the resume, so that the first tick is still the quiet event 0.
  DrawEventNumber = savedDraw;
  std::set<Picture> strips;
  std::set<int> numbers;
  // The loop ends as soon as 13 different strips have been seen. The limit of 1000 ticks makes an
  // event that is never drawn a failed test instead of an endless one.
  for (int tick = 0; tick < 1000 && strips.size() < 13; ++tick) {
    // Without the refill the decay and the events' own costs would add up over the ticks, and a
    // low need would bring a cry in place of the drawn event.
    BabyState.Health = BabyState.Food = BabyState.Comfort = BabyState.Satisfaction = 100;
    Advance(15000);
    ASSERT_GE(BabyState.EventNumber, 0);
    ASSERT_LE(BabyState.EventNumber, 12);
    numbers.insert(BabyState.EventNumber);
    strips.insert(ShownStrip());
  }
  EXPECT_EQ(numbers.size(), 13u);
  EXPECT_EQ(strips, (std::set<Picture>{Picture::Smiling, Picture::Sleeping, Picture::SoundAsleep, Picture::HotSun,
                                       Picture::Rain, Picture::LookingAround, Picture::Playing, Picture::VeryHappy,
                                       Picture::RunnyNose, Picture::Staring, Picture::Thinking, Picture::Unwell,
                                       Picture::FellOutOfBed}));
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

// ---- ageing

TEST_F(TickTest, AgeStopsAtTheTopInsteadOfTurningNegative) {
  // 32767 is the largest signed 16-bit value. The first tick, inside the resume, reaches it from
  // 32766; the next two must leave it there.
  ResumeBaby({80, 80, 80, 80}, "Baby", "32766");
  EXPECT_EQ(BabyState.AgeTicks, 32767);
  Advance(15000);
  EXPECT_EQ(BabyState.AgeTicks, 32767);
  Advance(15000);
  EXPECT_EQ(BabyState.AgeTicks, 32767);
}

// ---- what a tick resets

TEST_F(TickTest, TickUndoesWhatCareActionsAndGamesChanged) {
  // Hot weather from the first tick gives the second one something to undo; event 0 is put in
  // before that second tick.
  event = 3;
  ResumeBaby({80, 80, 80, 80});
  EXPECT_EQ(BabyState.Weather, WeatherKind::Hot);

  BabyState.DoctorState = DoctorVisit::Done;
  BabyState.PacifierIn = true;
  BabyState.GameState = GameStage::Choosing;
  Form1->Animated1->SetInterval(50);
  // A new interval restarts the countdown from now, so the next tick is due after exactly 25 s:
  // nothing at 24999 ms, one tick at 25000. That tick puts the period back to 15 s, which the last
  // advance confirms by a third tick.
  Form1->Timer1.SetInterval(25000);  // the status report stretches one wait
  event = 0;

  Advance(24999);
  EXPECT_EQ(BabyState.AgeTicks, 101);
  Advance(1);
  EXPECT_EQ(BabyState.AgeTicks, 102);
  EXPECT_EQ(BabyState.Weather, WeatherKind::Good);
  EXPECT_EQ(BabyState.DoctorState, DoctorVisit::NotYet);
  EXPECT_FALSE(BabyState.PacifierIn);
  EXPECT_EQ(BabyState.GameState, GameStage::Off);
  EXPECT_EQ(Form1->Animated1->Interval(), 300);
  EXPECT_EQ(Form1->Timer1.Interval(), 15000);

  Advance(15000);
  EXPECT_EQ(BabyState.AgeTicks, 103);
}

// Follows one baby through four ticks. Only comfort is put back to 80 after the hard cry:
// satisfaction goes 49, 45, 41 and stays above 30, and health and food end at 64, so the last two
// ticks are quiet.
TEST_F(TickTest, WindowStaysOnTopOnlyFromBigCryToTheNextTickOrInExhibition) {
  StartProgram();
  EXPECT_TRUE(Form1->StayOnTop()) << "created on top";
  WriteSave({"1", "80", "80", "80", "80", "Baby", "Normal"});
  Advance(4000);
  EXPECT_FALSE(Form1->StayOnTop()) << "a quiet tick makes it a normal window";

  BabyState.Comfort = 14;  // 10 after the decay: BigCry
  Advance(15000);
  EXPECT_EQ(ShownStrip(), Picture::CryingHard);
  EXPECT_TRUE(Form1->StayOnTop());

  BabyState.Comfort = 80;
  Advance(15000);
  EXPECT_EQ(ShownStrip(), Picture::Smiling);
  EXPECT_FALSE(Form1->StayOnTop());

  // The tick is as quiet as the one before it, so the raised window can come only from the mode.
  BabyState.ExhibitionMode = true;
  Advance(15000);
  EXPECT_EQ(ShownStrip(), Picture::Smiling);
  EXPECT_TRUE(Form1->StayOnTop());
}

// ---- the first tick of a new baby loads the save file

TEST_F(TickTest, NeedAboveHundredIsCappedBeforeTheFirstDecay) {
  StartNewBabyWithoutDialog();
  // The lines are age, health, food, comfort, satisfaction, name and speed. 150 and 101 are cut to
  // 100 and then lose 4, giving 96; 99 is left alone and gives 95. Capping after the decay would
  // give 100 and 97 instead of 96.
  WriteSave({"1", "150", "100", "99", "101", "Baby", "Normal"});
  Advance(30000);

  EXPECT_EQ(BabyState.LoadPending, Text("No"));
  EXPECT_EQ(NeedsNow(), (Needs{96, 96, 95, 96}));
  EXPECT_EQ(BabyState.AgeTicks, 2);
}

struct SpeedCase {
  const char* line;
  // What a tick takes from health, food, comfort and satisfaction, in that order.
  std::int16_t decay[4];
};

// Decay starts at {1, 2, 3, 5} here so that "left unchanged" cannot pass for "set to 4".
const SpeedCase kSpeedCases[] = {
    {"Slow", {2, 2, 2, 2}}, {"Normal", {4, 4, 4, 4}}, {"Fast", {6, 6, 6, 6}},  {"fast", {1, 2, 3, 5}},
    {"SLOW", {1, 2, 3, 5}}, {"", {1, 2, 3, 5}},       {"Fast ", {1, 2, 3, 5}}, {"****", {1, 2, 3, 5}},
};

class SpeedWordTest : public TickTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedWordTest, OnlyTheExactWordsSetTheDecay) {
  const SpeedCase& row = GetParam();
  StartNewBabyWithoutDialog();
  WriteSave({"1", "80", "80", "80", "80", "Baby", row.line});
  const std::int16_t start[4] = {1, 2, 3, 5};
  // Set after the dialog and before the first tick, so that the load is the one step that can
  // still replace these values. A row with "Fast" then gives 74 four times, while "fast" gives 79,
  // 78, 77 and 75.
  std::copy(std::begin(start), std::end(start), BabyState.Decay);
  Advance(30000);

  EXPECT_EQ(BabyState.SpeedSetting, Text(row.line));
  EXPECT_EQ(NeedsNow(), (Needs{80 - row.decay[0], 80 - row.decay[1], 80 - row.decay[2], 80 - row.decay[3]}));

  // The speed is looked at only by the load: a changed file or speed later changes nothing.
  WriteSave({"1", "80", "80", "80", "80", "Baby", "Slow"});
  // Both places a later tick might read the speed from now disagree with the row, so taking the
  // same decay twice (Fast: 80, 74, 68) shows that neither was looked at.
  BabyState.SpeedSetting = Text("Fast");
  Advance(15000);
  EXPECT_EQ(NeedsNow(),
            (Needs{80 - 2 * row.decay[0], 80 - 2 * row.decay[1], 80 - 2 * row.decay[2], 80 - 2 * row.decay[3]}));
}

// Rows such as "" and "****" cannot be part of a gtest name, so the tests keep their index names.
INSTANTIATE_TEST_SUITE_P(Words, SpeedWordTest, ::testing::ValuesIn(kSpeedCases));

// Goes through three failing loads and a good one. LoadPending turns to "No" only when a load has
// got through, and until then a tick ends at the load, before ageing and decay.
TEST_F(TickTest, FailedLoadEndsTheTickAndIsRetriedEveryTick) {
  StartNewBabyWithoutDialog();  // no file at all
  BabyState.Weather = WeatherKind::Rain;
  Advance(30000);

  const std::string openError = "Cannot open file " + SaveFile().string() + ".";
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{openError});
  EXPECT_EQ(BabyState.Weather, WeatherKind::Good) << "the resets before the load run";
  EXPECT_EQ(BabyState.AgeTicks, 0) << "no ageing after a failed load";
  EXPECT_EQ(NeedsNow(), (Needs{60, 60, 60, 60})) << "no decay after a failed load";
  EXPECT_EQ(BabyState.LoadPending, Text("Yes"));

  Advance(15000);  // the failed tick still put the period back to 15 s
  EXPECT_EQ(dialogs.ErrorTexts().size(), 2u);

  // The load writes values as it reads them: age 7 and health 55 are taken, then "abc" on the food
  // line stops it, and the other needs keep their start value of 60.
  WriteSave({"7", "55", "abc", "55", "55", "Baby", "Fast"});
  Advance(15000);
  ASSERT_EQ(dialogs.ErrorTexts().size(), 3u);
  EXPECT_EQ(dialogs.ErrorTexts()[2], "'abc' is not a valid integer value.");
  EXPECT_EQ(BabyState.AgeTicks, 7) << "lines before the bad one keep their values";
  EXPECT_EQ(NeedsNow(), (Needs{55, 60, 60, 60}));
  EXPECT_EQ(BabyState.LoadPending, Text("Yes"));

  WriteSave({"7", "55", "55", "55", "55", "Baby", "Fast"});
  Advance(15000);
  EXPECT_EQ(dialogs.ErrorTexts().size(), 3u);
  EXPECT_EQ(BabyState.LoadPending, Text("No"));
  EXPECT_EQ(BabyState.AgeTicks, 8);
  // The good load and the first decay share a tick: 55 less the 6 of "Fast" is 49, and the age
  // goes from 7 to 8.
  EXPECT_EQ(NeedsNow(), (Needs{49, 49, 49, 49}));
}

// The window level is decided before the load, so a load that fails still leaves it decided.
TEST_F(TickTest, AFailedFirstTickLoadStillSetsTheWindowLevel) {
  for (const bool exhibition : {false, true}) {
    SCOPED_TRACE(exhibition ? "exhibition mode" : "normal");
    StartNewBabyWithoutDialog();  // no file at all
    // Starts from the opposite level, so the right result cannot be one that was simply left over.
    // It has to follow the start, which creates the window on top.
    Form1->SetStayOnTop(!exhibition);
    BabyState.ExhibitionMode = exhibition;
    Advance(30000);
    ASSERT_EQ(dialogs.ErrorTexts().size(), 1u);
    EXPECT_EQ(Form1->StayOnTop(), exhibition);
    EndProgram();
    // The state is a global that outlives the forms, so the second round needs it put back to its
    // initial values.
    BabyState = TBabyState{};
  }
}

// ---- loss of the baby

TEST_F(TickTest, NeglectedBabyIsTakenAwayAndTheQuestionComesBack) {
  // The needs go 8, 4, 0: the first tick runs in the resume and the second empties all four, which
  // is the loss. The age goes 500, 501, 502.
  ResumeBaby({8, 8, 8, 8}, "Baby", "500");
  ASSERT_EQ(NeedsNow(), (Needs{4, 4, 4, 4}));
  BabyState.ExhibitionMode = false;

  bool timersStoppedWhileOpen = false;
  int ageWhileOpen = 0;
  // The callback runs while the loss box is open, so it sees the timers as the user's wait would,
  // and it can let time pass before it answers OK.
  dialogs.answers.push_back([&](const BoxRecord&) {
    timersStoppedWhileOpen = !Form1->Timer1.Enabled() && !Form1->Timer2.Enabled();
    Advance(60000);  // the user takes a minute: no tick and no start-up sequence meanwhile
    ageWhileOpen = BabyState.AgeTicks;
    return ModalResult::Ok;
  });
  Advance(15000);

  // The first box is the question whether to resume the saved baby; the loss comes second.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  const BoxRecord& loss = dialogs.boxes[1];
  EXPECT_EQ(loss.text, kLossText);
  EXPECT_EQ(loss.caption, "Lumio");
  EXPECT_EQ(loss.buttons, MsgButtons::Ok);
  EXPECT_EQ(loss.icon, MsgIcon::None);
  EXPECT_TRUE(timersStoppedWhileOpen);
  EXPECT_EQ(ageWhileOpen, 502);
  // Music box at the start, a hard cry in each of the two ticks, the farewell after the box is
  // answered, and the music box again from the restart.
  EXPECT_EQ(audio.played, (std::vector<std::string>{FileName(Sound::MusicBox), FileName(Sound::CryingHard),
                                                    FileName(Sound::CryingHard), FileName(Sound::Farewell),
                                                    FileName(Sound::MusicBox)}));

  // FormCreate ran again: fresh start values, the farewell stays on the banner.
  EXPECT_EQ(BannerText(), kFarewell);
  EXPECT_EQ(NeedsNow(), (Needs{60, 60, 60, 60}));
  EXPECT_EQ(ShownStrip(), Picture::Stork);
  EXPECT_FALSE(Form1->Timer1.Enabled());
  EXPECT_TRUE(Form1->Timer2.Enabled());
  EXPECT_EQ(BabyState.AgeTicks, 502) << "the age is left for the next baby to replace";

  // Four seconds later the start-up sequence offers the saved baby again.
  dialogs.answers.push_back([](const BoxRecord&) { return ModalResult::Cancel; });
  // The boundary is checked to the millisecond: nothing after 3999 ms, the question at 4000.
  Advance(3999);
  EXPECT_EQ(dialogs.boxes.size(), 2u);
  Advance(1);
  ASSERT_EQ(dialogs.boxes.size(), 3u);
  EXPECT_EQ(dialogs.boxes[2].text, kResumeQuestion);
  EXPECT_EQ(dialogs.modalShowings, 1) << "declined: the new-baby dialog follows";
  EXPECT_EQ(BabyState.LoadPending, Text("Yes"));
}

// A fast baby's needs can fall from 1 to -5 in its last tick: they are floored at 0 first, and the
// loss follows as it does for needs that reach 0 exactly.
TEST_F(TickTest, NeedsThatFallBelowZeroInTheLastTickStillEndInTheLoss) {
  // With 6 taken from each, the rows end the decay at -5 four times; at 0, -3, -5, -1; and at -4,
  // 0, -2, -5. A check for exactly 0 before the floor would miss them.
  const Needs beforeLastTick[] = {{1, 1, 1, 1}, {6, 3, 1, 5}, {2, 6, 4, 1}};
  for (const Needs& needs : beforeLastTick) {
    SCOPED_TRACE(::testing::PrintToString(needs));
    // Each round starts the program anew, so the forms of the round before go first and their
    // pointers are cleared. The boxes are cleared as well, so that the count of 2 is the resume
    // question and the loss of this round.
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    dialogs.boxes.clear();
    ResumeBaby({80, 80, 80, 80}, "Baby", "500");
    BabyState.ExhibitionMode = false;
    // Has to come after the resume, whose load sets the decay from the saved speed. The needs are
    // written after it too, so that exactly one tick acts on them.
    for (std::int16_t& decay : BabyState.Decay) decay = 6;
    BabyState.Health = static_cast<std::int16_t>(needs.health);
    BabyState.Food = static_cast<std::int16_t>(needs.food);
    BabyState.Comfort = static_cast<std::int16_t>(needs.comfort);
    BabyState.Satisfaction = static_cast<std::int16_t>(needs.satisfaction);
    Advance(15000);

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, kLossText);
    EXPECT_EQ(BannerText(), kFarewell);
    EXPECT_EQ(NeedsNow(), (Needs{60, 60, 60, 60})) << "the start values of the next baby";
  }
}

TEST_F(TickTest, LossWithSoundOffStillPlaysTheStartSoundAndTurnsSoundOn) {
  ResumeBaby({8, 8, 8, 8});
  BabyState.SoundOn = false;
  Advance(15000);

  EXPECT_EQ(dialogs.boxes.back().text, kLossText);
  // The one cry is from the first tick, while sound was still on. The second tick's cry and the
  // farewell are silent, and the restart turns sound on again before its music box.
  EXPECT_EQ(audio.played, (std::vector<std::string>{FileName(Sound::MusicBox), FileName(Sound::CryingHard),
                                                    FileName(Sound::MusicBox)}));
  EXPECT_TRUE(BabyState.SoundOn);
}

// The restart fails on its picture after the farewell is on the banner and before the needs are
// set to 60, so they stay at 0. The start-up timer must run all the same, or the program would
// stay without a baby and without a question.
TEST_F(TickTest, StartUpFollowsEvenWhenTheRestartFails) {
  ResumeBaby({8, 8, 8, 8});
  fs::remove(workDir / FileName(Picture::Stork));
  Advance(15000);

  ASSERT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{ErrorFor(FileName(Picture::Stork))});
  EXPECT_EQ(BannerText(), kFarewell);
  EXPECT_EQ(NeedsNow(), (Needs{0, 0, 0, 0})) << "FormCreate stopped before the start values";
  Advance(4000);
  EXPECT_EQ(dialogs.boxes.back().text, kResumeQuestion);
}

// Only OK leads to the restart. With any other end of the box the hard cry's text stays, both
// timers stay off, and a minute later no new box has come.
TEST_F(TickTest, LossBoxClosedWithoutOkLeavesTheGameStopped) {
  ResumeBaby({8, 8, 8, 8});
  dialogs.answers.push_back([](const BoxRecord&) { return ModalResult::None; });
  Advance(15000);

  EXPECT_EQ(dialogs.boxes.back().text, kLossText);
  EXPECT_FALSE(Form1->Timer1.Enabled());
  EXPECT_FALSE(Form1->Timer2.Enabled());
  EXPECT_EQ(NeedsNow(), (Needs{0, 0, 0, 0}));
  EXPECT_EQ(BannerText(), "Baby" + kBigCryText);
  const auto boxes = dialogs.boxes.size();
  Advance(60000);
  EXPECT_EQ(dialogs.boxes.size(), boxes);
}

// ---- exhibition mode

struct RefillCase {
  const char* label;
  Needs before;  // the decay takes 4 from each
  Needs atEnd;
};

// Refilling starts below 10, measured after the decay: 13 becomes 9 and all four needs go to 100,
// while 14 becomes 10 and nothing is refilled. In the rows that stop at 10 the hard cry's 49
// remains in satisfaction, except where satisfaction itself is the need at 10.
const RefillCase kRefillCases[] = {
    {"Health9", {13, 80, 80, 80}, {100, 100, 100, 100}},       {"Health10", {14, 80, 80, 80}, {10, 76, 76, 49}},
    {"Food9", {80, 13, 80, 80}, {100, 100, 100, 100}},         {"Food10", {80, 14, 80, 80}, {76, 10, 76, 49}},
    {"Comfort9", {80, 80, 13, 80}, {100, 100, 100, 100}},      {"Comfort10", {80, 80, 14, 80}, {76, 76, 10, 49}},
    {"Satisfaction9", {80, 80, 80, 13}, {100, 100, 100, 100}}, {"Satisfaction10", {80, 80, 80, 14}, {76, 76, 76, 10}},
    {"FoodBelowZero", {80, 2, 80, 80}, {100, 100, 100, 100}},
};

class ExhibitionRefillTest : public TickTest, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(ExhibitionRefillTest, RefillsWhenANeedFallsBelowTen) {
  const RefillCase& row = GetParam();
  // The needs are overwritten after the first tick, so the row's values meet one decay only.
  ResumeBaby({80, 80, 80, 80});
  BabyState.ExhibitionMode = true;
  BabyState.Health = static_cast<std::int16_t>(row.before.health);
  BabyState.Food = static_cast<std::int16_t>(row.before.food);
  BabyState.Comfort = static_cast<std::int16_t>(row.before.comfort);
  BabyState.Satisfaction = static_cast<std::int16_t>(row.before.satisfaction);
  Advance(15000);

  // Holds for both kinds of row, since 10 already cries hard: the refill comes after the verdict
  // and does not take the picture back.
  EXPECT_EQ(ShownStrip(), Picture::CryingHard);
  EXPECT_EQ(NeedsNow(), row.atEnd);
  // The one box is the resume question.
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "not lost";
}

INSTANTIATE_TEST_SUITE_P(Limits, ExhibitionRefillTest, ::testing::ValuesIn(kRefillCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Four needs at 0 would also be below the refill limit, so this fixes which rule goes first: the
// loss. The restart then leaves the mode off and the needs at 60; a refill still running after it
// would show 100.
TEST_F(TickTest, ExhibitionBabyIsStillLostWhenAllFourEmptyInOneTick) {
  ResumeBaby({80, 80, 80, 80});
  BabyState.ExhibitionMode = true;
  BabyState.Health = BabyState.Food = BabyState.Comfort = BabyState.Satisfaction = 4;
  Advance(15000);

  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, kLossText);
  EXPECT_FALSE(BabyState.ExhibitionMode);
  EXPECT_EQ(NeedsNow(), (Needs{60, 60, 60, 60})) << "no refill after the restart";
  EXPECT_TRUE(Form1->Timer2.Enabled());
}

}  // namespace
