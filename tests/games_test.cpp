// Game mode and its two guessing games, played on a resumed baby as a player would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScreen>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BabyState.h"
#include "app/MainWindow.h"
#include "assets/Art.h"
#include "sim/Random.h"
#include "tests/Fixtures.h"
#include "toolkit/Bitmap.h"

namespace fs = std::filesystem;

namespace {

const std::string kName = "Mei";
const std::string kChoose = "有兩個遊戲,請按左右選擇 .....   ";
const std::string kHeadTurnStart = "猜猜Mei的頭轉那邊...   ";
const std::string kPictureStart = "選中Mei正面的圖樣才算贏...   ";
const std::string kLeftRefusal = "Mei不想玩遊戲了.....   ";
const std::string kRightRefusal = "Mei現在沒心情玩遊戲.....   ";
const std::string kQuietTick = "Mei在微笑.....   ";  // event 0: no change, no sound
const std::string kWin10 = "猜對了,滿意增加10%...   ";
const std::string kLoss10 = "猜錯了,滿意減少10%...   ";
const std::string kWin40 = "猜對了,滿意增加40%...   ";

enum class Press { Left, Play, Right };
enum class Glyph { Designed, Play, Stop, Other };

const char* Name(Press press) {
  return press == Press::Left ? "left" : press == Press::Play ? "play" : "right";
}

class GamesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    DrawEventNumber = [] { return 0; };
    // The play glyph looks like the one the window was made with; a marked copy in the working
    // folder shows when the button has read it from there.
    markedPlayGlyph_ = Asset("B5.bmp");
    markedPlayGlyph_.setPixel(0, 0, qRgb(1, 2, 3));
    ASSERT_TRUE(markedPlayGlyph_.save(QString::fromStdString((workDir / "B5.bmp").string()), "BMP"));
  }

  // Resumes a saved baby named Mei; after its first tick, 4 s in, its needs are set to these.
  void ResumeBaby(int satisfaction, int food = 80) {
    WriteSave({"100", "90", "90", "90", "90", kName, "Normal"});
    StartProgram();
    Advance(4000);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    ASSERT_EQ(BabyState.AgeTicks, 101);
    BabyState.Satisfaction = static_cast<std::int16_t>(satisfaction);
    BabyState.Food = static_cast<std::int16_t>(food);
    audio.played.clear();
    QCoreApplication::processEvents();  // the window is on screen
  }

  TBitBtn* ButtonFor(Press press) const {
    return press == Press::Left ? Form1->BitBtn9 : press == Press::Play ? Form1->BitBtn10 : Form1->BitBtn11;
  }
  // Clicks like the mouse: a disabled button takes no click.
  void Click(Press press) { ButtonFor(press)->click(); }

  // "1" for each enabled button, BitBtn1 .. BitBtn11.
  static std::string EnabledButtons() {
    std::string enabled;
    for (int n = 1; n <= 11; ++n) enabled += Form1->Button(n)->Enabled() ? '1' : '0';
    return enabled;
  }

  Glyph PlayGlyph() const {
    const QImage shown = Form1->BitBtn10->Glyph().convertToFormat(QImage::Format_RGB32);
    if (shown == markedPlayGlyph_) return Glyph::Play;
    if (shown == art::DrawButtonGlyph(10).convertToFormat(QImage::Format_RGB32)) return Glyph::Designed;
    if (shown == Asset("BStop.bmp")) return Glyph::Stop;
    return Glyph::Other;
  }

  static QImage Asset(const std::string& name) {
    return LoadBitmapFile((GeneratedAssets() / name).string()).convertToFormat(QImage::Format_RGB32);
  }

  // Lets the running strip step until it shows `frame`, then `cycles` more rounds of four.
  void AdvanceToFrame(int frame, int cycles = 1) {
    const int steps = (frame - Form1->Animated1->Frame() + 4) % 4 + 4 * cycles;
    Advance(50 * steps);
    ASSERT_EQ(Form1->Animated1->Frame(), frame);
  }

  // The baby square as the platform shows it now, with no event served in between.
  QImage OnScreen() const {
    return Form1->screen()->grabWindow(Form1->winId(), 35, 35, 105, 105).toImage().convertToFormat(QImage::Format_RGB32);
  }
  static QImage FrameOf(int strip, int frame) {
    return Asset(std::to_string(strip) + ".bmp").copy(105 * frame, 0, 105, 105);
  }

  bool InGameMode() const { return !Form1->Timer1.Enabled() && !Form1->Timer2.Enabled(); }

 private:
  QImage markedPlayGlyph_;
};

