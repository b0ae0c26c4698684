// The care buttons, the status report, the sound switch on the banner and the exhibition key,
// pressed as a player would: through the buttons, the banner and the keyboard of the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "sim/Random.h"
#include "tests/Fixtures.h"

namespace fs = std::filesystem;

namespace {

// The strip the window holds right after StartProgram. Rows name it where a press must leave the
// picture alone.
constexpr Picture kStartStrip = Picture::Stork;

// Cases start in one of two ways. StartWith puts a baby into a freshly started program, with no
// time passed and so no tick; ResumeBaby goes through a save file and the first tick, for cases
// about what ticks do to the actions.
class ActionsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Replaced after the base SetUp, which has by then saved the original draw. The other way
    // round, this lambda would be saved and put back for every later test.
    DrawEventNumber = [] { return 0; };  // the quiet tick: a smile, nothing changed, nothing played
  }
  void TearDown() override {
    // The clocks set by the tests capture locals of the test body, which are gone when TearDown
    // runs, so the clock is dropped before the windows are taken down.
    App().SetWallClock(nullptr);
    App().SetRegionalFormats(RegionalFormats::FromLocale(QLocale::system()));
    GameTest::TearDown();
  }

  // The program as it is before the first tick, with this baby put in by hand.
  void StartWith(Needs needs, const std::string& name = "Baby") {
    // The program is started first, so that nothing it sets up on starting can overwrite the
    // values below.
    StartProgram();
    BabyState.BabyName = Big5(name);
    BabyState.Health = static_cast<std::int16_t>(needs.health);
    BabyState.Food = static_cast<std::int16_t>(needs.food);
    BabyState.Comfort = static_cast<std::int16_t>(needs.comfort);
    BabyState.Satisfaction = static_cast<std::int16_t>(needs.satisfaction);
    // Starting opens the start sound. Clearing the list leaves only what the test's own presses
    // play; audio.open is not touched and still names the start sound.
    audio.played.clear();
  }

  // The numbers used here are 1 feed, 2 diaper, 3 clothes, 4 pacifier, 6 hug, 7 doctor and 8
  // status.
  void Press(int button) { Form1->Button(button)->click(); }
  void ClickBanner() { QTest::mouseClick(Form1->Banner1, Qt::LeftButton, {}, QPoint(20, 10)); }

  // Focuses a button and types the key into the window, which previews it before the button.
  void TypeOnButton(int button, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Qt reports a focus widget only for an active window, so the window is activated before the
    // button takes the focus.
    QApplication::setActiveWindow(Form1);
    Form1->Button(button)->setFocus();
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(QApplication::focusWidget(), Form1->Button(button));
    // Sent to the window handle and not to the button, so the key takes the route of a real one
    // through the window.
    QTest::keyClick(Form1->windowHandle(), key, modifiers);
  }

  // The full path is expected, so the program has to build it from its folder and not pass on the
  // bare file name.
  std::string ErrorFor(const std::string& asset) const {
    return "Cannot open file " + (workDir / asset).string() + ".";
  }
  // The text RecordingAudio throws for a missing file, plus the full stop that the error report
  // adds.
  std::string SoundErrorFor(const std::string& asset) const {
    return "Couldn't open " + (workDir / asset).string() + ".";
  }
};

// ---- one row of each action, over its boundaries, with the sound on and off

struct CareCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores only.
  const char* label;
  int button;
  Needs before;
  DoctorVisit doctorState;
  bool pacifierIn;
  Picture strip;  // the strip left showing
  const char* text;
  Needs after;
  DoctorVisit doctorAfter;
  bool pacifierAfter;
  // What plays when the sound is on; nullopt for an action that is silent either way. With the
  // sound off the test expects nothing, whatever stands here.
  std::optional<Sound> sound;
};