// ---- the transition table, row by row

struct Row {
  Press press;
  int satisfaction;  // set just before the press; -1 keeps the value
  const char* state;
  const char* enabled;  // BitBtn1 .. BitBtn11 after the press
  Glyph glyph;
  bool gameMode;    // both timers stopped
  int ageChange;    // the closing step runs one tick
  int strip;        // what the animation holds
  bool playing;
  int interval;
  const std::string* banner;  // nullptr: not checked here
};

TEST_F(GamesTest, EveryPressFollowsTheTransitionTable) {
  ResumeBaby(80);
  ASSERT_EQ(EnabledButtons(), "11111111010");
  ASSERT_EQ(PlayGlyph(), Glyph::Designed);  // the glyph the window was made with, until the first press

  const Row rows[] = {
      // Open game mode, play both games, close it.
      {Press::Play, -1, "Select", "00000000101", Glyph::Play, true, 0, 4017, true, 300, &kChoose},
      {Press::Left, -1, "LR", "00000000101", Glyph::Play, true, 0, 4015, true, 50, &kHeadTurnStart},
      {Press::Left, -1, "Select", "00000000111", Glyph::Play, true, 0, 4015, false, 50, nullptr},
      {Press::Right, -1, "Turn", "00000000010", Glyph::Stop, true, 0, 4016, true, 50, &kPictureStart},
      {Press::Play, -1, "Select", "00000000111", Glyph::Play, true, 0, 4016, false, 50, nullptr},
      {Press::Left, 80, "LR", "00000000101", Glyph::Play, true, 0, 4015, true, 50, &kHeadTurnStart},
      {Press::Right, -1, "Select", "00000000111", Glyph::Play, true, 0, 4015, false, 50, nullptr},
      {Press::Play, 80, "No", "11111111010", Glyph::Play, false, 1, 4004, true, 300, &kQuietTick},
      // An unhappy baby out of game mode: the refusal runs the closing step at once.
      {Press::Play, 50, "No", "11111111010", Glyph::Play, false, 1, 4004, true, 300, &kQuietTick},
      // Refusing inside game mode: "Not", and play is the way out.
      {Press::Play, 80, "Select", "00000000101", Glyph::Play, true, 0, 4017, true, 300, &kChoose},
      {Press::Left, -1, "LR", "00000000101", Glyph::Play, true, 0, 4015, true, 50, &kHeadTurnStart},
      {Press::Left, -1, "Select", "00000000111", Glyph::Play, true, 0, 4015, false, 50, nullptr},
      {Press::Left, 50, "Not", "00000000111", Glyph::Play, true, 0, 4015, false, 50, &kLeftRefusal},
      {Press::Right, -1, "Not", "00000000111", Glyph::Play, true, 0, 4015, false, 50, &kRightRefusal},
      {Press::Left, -1, "Not", "00000000111", Glyph::Play, true, 0, 4015, false, 50, &kLeftRefusal},
      {Press::Play, -1, "No", "11111111010", Glyph::Play, false, 1, 4004, true, 300, &kQuietTick},
      // The right button refusing first.
      {Press::Play, 80, "Select", "00000000101", Glyph::Play, true, 0, 4017, true, 300, &kChoose},
      {Press::Right, -1, "Turn", "00000000010", Glyph::Stop, true, 0, 4016, true, 50, &kPictureStart},
      {Press::Play, -1, "Select", "00000000111", Glyph::Play, true, 0, 4016, false, 50, nullptr},
      {Press::Right, 45, "Not", "00000000111", Glyph::Play, true, 0, 4016, false, 50, &kRightRefusal},
      {Press::Play, -1, "No", "11111111010", Glyph::Play, false, 1, 4004, true, 300, &kQuietTick},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(++number) + ": " + Name(row.press) + " in " + Utf8(BabyState.GameState));
    Advance(120);  // the strip moves on between presses
    if (row.satisfaction >= 0) BabyState.Satisfaction = static_cast<std::int16_t>(row.satisfaction);
    BabyState.Food = 80;  // every opening costs 20: fed between presses, the baby never cries
    ASSERT_TRUE(ButtonFor(row.press)->Enabled());
    const int age = BabyState.AgeTicks;
    Click(row.press);
    EXPECT_TRUE(dialogs.ErrorTexts().empty());
    EXPECT_EQ(Utf8(BabyState.GameState), row.state);
    EXPECT_EQ(EnabledButtons(), row.enabled);
    EXPECT_EQ(PlayGlyph(), row.glyph);
    EXPECT_EQ(InGameMode(), row.gameMode);
    if (!row.gameMode) {
      EXPECT_TRUE(Form1->Timer1.Enabled());
    }
    EXPECT_EQ(BabyState.AgeTicks - age, row.ageChange);
    EXPECT_EQ(ShownStrip(), row.strip);
    EXPECT_EQ(Form1->Animated1->Play(), row.playing);
    EXPECT_EQ(Form1->Animated1->Interval(), row.interval);
    if (row.banner) {
      EXPECT_EQ(BannerText(), *row.banner);
    }
  }
}

TEST_F(GamesTest, NoTickRunsInGameModeAndTheNextComesOneTickIntervalAfterClosing) {
  ResumeBaby(80);  // next regular tick due at 19 s
  Advance(2000);
  Click(Press::Play);
  Advance(60000);
  EXPECT_EQ(BabyState.AgeTicks, 101);
  Click(Press::Left);
  Click(Press::Left);
  Advance(1000);
  Click(Press::Play);
  EXPECT_EQ(BabyState.AgeTicks, 102);
  Advance(14999);
  EXPECT_EQ(BabyState.AgeTicks, 102);
  Advance(1);
  EXPECT_EQ(BabyState.AgeTicks, 103);
}

// ---- the verdicts

struct Guess {
  Press side;
  int frame;
  bool wins;
};

TEST_F(GamesTest, HeadTurnVerdictForEachFrameAndSideIsTheFrameOnScreen) {
  const Guess guesses[] = {
      {Press::Left, 0, true},  {Press::Left, 1, false},  {Press::Left, 2, true},  {Press::Left, 3, false},
      {Press::Right, 0, false}, {Press::Right, 1, true}, {Press::Right, 2, false}, {Press::Right, 3, true},
  };
  ResumeBaby(70);
  Click(Press::Play);
  for (const Guess& guess : guesses) {
    SCOPED_TRACE(std::string(Name(guess.side)) + " on frame " + std::to_string(guess.frame));
    BabyState.Satisfaction = 70;
    audio.played.clear();
    Click(Press::Left);
    AdvanceToFrame(guess.frame);
    EXPECT_EQ(OnScreen(), FrameOf(4015, guess.frame));
    Click(guess.side);
    EXPECT_FALSE(Form1->Animated1->Play());
    EXPECT_EQ(Form1->Animated1->Frame(), guess.frame);
    EXPECT_EQ(OnScreen(), FrameOf(4015, guess.frame));  // the deciding frame stays showing
    EXPECT_EQ(BabyState.Satisfaction, guess.wins ? 80 : 60);
    EXPECT_EQ(BannerText(), guess.wins ? kWin10 : kLoss10);
    EXPECT_EQ(audio.played, std::vector<std::string>{guess.wins ? "1106.wav" : "1101.wav"});
    Advance(1000);
    EXPECT_EQ(Form1->Animated1->Frame(), guess.frame);
  }
}