// The rows sit on both sides of each limit. Feeding adds 20 without a cap: 89 becomes 109. A new
// diaper sets comfort to 100 and adds 5 to health and satisfaction; the pacifier adds 10 to three
// needs and 40 to satisfaction; a hug adds 20 to satisfaction and a doctor visit 30 to health. In
// the wrapping rows 32767 + 5 = 32772, which less 65536 is -32764, and 32750 + 40 = 32790 gives
// -32746.
const CareCase kCareCases[] = {
    {"FeedAt90IsFull",
     1,
     {60, 90, 60, 60},
     DoctorVisit::NotYet,
     false,
     Picture::Sleeping,
     "Baby已經很飽了.....   ",
     {60, 90, 60, 60},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"FeedAt89Drinks",
     1,
     {60, 89, 60, 60},
     DoctorVisit::NotYet,
     false,
     Picture::Bottle,
     "Baby正在喝奶.....   ",
     {60, 109, 60, 60},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"FeedBelowZeroDrinks",
     1,
     {60, -30, 60, 60},
     DoctorVisit::NotYet,
     false,
     Picture::Bottle,
     "Baby正在喝奶.....   ",
     {60, -10, 60, 60},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"DiaperAt85IsClean",
     2,
     {60, 60, 85, 60},
     DoctorVisit::NotYet,
     false,
     Picture::VeryHappy,
     "尿布還很乾淨不用換.....   ",
     {60, 60, 85, 60},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"DiaperAt84IsChanged",
     2,
     {60, 60, 84, 60},
     DoctorVisit::NotYet,
     false,
     Picture::Diaper,
     "Baby已換好尿布.....   ",
     {65, 60, 100, 65},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"PacifierGiven",
     4,
     {60, 60, 60, 60},
     DoctorVisit::NotYet,
     false,
     Picture::Pacifier,
     "已給Baby吃奶嘴.....   ",
     {70, 70, 70, 100},
     DoctorVisit::NotYet,
     true,
     std::nullopt},
    {"PacifierTakenAway",
     4,
     {60, 60, 60, 60},
     DoctorVisit::NotYet,
     true,
     Picture::Sleeping,
     "已將奶嘴拿掉.....   ",
     {60, 60, 60, 60},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"HugAt80IsRefused",
     6,
     {60, 60, 60, 80},
     DoctorVisit::NotYet,
     false,
     kStartStrip,
     "Baby不要常抱,以免習慣...   ",
     {60, 60, 60, 80},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"HugAt79Hugs",
     6,
     {60, 60, 60, 79},
     DoctorVisit::NotYet,
     false,
     Picture::Hugged,
     "Baby抱抱...咻咻...   ",
     {60, 60, 60, 99},
     DoctorVisit::NotYet,
     false,
     Sound::Coo},
    {"DoctorAt80IsHealthy",
     7,
     {80, 60, 60, 60},
     DoctorVisit::NotYet,
     false,
     kStartStrip,
     "Baby很健康不用看醫生.....   ",
     {80, 60, 60, 60},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"DoctorAt79Visits",
     7,
     {79, 60, 60, 60},
     DoctorVisit::NotYet,
     false,
     Picture::Doctor,
     "帶Baby去看醫生.....   ",
     {109, 60, 60, 60},
     DoctorVisit::Done,
     false,
     Sound::Heartbeat},
    {"DoctorAlreadyVisited",
     7,
     {20, 60, 60, 60},
     DoctorVisit::Done,
     false,
     Picture::CryingHard,
     "Baby剛看完醫生,下回再看.....   ",
     {20, 60, 60, 60},
     DoctorVisit::Done,
     false,
     std::nullopt},
    // The sums wrap as 16-bit numbers do.
    {"DiaperWraps",
     2,
     {32767, 60, 50, 32765},
     DoctorVisit::NotYet,
     false,
     Picture::Diaper,
     "Baby已換好尿布.....   ",
     {-32764, 60, 100, -32766},
     DoctorVisit::NotYet,
     false,
     std::nullopt},
    {"PacifierWraps",
     4,
     {60, 60, 60, 32750},
     DoctorVisit::NotYet,
     false,
     Picture::Pacifier,
     "已給Baby吃奶嘴.....   ",
     {70, 70, 70, -32746},
     DoctorVisit::NotYet,
     true,
     std::nullopt},
};

// Combine pairs every row with sound off and sound on, so picture, text and needs are shown not to
// depend on the switch.
class CareActionTest : public ActionsTest, public ::testing::WithParamInterface<std::tuple<CareCase, bool>> {};