// A result is said and counted before its sound: a missing sound ends the press after the change.
TEST_F(GamesTest, AResultWhoseSoundIsMissingKeepsItsChangeToSatisfaction) {
  struct Case {
    const char* what;
    Press start;
    int frame;
    Press guess;
    int satisfaction;
    const char* sound;
    std::string text;
  };
  const Case cases[] = {
      {"head turn won", Press::Left, 0, Press::Left, 80, "1106.wav", kWin10},
      {"head turn lost", Press::Left, 1, Press::Left, 60, "1101.wav", kLoss10},
      {"picture lost", Press::Right, 1, Press::Play, 60, "1101.wav", kLoss10},
  };
  ResumeBaby(70);
  Click(Press::Play);
  for (const char* sound : {"1106.wav", "1101.wav"}) fs::remove(workDir / sound);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    BabyState.Satisfaction = 70;
    dialogs.boxes.clear();
    Click(test.start);
    AdvanceToFrame(test.frame);
    Click(test.guess);
    EXPECT_EQ(dialogs.ErrorTexts(),
              std::vector<std::string>{"Couldn't open " + (workDir / test.sound).string() + "."});
    EXPECT_EQ(BannerText(), test.text);
    EXPECT_EQ(BabyState.Satisfaction, test.satisfaction);
    BabyState.GameState = "Select";  // the failed press left the game where its sound failed
    Form1->BitBtn9->SetEnabled(true);
    Form1->BitBtn11->SetEnabled(true);
  }
}

// Closing game mode gives the buttons back before its tick: a tick that fails leaves them usable.
TEST_F(GamesTest, ATickThatFailsInTheClosingOfGameModeLeavesTheButtonsEnabled) {
  ResumeBaby(70);
  Click(Press::Play);
  Click(Press::Left);
  Click(Press::Left);  // a guess: play may close game mode now
  ASSERT_EQ(EnabledButtons(), "00000000111");
  dialogs.boxes.clear();
  fs::remove(workDir / "4004.bmp");  // the quiet tick's picture
  Click(Press::Play);
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{"Cannot open file " + (workDir / "4004.bmp").string() + "."});
  EXPECT_EQ(EnabledButtons(), "11111111010");
  EXPECT_TRUE(Form1->Timer1.Enabled());
}

TEST_F(GamesTest, PictureGameWinsOnlyOnTheFrontFrame) {
  ResumeBaby(60);
  Click(Press::Play);
  Click(Press::Left);
  Click(Press::Left);  // one game first, so that play is enabled
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    BabyState.Satisfaction = 55;
    audio.played.clear();
    Click(Press::Right);
    AdvanceToFrame(frame, 3);
    EXPECT_EQ(OnScreen(), FrameOf(4016, frame));
    Click(Press::Play);
    EXPECT_EQ(Form1->Animated1->Frame(), frame);
    EXPECT_EQ(BabyState.Satisfaction, frame == 0 ? 95 : 45);
    EXPECT_EQ(BannerText(), frame == 0 ? kWin40 : kLoss10);
    EXPECT_EQ(audio.played, std::vector<std::string>{frame == 0 ? "1106.wav" : "1101.wav"});
    EXPECT_EQ(BabyState.GameState, Text("Select"));
  }
}

// ---- refusals

class PlayThreshold : public GamesTest, public testing::WithParamInterface<int> {};

TEST_P(PlayThreshold, RefusesAtFiftyAndOpensAboveIt) {
  const int satisfaction = GetParam();
  const bool opens = satisfaction > 50;
  ResumeBaby(satisfaction, 70);
  Click(Press::Play);
  EXPECT_EQ(Utf8(BabyState.GameState), opens ? "Select" : "No");
  EXPECT_EQ(InGameMode(), opens);
  // Refused: one extra tick ages the baby and lowers every need by 4; opening costs 20 food.
  EXPECT_EQ(BabyState.AgeTicks, opens ? 101 : 102);
  EXPECT_EQ(BabyState.Food, opens ? 50 : 66);
  EXPECT_EQ(BabyState.Satisfaction, opens ? satisfaction : satisfaction - 4);
  EXPECT_EQ(BannerText(), opens ? kChoose : kQuietTick);
  EXPECT_EQ(audio.played, opens ? std::vector<std::string>{"1113.wav"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Satisfaction, PlayThreshold, testing::Values(50, 51));

TEST_F(GamesTest, RepeatedPlayPressesOfAnUnhappyBabyEachRunATickAndRestartTheCountdown) {
  ResumeBaby(45);  // regular tick due at 19 s
  for (int press = 1; press <= 3; ++press) {
    Advance(5000);
    Click(Press::Play);
    EXPECT_EQ(BabyState.AgeTicks, 101 + press);
    EXPECT_EQ(BabyState.GameState, Text("No"));
    EXPECT_EQ(Form1->Timer1.Interval(), 15000);
  }
  Advance(14999);  // 15 s after the last press, not 15 s after the first
  EXPECT_EQ(BabyState.AgeTicks, 104);
  Advance(1);
  EXPECT_EQ(BabyState.AgeTicks, 105);
}

TEST_F(GamesTest, LossesDownToFiftyEndInRefusalsUntilPlayClosesGameMode) {
  ResumeBaby(70);
  Click(Press::Play);
  for (int loss = 0; loss < 2; ++loss) {
    Click(Press::Left);
    AdvanceToFrame(1);
    Click(Press::Left);
  }
  ASSERT_EQ(BabyState.Satisfaction, 50);
  Click(Press::Right);
  EXPECT_EQ(BannerText(), kRightRefusal);
  EXPECT_EQ(BabyState.GameState, Text("Not"));
  EXPECT_FALSE(Form1->Animated1->Play());
  Click(Press::Left);
  EXPECT_EQ(BannerText(), kLeftRefusal);
  EXPECT_EQ(BabyState.Satisfaction, 50);
  Click(Press::Play);
  EXPECT_EQ(BabyState.GameState, Text("No"));
  EXPECT_EQ(EnabledButtons(), "11111111010");
  EXPECT_EQ(BabyState.AgeTicks, 102);
}

// ---- the caps

TEST_F(GamesTest, PlayAndLeftCapSatisfactionButRightDoesNot) {
  struct Game {
    const char* label;
    int satisfaction;
    Press start;
    int frame;
    Press stop;
    int after;
  };
  const Game games[] = {
      {"picture-game win at 80", 80, Press::Right, 0, Press::Play, 100},
      {"picture-game loss at 80", 80, Press::Right, 1, Press::Play, 70},
      {"left win at 95", 95, Press::Left, 2, Press::Left, 100},
      {"right win at 95", 95, Press::Left, 3, Press::Right, 105},
  };
  ResumeBaby(80);
  Click(Press::Play);
  for (const Game& game : games) {
    SCOPED_TRACE(game.label);
    BabyState.Satisfaction = static_cast<std::int16_t>(game.satisfaction);
    Click(game.start);
    AdvanceToFrame(game.frame);
    Click(game.stop);
    EXPECT_EQ(BabyState.Satisfaction, game.after);
  }
  // 105 stays until the next left press ...
  Advance(5000);
  EXPECT_EQ(BabyState.Satisfaction, 105);
  Click(Press::Left);
  EXPECT_EQ(BabyState.Satisfaction, 100);
  // ... or play press, whose tick caps before its decay.
  AdvanceToFrame(1);
  Click(Press::Right);
  ASSERT_EQ(BabyState.Satisfaction, 110);
  Click(Press::Play);
  EXPECT_EQ(BabyState.Satisfaction, 96);
}

// ---- start-up, failures and the sound switch

TEST_F(GamesTest, PlayBeforeTheStartUpTimerFiresSkipsTheStartUpStep) {
  WriteSave({"100", "90", "90", "90", "90", kName, "Normal"});
  StartProgram();
  Advance(3000);
  Click(Press::Play);
  EXPECT_FALSE(Form1->Timer2.Enabled());
  Advance(10000);
  EXPECT_TRUE(dialogs.boxes.empty());  // no question about the saved baby
  Click(Press::Right);
  Click(Press::Play);
  Click(Press::Play);
  EXPECT_EQ(BabyState.GameState, Text("No"));
  EXPECT_EQ(BabyState.AgeTicks, 1);  // the tick ran on the start values
  EXPECT_TRUE(Form1->Timer1.Enabled());
  Advance(15000);
  EXPECT_EQ(BabyState.AgeTicks, 2);
  Advance(60000);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.modalShowings, 0);
  EXPECT_TRUE(BabyState.BabyName.Empty());
}

TEST_F(GamesTest, MissingStartSoundLeavesEverythingAsItWas) {
  fs::remove(workDir / "1113.wav");
  ResumeBaby(80);
  const int strip = ShownStrip();
  Click(Press::Play);
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"Couldn't open " + (workDir / "1113.wav").string() + "."});
  EXPECT_EQ(BabyState.GameState, Text("No"));
  EXPECT_EQ(BabyState.Food, 80);
  EXPECT_EQ(EnabledButtons(), "11111111010");
  EXPECT_EQ(PlayGlyph(), Glyph::Designed);
  EXPECT_EQ(ShownStrip(), strip);
  EXPECT_TRUE(Form1->Timer1.Enabled());
  Advance(15000);  // the regular tick, 15 s after the resume
  EXPECT_EQ(BabyState.AgeTicks, 102);
}