TEST_P(CareActionTest, ShowsSaysChangesAndPlays) {
  const auto& [row, soundOn] = GetParam();
  StartWith(row.before);
  // Set after StartWith, which fills in only the name and the four needs.
  BabyState.DoctorState = row.doctorState;
  BabyState.PacifierIn = row.pacifierIn;
  BabyState.SoundOn = soundOn;
  Press(row.button);

  EXPECT_EQ(ShownStrip(), row.strip);
  EXPECT_TRUE(Form1->Animated1->Play());
  EXPECT_EQ(BannerText(), row.text);
  EXPECT_EQ(NeedsNow(), row.after);
  EXPECT_EQ(BabyState.DoctorState, row.doctorAfter);
  EXPECT_EQ(BabyState.PacifierIn, row.pacifierAfter);
  std::vector<std::string> expectedSounds;
  if (row.sound && soundOn) expectedSounds.push_back(FileName(*row.sound));
  EXPECT_EQ(audio.played, expectedSounds);
  // No time has passed, so the question about a saved baby cannot have come up either; a box here
  // would be an error report.
  EXPECT_TRUE(dialogs.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, CareActionTest, ::testing::Combine(::testing::ValuesIn(kCareCases), ::testing::Bool()),
                         [](const auto& info) {
                           // Gives names such as FeedAt89Drinks_SoundOn, so a failure names its
                           // row.
                           return std::string(std::get<0>(info.param).label) +
                                  (std::get<1>(info.param) ? "_SoundOn" : "_SoundOff");
                         });

// The texts are built around the name, and an empty one must leave no gap or default word. The
// three presses build on each other: the pacifier raises health from 60 to 70, still below the 80
// at which the doctor would turn the baby away.
TEST_F(ActionsTest, AnEmptyNameLeavesNothingInItsPlace) {
  StartWith({60, 60, 60, 60}, "");
  Press(1);
  EXPECT_EQ(BannerText(), "正在喝奶.....   ");
  Press(4);
  EXPECT_EQ(BannerText(), "已給吃奶嘴.....   ");
  Press(7);
  EXPECT_EQ(BannerText(), "帶去看醫生.....   ");
}

// ---- the refused hug: the last low need named stays showing

struct RefusalCase {
  // Food stands before health here, while Needs starts with health. The test puts them back in
  // order, and a new row must follow this one.
  int food;
  int health;
  int comfort;
  const char* text;
};

// A need counts as low at 50 and no longer at 51. Food, health and comfort are judged in that
// order, each overwriting the text before it: with food and health at 50 the health text remains,
// and a comfort of 50 wins over both. With none low, the plain refusal stays.
const RefusalCase kRefusals[] = {
    {51, 51, 51, "小明不要常抱,以免習慣...   "},     {50, 51, 51, "小明還在哭,可能是其它原因...   "},
    {51, 50, 51, "小明哭不停,看看哪裡不對勁...   "}, {50, 50, 51, "小明哭不停,看看哪裡不對勁...   "},
    {51, 51, 50, "煩不煩,乖一點好嗎...   "},         {50, 51, 50, "煩不煩,乖一點好嗎...   "},
    {51, 50, 50, "煩不煩,乖一點好嗎...   "},         {50, 50, 50, "煩不煩,乖一點好嗎...   "},
    {50, 60, 60, "小明還在哭,可能是其它原因...   "}, {-5, 51, 51, "小明還在哭,可能是其它原因...   "},
};

class HugRefusalTest : public ActionsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HugRefusalTest, LeavesTheTextOfTheLastLowNeed) {
  const RefusalCase& row = GetParam();
  // A satisfaction of 95 is above the limit of 80, so each row is refused and only the other three
  // needs decide the text.
  StartWith({row.health, row.food, row.comfort, 95}, "小明");
  Press(6);
  EXPECT_EQ(BannerText(), row.text);
  EXPECT_EQ(NeedsNow(), (Needs{row.health, row.food, row.comfort, 95}));
  EXPECT_EQ(ShownStrip(), kStartStrip);
  EXPECT_TRUE(audio.played.empty());
}

// Without a name generator the tests are numbered by position, so a row added in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Combinations, HugRefusalTest, ::testing::ValuesIn(kRefusals));

// ---- clothes, for every weather

struct ClothesCase {
  const char* label;
  WeatherKind weather;
  Picture strip;
  const char* text;
  Needs after;
};

// Hot weather takes clothes off and rain puts them on; both add 10 to health and satisfaction, 50
// becoming 60. In all other weather the needs stay as they are, and only Good brings its own
// strip, while the rest keep the one already showing.
const ClothesCase kClothes[] = {
    {"Good", WeatherKind::Good, Picture::Smiling, "氣溫剛好Baby不用換衣服.....   ", {50, 50, 50, 50}},
    {"SunLight", WeatherKind::Hot, Picture::Staring, "幫Baby脫衣服.....   ", {60, 50, 50, 60}},
    {"Rain", WeatherKind::Rain, Picture::Thinking, "幫Baby穿衣服.....   ", {60, 50, 50, 60}},
    {"BeforeTheFirstTick", WeatherKind::Unknown, kStartStrip, "氣溫剛好Baby不用換衣服.....   ", {50, 50, 50, 50}},
    // No code sets a value outside the named kinds; one would keep the strip as Unknown does.
    {"UnknownWord", static_cast<WeatherKind>(99), kStartStrip, "氣溫剛好Baby不用換衣服.....   ", {50, 50, 50, 50}},
};

class ClothesTest : public ActionsTest, public ::testing::WithParamInterface<ClothesCase> {};

TEST_P(ClothesTest, SuitsTheWeatherOnce) {
  const ClothesCase& row = GetParam();
  StartWith({50, 50, 50, 50});
  BabyState.Weather = row.weather;
  Form1->Animated1->SetPlay(false);  // whatever strip there is ends up playing
  Press(3);
  EXPECT_EQ(ShownStrip(), row.strip);
  EXPECT_TRUE(Form1->Animated1->Play());
  EXPECT_EQ(BannerText(), row.text);
  EXPECT_EQ(NeedsNow(), row.after);
  // The row has no field for whether clothes were changed; it follows from the needs having moved.
  const bool helped = row.after != Needs{50, 50, 50, 50};
  // Changing clothes settles the weather to Good, which is what keeps a second press from adding
  // another 10. Where nothing was changed the weather must stay as it was, even the value outside
  // the named kinds.
  EXPECT_EQ(BabyState.Weather, helped ? WeatherKind::Good : row.weather);
  EXPECT_TRUE(audio.played.empty());

  // A second press finds nothing more to do.
  Press(3);
  EXPECT_EQ(NeedsNow(), row.after);
  // Only checked for rows that helped, since their text differs between the first and the second
  // press.
  if (helped) {
    EXPECT_EQ(BannerText(), "氣溫剛好Baby不用換衣服.....   ");
  }
}