TEST_F(GamesTest, MissingStopGlyphKeepsPlayUsableToStopThePictureGame) {
  fs::remove(workDir / "BStop.bmp");
  ResumeBaby(60);
  Click(Press::Play);
  Click(Press::Right);  // just after opening, play was disabled
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"Cannot open file " + (workDir / "BStop.bmp").string() + "."});
  EXPECT_EQ(BabyState.GameState, Text("Turn"));
  EXPECT_EQ(EnabledButtons(), "00000000010");
  EXPECT_EQ(PlayGlyph(), Glyph::Play);
  AdvanceToFrame(0);
  Click(Press::Play);
  EXPECT_EQ(BabyState.Satisfaction, 100);
  EXPECT_EQ(BabyState.GameState, Text("Select"));
  EXPECT_EQ(EnabledButtons(), "00000000111");
  Click(Press::Play);
  EXPECT_EQ(BabyState.GameState, Text("No"));
  EXPECT_EQ(EnabledButtons(), "11111111010");
  EXPECT_EQ(dialogs.ErrorTexts().size(), 1u);
}

TEST_F(GamesTest, WithTheSoundOffTheGamesPlayTheSameInSilence) {
  for (const char* sound : {"1113.wav", "1106.wav", "1101.wav"}) fs::remove(workDir / sound);
  ResumeBaby(70, 70);
  BabyState.SoundOn = false;
  Click(Press::Play);
  EXPECT_EQ(BabyState.Food, 50);
  Click(Press::Left);
  AdvanceToFrame(0);
  Click(Press::Left);
  EXPECT_EQ(BabyState.Satisfaction, 80);
  Click(Press::Right);
  AdvanceToFrame(2);
  Click(Press::Play);
  EXPECT_EQ(BabyState.Satisfaction, 70);
  Click(Press::Play);
  EXPECT_EQ(BabyState.GameState, Text("No"));
  EXPECT_TRUE(audio.played.empty());
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

}  // namespace