INSTANTIATE_TEST_SUITE_P(Weathers, ClothesTest, ::testing::ValuesIn(kClothes),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the rhythm the tick gives: one pacifier per give, one doctor visit per tick

TEST_F(ActionsTest, PacifierGivesOnEveryGiveAndAgainAfterATick) {
  ResumeBaby({50, 50, 50, 50});
  // The first tick has already lowered each 50 by 4.
  ASSERT_EQ(NeedsNow(), (Needs{46, 46, 46, 46}));
  Press(4);
  EXPECT_EQ(NeedsNow(), (Needs{56, 56, 56, 86}));
  Press(4);
  EXPECT_EQ(NeedsNow(), (Needs{56, 56, 56, 86})) << "taking it away gives nothing back";
  EXPECT_EQ(BannerText(), "已將奶嘴拿掉.....   ");
  Press(4);
  // Satisfaction goes from 86 to 126: the button itself does not cap, so values above 100 last
  // until the next tick.
  EXPECT_EQ(NeedsNow(), (Needs{66, 66, 66, 126}));
  EXPECT_TRUE(BabyState.PacifierIn);

  // Time goes from 4 s to 19 s, exactly one tick. Satisfaction falls from 126 to 100 and then to
  // 96, the others from 66 to 62.
  Advance(15000);  // the tick caps at 100, lowers by 4 and takes the pacifier away
  ASSERT_EQ(BabyState.AgeTicks, 102);
  EXPECT_FALSE(BabyState.PacifierIn);
  EXPECT_EQ(NeedsNow(), (Needs{62, 62, 62, 96}));
  Press(4);
  EXPECT_EQ(NeedsNow(), (Needs{72, 72, 72, 136}));
  EXPECT_EQ(ShownStrip(), Picture::Pacifier);
  EXPECT_EQ(BannerText(), "已給Baby吃奶嘴.....   ");
}

TEST_F(ActionsTest, OneDoctorVisitBetweenTwoTicks) {
  ResumeBaby({50, 50, 50, 50});
  // Drops whatever the start and the first tick played, so that only the visits are counted.
  audio.played.clear();
  Press(7);
  // 50 less 4 for the first tick, plus 30 for the visit.
  EXPECT_EQ(BabyState.Health, 76);
  EXPECT_EQ(BabyState.DoctorState, DoctorVisit::Done);
  EXPECT_EQ(audio.played, std::vector<std::string>{FileName(Sound::Heartbeat)});

  // Health is 76, still under the limit of 80, so it is the visit already made, and not good
  // health, that stops this one.
  Press(7);
  EXPECT_EQ(BabyState.Health, 76);
  EXPECT_EQ(ShownStrip(), Picture::CryingHard);
  EXPECT_EQ(BannerText(), "Baby剛看完醫生,下回再看.....   ");
  EXPECT_EQ(audio.played, std::vector<std::string>{FileName(Sound::Heartbeat)});

  Advance(15000);
  ASSERT_EQ(BabyState.DoctorState, DoctorVisit::NotYet);
  // 76 less the tick's 4. The next visit then gives 102, again without a cap.
  ASSERT_EQ(BabyState.Health, 72);
  Press(7);
  EXPECT_EQ(BabyState.Health, 102);
  EXPECT_EQ(ShownStrip(), Picture::Doctor);
  EXPECT_EQ(BannerText(), "帶Baby去看醫生.....   ");
  EXPECT_EQ((audio.played), (std::vector<std::string>{FileName(Sound::Heartbeat), FileName(Sound::Heartbeat)}));
}

// ---- a picture or sound that fails ends the click at that step

struct FailureCase {
  // Also the test's name, so the same limits on characters apply as for the care rows.
  const char* label;
  int button;
  Needs before;
  WeatherKind weather;
  DoctorVisit doctorState;
  bool soundOn;
  // Deleted from the work folder before the press. It must be a file the action needs, or the
  // click would simply succeed.
  std::string missing;
  // Picks the wording of the expected report, and whether a sound that is off keeps the failure
  // from happening at all.
  bool missingIsSound;
  const char* text;  // the banner after the click ("" when the first text stays)
  Needs after;
  WeatherKind weatherAfter;
  DoctorVisit doctorAfter;
  bool pacifierAfter;
  bool playing;  // whether the animation was set playing before the failure
};

// Each row fixes how far an action gets before its file is needed. Feeding, the diaper and the
// pacifier load the picture first, so nothing has changed. The hug and the doctor play their sound
// last: satisfaction is already 70 or health 80, and the visit is recorded. A repeated doctor
// visit writes its text before loading. In sun or rain the text for mild weather is written and
// the animation started before the strip fails, while needs and weather stay.
const FailureCase kFailures[] = {
    {"FeedPicture",
     1,
     {60, 50, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     true,
     FileName(Picture::Bottle),
     false,
     "",
     {60, 50, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     false,
     false},
    {"FullPicture",
     1,
     {60, 95, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     true,
     FileName(Picture::Sleeping),
     false,
     "",
     {60, 95, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     false,
     false},
    {"DiaperPicture",
     2,
     {60, 60, 50, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     true,
     FileName(Picture::Diaper),
     false,
     "",
     {60, 60, 50, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     false,
     false},
    {"PacifierPicture",
     4,
     {60, 60, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     true,
     FileName(Picture::Pacifier),
     false,
     "",
     {60, 60, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     false,
     false},
    {"HugSound",
     6,
     {60, 60, 60, 50},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     true,
     FileName(Sound::Coo),
     true,
     "Baby抱抱...咻咻...   ",
     {60, 60, 60, 70},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     false,
     true},
    {"HugSoundWithSoundOff",
     6,
     {60, 60, 60, 50},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     false,
     FileName(Sound::Coo),
     true,
     "Baby抱抱...咻咻...   ",
     {60, 60, 60, 70},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     false,
     true},
    {"DoctorSound",
     7,
     {50, 60, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::NotYet,
     true,
     FileName(Sound::Heartbeat),
     true,
     "帶Baby去看醫生.....   ",
     {80, 60, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::Done,
     false,
     true},
    {"DoctorAgainPicture",
     7,
     {50, 60, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::Done,
     true,
     FileName(Picture::CryingHard),
     false,
     "Baby剛看完醫生,下回再看.....   ",
     {50, 60, 60, 60},
     WeatherKind::Unknown,
     DoctorVisit::Done,
     false,
     false},
    {"ClothesGoodPicture",
     3,
     {60, 60, 60, 60},
     WeatherKind::Good,
     DoctorVisit::NotYet,
     true,
     FileName(Picture::Smiling),
     false,
     "",
     {60, 60, 60, 60},
     WeatherKind::Good,
     DoctorVisit::NotYet,
     false,
     false},
    {"ClothesSunPicture",
     3,
     {60, 60, 60, 60},
     WeatherKind::Hot,
     DoctorVisit::NotYet,
     true,
     FileName(Picture::Staring),
     false,
     "氣溫剛好Baby不用換衣服.....   ",
     {60, 60, 60, 60},
     WeatherKind::Hot,
     DoctorVisit::NotYet,
     false,
     true},
    {"ClothesRainPicture",
     3,
     {60, 60, 60, 60},
     WeatherKind::Rain,
     DoctorVisit::NotYet,
     true,
     FileName(Picture::Thinking),
     false,
     "氣溫剛好Baby不用換衣服.....   ",
     {60, 60, 60, 60},
     WeatherKind::Rain,
     DoctorVisit::NotYet,
     false,
     true},
};

class CareFailureTest : public ActionsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CareFailureTest, KeepsWhatCameBeforeAndDoesNothingAfter) {
  const FailureCase& row = GetParam();
  StartWith(row.before);
  BabyState.Weather = row.weather;
  BabyState.DoctorState = row.doctorState;
  BabyState.SoundOn = row.soundOn;
  // Removed only after the start, which must succeed, so the failure falls into the press itself.
  fs::remove(workDir / row.missing);
  const std::string firstBanner = BannerText();
  // Stopped beforehand, so that finding it playing afterwards proves the handler got as far as
  // starting it.
  Form1->Animated1->SetPlay(false);
  Press(row.button);

  // The only silent case is a missing sound with the sound off. A missing picture is reported
  // whatever the switch says.
  const bool reported = !(row.missingIsSound && !row.soundOn);
  if (reported) {
    // Comparing the whole list also proves that there was a single report, so the action did not
    // go on to a second failure.
    EXPECT_EQ(dialogs.ErrorTexts(),
              std::vector<std::string>{row.missingIsSound ? SoundErrorFor(row.missing) : ErrorFor(row.missing)});
  } else {
    EXPECT_TRUE(dialogs.boxes.empty()) << "a sound that is off is never opened";
  }
  EXPECT_EQ(BannerText(), *row.text ? std::string(row.text) : firstBanner);
  EXPECT_EQ(NeedsNow(), row.after);
  EXPECT_EQ(BabyState.Weather, row.weatherAfter);
  EXPECT_EQ(BabyState.DoctorState, row.doctorAfter);
  EXPECT_EQ(BabyState.PacifierIn, row.pacifierAfter);
  // This holds for the sound rows too: the device refuses the file on opening, before Play could
  // record it.
  EXPECT_TRUE(audio.played.empty());
  EXPECT_EQ(Form1->Animated1->Play(), row.playing);
}

INSTANTIATE_TEST_SUITE_P(MissingFiles, CareFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the status report

struct AgeCase {
  int ageTicks;
  const char* age;
};

// A day has 16 ticks and a month 30 days, or 480 ticks. For 500 ticks that is 1 month with 20
// left, and 20 / 16 + 1 gives day 2; 32767 is 68 months with 127 left, so day 8. Negative ages
// follow division that rounds towards zero: -40 / 16 is -2, plus 1 is day -1, and -500 is month -1
// with -20 left, so day 0.
const AgeCase kAges[] = {
    {0, "出生第1天"},         {15, "出生第1天"},     {16, "出生第2天"},     {35, "出生第3天"},
    {479, "出生第30天"},      {480, "滿1個月又1天"}, {500, "滿1個月又2天"}, {960, "滿2個月又1天"},
    {32767, "滿68個月又8天"}, {-1, "出生第1天"},     {-16, "出生第0天"},    {-40, "出生第-1天"},
    {-500, "滿-1個月又0天"},
};

class StatusAgeTest : public ActionsTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(StatusAgeTest, ReportsAgeAndNeeds) {
  const AgeCase& row = GetParam();
  // Four different values, all within 0 to 100, so a swapped pair would show and clamping plays no
  // part.
  StartWith({56, 60, 52, 48}, "寶寶");
  BabyState.AgeTicks = static_cast<std::int16_t>(row.ageTicks);
  Press(8);
  const std::string expected = std::string("寶寶") + row.age + " 健康56% 食物60% 舒服52% 滿意48%.... ";
  // The stored text is compared as Big5 bytes, the banner below as UTF-8, so a mistake in
  // converting for display would show up separately.
  EXPECT_EQ(BabyState.StatusText.Bytes(), Big5FromUtf8(expected));
  EXPECT_EQ(BannerText(), expected);
  EXPECT_EQ(ShownStrip(), kStartStrip);
  EXPECT_TRUE(audio.played.empty());
}

INSTANTIATE_TEST_SUITE_P(Ages, StatusAgeTest, ::testing::ValuesIn(kAges));

TEST_F(ActionsTest, StatusClampsTheNeedsItReportsAndKeepsThem) {
  StartWith({130, -5, 100, 0}, "");
  Press(8);
  EXPECT_EQ(BannerText(), "出生第1天 健康100% 食物0% 舒服100% 滿意0%.... ");
  // The report writes the clamped values back into the state: 130 is now 100 and -5 is now 0, not
  // merely shown so.
  EXPECT_EQ(NeedsNow(), (Needs{100, 0, 100, 0}));

  // The ends of the 16-bit range, and 101 and 1 as the nearest values outside and inside the
  // limits.
  StartWith({-32768, 32767, 101, 1}, "");
  Press(8);
  EXPECT_EQ(BannerText(), "出生第1天 健康0% 食物100% 舒服100% 滿意1%.... ");
  EXPECT_EQ(NeedsNow(), (Needs{0, 100, 100, 1}));
}

TEST_F(ActionsTest, StatusPutsTheNextTick25SecondsAfterTheFirstReport) {
  ResumeBaby({80, 80, 80, 80});  // first tick at 4 s, the next due at 19 s
  ASSERT_EQ(BabyState.AgeTicks, 101);
  Advance(5000);  // 9 s
  // The first report moves the tick from 19 s to 9 + 25 = 34 s.
  Press(8);
  Advance(11000);  // 20 s: a second report before the tick does not move it
  ASSERT_EQ(BabyState.AgeTicks, 101);
  // Had this report moved the tick as well, it would fall at 20 + 25 = 45 s and the check at 34 s
  // would fail.
  Press(8);
  Advance(13999);  // 33.999 s
  EXPECT_EQ(BabyState.AgeTicks, 101);
  Advance(1);  // 34 s
  EXPECT_EQ(BabyState.AgeTicks, 102);
  // The tick sets the period back to 15 s.
  Advance(14999);
  EXPECT_EQ(BabyState.AgeTicks, 102);
  Advance(1);
  EXPECT_EQ(BabyState.AgeTicks, 103);
}

// ---- the sound switch on the banner

TEST_F(ActionsTest, BannerClickSwitchesTheSoundAndLetsTheSoundPlayOn) {
  StartWith({60, 60, 60, 40});
  // Makes sure that the start sound really is open, or the check after the click would prove
  // nothing.
  ASSERT_EQ(audio.open, FileName(Sound::MusicBox));
  ClickBanner();
  EXPECT_FALSE(BabyState.SoundOn);
  EXPECT_EQ(audio.open, FileName(Sound::MusicBox)) << "the start sound was cut off";
  // This hug raises satisfaction from 40 to 60, still under 80, so the second hug below is not
  // refused and has a sound to play.
  Press(6);
  EXPECT_TRUE(audio.played.empty());
  ClickBanner();
  EXPECT_TRUE(BabyState.SoundOn);
  Press(6);
  EXPECT_EQ(audio.played, std::vector<std::string>{FileName(Sound::Coo)});
}

struct ClockCase {
  // A locale name as QLocale reads it, language and country. It alone decides the order of the
  // date and the form of the time.
  const char* locale;
  QTime time;
  const char* line;
};

// Follows the time directly; the gap between the two is the three spaces it starts with.
const char* const kCredit = "   Lumio 電子寶寶,謝謝你的細心照顧.....   ";

// Covers the day marker before the time (zh_TW), after it (en_US) and absent (de_DE, zh_CN),
// two-digit and four-digit years, and the minute after midnight, where a 24-hour clock shows hour
// 00.
const ClockCase kClockCases[] = {
    {"zh_TW", QTime(9, 5, 7), "2026/12/21 上午9:05:07"}, {"zh_TW", QTime(21, 30, 0), "2026/12/21 下午9:30:00"},
    {"en_US", QTime(9, 5, 7), "12/21/26 9:05:07 AM"},    {"de_DE", QTime(21, 30, 0), "21.12.26 21:30:00"},
    {"zh_CN", QTime(0, 0, 59), "2026/12/21 00:00:59"},
};

class ClockLineTest : public ActionsTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockLineTest, ShowsDateAndTimeInTheUsersFormatsWithoutATimeZone) {
  const ClockCase& row = GetParam();
  // Set explicitly, so the result does not depend on the locale of the machine that runs the
  // tests.
  App().SetRegionalFormats(RegionalFormats::FromLocale(QLocale(QLatin1String(row.locale))));
  const QDateTime moment(QDate(2026, 12, 21), row.time);
  App().SetWallClock([&] { return moment; });
  StartWith({60, 60, 60, 60});
  ClickBanner();
  EXPECT_EQ(BannerText(), row.line + std::string(kCredit));
}

INSTANTIATE_TEST_SUITE_P(Locales, ClockLineTest, ::testing::ValuesIn(kClockCases));

TEST_F(ActionsTest, ClockLineFollowsTheWallClock) {
  App().SetRegionalFormats(RegionalFormats::FromLocale(QLocale(QStringLiteral("en_GB"))));
  const QDateTime start(QDate(2026, 2, 28), QTime(23, 59, 58));
  // Ties the wall clock to the manual one, so Advance moves both together.
  App().SetWallClock([&] { return start.addMSecs(clock.Now()); });
  StartWith({60, 60, 60, 60});
  // 23:59:58 plus 3 s crosses midnight and, as 2026 is no leap year, goes from 28 February to 1
  // March. It also stays short of the 4 s at which a resumed baby gets its first tick.
  Advance(3000);
  ClickBanner();
  EXPECT_EQ(BannerText(), "01/03/2026 00:00:01" + std::string(kCredit));
}

// ---- the exhibition key

struct KeyCase {
  const char* label;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool exhibition;
};

// The modifiers must match exactly: Alt+F10 with Shift or Ctrl added does nothing, and neither
// does Alt with the neighbouring key.
const KeyCase kKeys[] = {
    {"AltF10", Qt::Key_F10, Qt::AltModifier, true},
    {"F10", Qt::Key_F10, Qt::NoModifier, false},
    {"ShiftAltF10", Qt::Key_F10, Qt::ShiftModifier | Qt::AltModifier, false},
    {"CtrlAltF10", Qt::Key_F10, Qt::ControlModifier | Qt::AltModifier, false},
    {"CtrlF10", Qt::Key_F10, Qt::ControlModifier, false},
    {"AltF9", Qt::Key_F9, Qt::AltModifier, false},
};

class ExhibitionKeyTest : public ActionsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ExhibitionKeyTest, OnlyAltF10SwitchesItOn) {
  const KeyCase& row = GetParam();
  StartWith({60, 60, 60, 60});
  // Kept to show that a rejected key writes nothing to the banner, and that it does not press the
  // focused clothes button either.
  const std::string firstBanner = BannerText();
  TypeOnButton(3, row.key, row.modifiers);

  EXPECT_EQ(BabyState.ExhibitionMode, row.exhibition);
  // Exhibition mode turns the sound off; in the other rows it stays on, as the program started.
  EXPECT_EQ(BabyState.SoundOn, !row.exhibition);
  if (row.exhibition) {
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const BoxRecord& box = dialogs.boxes[0];
    EXPECT_EQ(box.text, "For ZazIdod");
    EXPECT_EQ(box.caption, "Information");
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_EQ(Form1->Banner1->Color(), clGreen);
    EXPECT_EQ(BannerText(), "展覽會播放模式....   ");
  } else {
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Form1->Banner1->Color(), clBlue);
    EXPECT_EQ(BannerText(), firstBanner);
  }
  // Checked for every row: neither the key nor the box may take the focus from the button.
  EXPECT_EQ(QApplication::focusWidget(), Form1->Button(3));
}

INSTANTIATE_TEST_SUITE_P(Keys, ExhibitionKeyTest, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ActionsTest, TheTickRunsWhileTheBoxIsOpenAndExhibitionStartsWhenItCloses) {
  ResumeBaby({80, 80, 80, 80});
  ASSERT_EQ(BabyState.AgeTicks, 101);
  // Starts with the opposite of what is expected, so the test also fails if the scripted answer
  // never runs.
  bool modeWhileOpen = true;
  TColor colourWhileOpen = 0;
  // Queued after ResumeBaby, whose own question would otherwise have used it up.
  dialogs.answers.push_back([&](const BoxRecord&) {
    QApplication::setActiveWindow(nullptr);  // a real box takes the focus away while it is open
    // From 4 s to 19 s, which is when the second tick is due. It has to come from inside the box,
    // while the key handler is still waiting for an answer.
    Advance(15000);
    modeWhileOpen = BabyState.ExhibitionMode;
    colourWhileOpen = Form1->Banner1->Color();
    return ModalResult::Cancel;  // however it is closed, the handler goes on
  });
  TypeOnButton(8, Qt::Key_F10, Qt::AltModifier);

  EXPECT_EQ(dialogs.boxes.size(), 2u) << "the question at the start and one exhibition box";
  EXPECT_EQ(BabyState.AgeTicks, 102) << "no tick while the box was open";
  EXPECT_FALSE(modeWhileOpen);
  EXPECT_EQ(colourWhileOpen, clBlue);
  EXPECT_TRUE(BabyState.ExhibitionMode);
  EXPECT_FALSE(BabyState.SoundOn);
  EXPECT_EQ(BannerText(), "展覽會播放模式....   ");
  const QImage banner = Form1->Banner1->grab().toImage();
  // Two opposite corners of the painted banner, one pixel in from the edge, show that the new
  // colour is really drawn across it and not just stored.
  EXPECT_EQ(banner.pixel(1, 1), qRgb(0, 128, 0));
  EXPECT_EQ(banner.pixel(banner.width() - 2, banner.height() - 2), qRgb(0, 128, 0));
}

TEST_F(ActionsTest, AltF10AgainShowsTheBoxAgainAndTheBannerStaysGreen) {
  StartWith({60, 60, 60, 60});
  TypeOnButton(1, Qt::Key_F10, Qt::AltModifier);
  ClickBanner();
  // With the sound already off, the check after the second key press would pass without the key
  // doing anything. The click has also replaced the banner text, so that check needs the key too.
  ASSERT_TRUE(BabyState.SoundOn) << "a banner click switches the sound on in exhibition mode too";
  TypeOnButton(1, Qt::Key_F10, Qt::AltModifier);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, "For ZazIdod");
  EXPECT_FALSE(BabyState.SoundOn);
  EXPECT_EQ(BannerText(), "展覽會播放模式....   ");

  // Starting over ends exhibition mode, not the green.
  Form1->FormCreate(Form1);
  // FormCreate ran again on the same window, so the banner is the same object and keeps its colour
  // while the state starts afresh.
  EXPECT_FALSE(BabyState.ExhibitionMode);
  EXPECT_EQ(Form1->Banner1->Color(), clGreen);
}

}  // namespace
