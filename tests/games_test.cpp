// Game mode and its two guessing games, played on a resumed baby as a player would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScreen>
#include <filesystem>
#include <string>
#include <vector>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "assets/Art.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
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

const char* Name(Press press) { return press == Press::Left ? "left" : press == Press::Play ? "play" : "right"; }

const char* Name(GameStage stage) {
  switch (stage) {
    case GameStage::Unset: return "unset";
    case GameStage::Off: return "off";
    case GameStage::Choosing: return "choosing";
    case GameStage::HeadTurnGame: return "head-turn game";
    case GameStage::PictureGame: return "picture game";
    case GameStage::Refused: return "refused";
  }
  return "?";
}

class GamesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    DrawEventNumber = [] { return 0; };
    // The play glyph looks like the one the window was made with; a marked copy in the working
    // folder shows when the button has read it from there.
    markedPlayGlyph_ = Asset(FileName(PlayButtonGlyph::Play));
    markedPlayGlyph_.setPixel(0, 0, qRgb(1, 2, 3));
    ASSERT_TRUE(
        markedPlayGlyph_.save(QString::fromStdString((workDir / FileName(PlayButtonGlyph::Play)).string()), "BMP"));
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
    if (shown == Asset(FileName(PlayButtonGlyph::Stop))) return Glyph::Stop;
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
    return Form1->screen()
        ->grabWindow(Form1->winId(), 35, 35, 105, 105)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  static QImage FrameOf(Picture strip, int frame) { return Asset(FileName(strip)).copy(105 * frame, 0, 105, 105); }

  bool InGameMode() const { return !Form1->Timer1.Enabled() && !Form1->Timer2.Enabled(); }

 private:
  QImage markedPlayGlyph_;
};

// ---- the transition table, row by row

struct Row {
  Press press;
  int satisfaction;  // set just before the press; -1 keeps the value
  GameStage state;
  const char* enabled;  // BitBtn1 .. BitBtn11 after the press
  Glyph glyph;
  bool gameMode;  // both timers stopped
  int ageChange;  // the closing step runs one tick
  Picture strip;  // what the animation holds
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
      {Press::Play, -1, GameStage::Choosing, "00000000101", Glyph::Play, true, 0, Picture::VeryHappy, true, 300,
       &kChoose},
      {Press::Left, -1, GameStage::HeadTurnGame, "00000000101", Glyph::Play, true, 0, Picture::LookingAround, true, 50,
       &kHeadTurnStart},
      {Press::Left, -1, GameStage::Choosing, "00000000111", Glyph::Play, true, 0, Picture::LookingAround, false, 50,
       nullptr},
      {Press::Right, -1, GameStage::PictureGame, "00000000010", Glyph::Stop, true, 0, Picture::Playing, true, 50,
       &kPictureStart},
      {Press::Play, -1, GameStage::Choosing, "00000000111", Glyph::Play, true, 0, Picture::Playing, false, 50, nullptr},
      {Press::Left, 80, GameStage::HeadTurnGame, "00000000101", Glyph::Play, true, 0, Picture::LookingAround, true, 50,
       &kHeadTurnStart},
      {Press::Right, -1, GameStage::Choosing, "00000000111", Glyph::Play, true, 0, Picture::LookingAround, false, 50,
       nullptr},
      {Press::Play, 80, GameStage::Off, "11111111010", Glyph::Play, false, 1, Picture::Smiling, true, 300, &kQuietTick},
      // An unhappy baby out of game mode: the refusal runs the closing step at once.
      {Press::Play, 50, GameStage::Off, "11111111010", Glyph::Play, false, 1, Picture::Smiling, true, 300, &kQuietTick},
      // Refusing inside game mode: Refused, and play is the way out.
      {Press::Play, 80, GameStage::Choosing, "00000000101", Glyph::Play, true, 0, Picture::VeryHappy, true, 300,
       &kChoose},
      {Press::Left, -1, GameStage::HeadTurnGame, "00000000101", Glyph::Play, true, 0, Picture::LookingAround, true, 50,
       &kHeadTurnStart},
      {Press::Left, -1, GameStage::Choosing, "00000000111", Glyph::Play, true, 0, Picture::LookingAround, false, 50,
       nullptr},
      {Press::Left, 50, GameStage::Refused, "00000000111", Glyph::Play, true, 0, Picture::LookingAround, false, 50,
       &kLeftRefusal},
      {Press::Right, -1, GameStage::Refused, "00000000111", Glyph::Play, true, 0, Picture::LookingAround, false, 50,
       &kRightRefusal},
      {Press::Left, -1, GameStage::Refused, "00000000111", Glyph::Play, true, 0, Picture::LookingAround, false, 50,
       &kLeftRefusal},
      {Press::Play, -1, GameStage::Off, "11111111010", Glyph::Play, false, 1, Picture::Smiling, true, 300, &kQuietTick},
      // The right button refusing first.
      {Press::Play, 80, GameStage::Choosing, "00000000101", Glyph::Play, true, 0, Picture::VeryHappy, true, 300,
       &kChoose},
      {Press::Right, -1, GameStage::PictureGame, "00000000010", Glyph::Stop, true, 0, Picture::Playing, true, 50,
       &kPictureStart},
      {Press::Play, -1, GameStage::Choosing, "00000000111", Glyph::Play, true, 0, Picture::Playing, false, 50, nullptr},
      {Press::Right, 45, GameStage::Refused, "00000000111", Glyph::Play, true, 0, Picture::Playing, false, 50,
       &kRightRefusal},
      {Press::Play, -1, GameStage::Off, "11111111010", Glyph::Play, false, 1, Picture::Smiling, true, 300, &kQuietTick},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(++number) + ": " + Name(row.press) + " in " + Name(BabyState.GameState));
    Advance(120);  // the strip moves on between presses
    if (row.satisfaction >= 0) BabyState.Satisfaction = static_cast<std::int16_t>(row.satisfaction);
    BabyState.Food = 80;  // every opening costs 20: fed between presses, the baby never cries
    ASSERT_TRUE(ButtonFor(row.press)->Enabled());
    const int age = BabyState.AgeTicks;
    Click(row.press);
    EXPECT_TRUE(dialogs.ErrorTexts().empty());
    EXPECT_EQ(BabyState.GameState, row.state) << Name(BabyState.GameState);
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
      {Press::Left, 0, true},   {Press::Left, 1, false}, {Press::Left, 2, true},   {Press::Left, 3, false},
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
    EXPECT_EQ(OnScreen(), FrameOf(Picture::LookingAround, guess.frame));
    Click(guess.side);
    EXPECT_FALSE(Form1->Animated1->Play());
    EXPECT_EQ(Form1->Animated1->Frame(), guess.frame);
    EXPECT_EQ(OnScreen(), FrameOf(Picture::LookingAround, guess.frame));  // the deciding frame stays showing
    EXPECT_EQ(BabyState.Satisfaction, guess.wins ? 80 : 60);
    EXPECT_EQ(BannerText(), guess.wins ? kWin10 : kLoss10);
    EXPECT_EQ(audio.played,
              std::vector<std::string>{guess.wins ? FileName(Sound::RightGuess) : FileName(Sound::WrongGuess)});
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
    Sound sound;
    std::string text;
  };
  const Case cases[] = {
      {"head turn won", Press::Left, 0, Press::Left, 80, Sound::RightGuess, kWin10},
      {"head turn lost", Press::Left, 1, Press::Left, 60, Sound::WrongGuess, kLoss10},
      {"picture lost", Press::Right, 1, Press::Play, 60, Sound::WrongGuess, kLoss10},
  };
  ResumeBaby(70);
  Click(Press::Play);
  for (Sound sound : {Sound::RightGuess, Sound::WrongGuess}) fs::remove(workDir / FileName(sound));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    BabyState.Satisfaction = 70;
    dialogs.boxes.clear();
    Click(test.start);
    AdvanceToFrame(test.frame);
    Click(test.guess);
    EXPECT_EQ(dialogs.ErrorTexts(),
              std::vector<std::string>{"Couldn't open " + (workDir / FileName(test.sound)).string() + "."});
    EXPECT_EQ(BannerText(), test.text);
    EXPECT_EQ(BabyState.Satisfaction, test.satisfaction);
    BabyState.GameState = GameStage::Choosing;  // the failed press left the game where its sound failed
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
  fs::remove(workDir / FileName(Picture::Smiling));  // the quiet tick's picture
  Click(Press::Play);
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"Cannot open file " + (workDir / FileName(Picture::Smiling)).string() + "."});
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
    EXPECT_EQ(OnScreen(), FrameOf(Picture::Playing, frame));
    Click(Press::Play);
    EXPECT_EQ(Form1->Animated1->Frame(), frame);
    EXPECT_EQ(BabyState.Satisfaction, frame == 0 ? 95 : 45);
    EXPECT_EQ(BannerText(), frame == 0 ? kWin40 : kLoss10);
    EXPECT_EQ(audio.played,
              std::vector<std::string>{frame == 0 ? FileName(Sound::RightGuess) : FileName(Sound::WrongGuess)});
    EXPECT_EQ(BabyState.GameState, GameStage::Choosing);
  }
}

// ---- refusals

class PlayThreshold : public GamesTest, public testing::WithParamInterface<int> {};

TEST_P(PlayThreshold, RefusesAtFiftyAndOpensAboveIt) {
  const int satisfaction = GetParam();
  const bool opens = satisfaction > 50;
  ResumeBaby(satisfaction, 70);
  Click(Press::Play);
  EXPECT_EQ(BabyState.GameState, opens ? GameStage::Choosing : GameStage::Off);
  EXPECT_EQ(InGameMode(), opens);
  // Refused: one extra tick ages the baby and lowers every need by 4; opening costs 20 food.
  EXPECT_EQ(BabyState.AgeTicks, opens ? 101 : 102);
  EXPECT_EQ(BabyState.Food, opens ? 50 : 66);
  EXPECT_EQ(BabyState.Satisfaction, opens ? satisfaction : satisfaction - 4);
  EXPECT_EQ(BannerText(), opens ? kChoose : kQuietTick);
  EXPECT_EQ(audio.played, opens ? std::vector<std::string>{FileName(Sound::SlideWhistle)} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Satisfaction, PlayThreshold, testing::Values(50, 51));

TEST_F(GamesTest, RepeatedPlayPressesOfAnUnhappyBabyEachRunATickAndRestartTheCountdown) {
  ResumeBaby(45);  // regular tick due at 19 s
  for (int press = 1; press <= 3; ++press) {
    Advance(5000);
    Click(Press::Play);
    EXPECT_EQ(BabyState.AgeTicks, 101 + press);
    EXPECT_EQ(BabyState.GameState, GameStage::Off);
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
  EXPECT_EQ(BabyState.GameState, GameStage::Refused);
  EXPECT_FALSE(Form1->Animated1->Play());
  Click(Press::Left);
  EXPECT_EQ(BannerText(), kLeftRefusal);
  EXPECT_EQ(BabyState.Satisfaction, 50);
  Click(Press::Play);
  EXPECT_EQ(BabyState.GameState, GameStage::Off);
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

// Game mode opened in the start-up delay stops Timer2, as the rules say, but only holds the
// start-up sequence back: it comes when game mode closes, in place of the closing tick, and no
// baby plays on unchosen. At the start, with a save and without, and after a loss.
TEST_F(GamesTest, PlayInTheStartUpDelayHoldsTheStartUpSequenceBackUntilGameModeCloses) {
  enum class Before { FirstStart, FirstStartNoSave, AfterALoss };
  for (Before before : {Before::FirstStart, Before::FirstStartNoSave, Before::AfterALoss}) {
    SCOPED_TRACE(static_cast<int>(before));
    EndProgram();
    BabyState = TBabyState{};
    fs::remove_all(dataHome / "TAVEN");
    if (before != Before::FirstStartNoSave) WriteSave({"100", "90", "90", "90", "90", kName, "Normal"});
    dialogs.modalScripts.push_back([](TForm& form) {
      form.show();
      Form2->Edit1->setText(QStringLiteral("Bo"));
      Form2->Button1->click();
    });
    StartProgram();
    if (before == Before::AfterALoss) {
      Advance(4000);  // resumed, then left alone until the court takes the baby away
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      for (int tick = 0; tick < 30 && dialogs.boxes.size() == 1; ++tick) Advance(15000);
      ASSERT_EQ(dialogs.boxes.size(), 2u);
      ASSERT_EQ(dialogs.boxes[1].text, "養育不當,被法院判決取消監護權...");
      // What the lost baby was saved as, so that the question offers it back unchanged.
      WriteSave({"100", "90", "90", "90", "90", kName, "Normal"});
    }
    const std::size_t boxesBefore = dialogs.boxes.size();
    const std::int16_t ageBefore = BabyState.AgeTicks;
    Advance(3000);
    Click(Press::Play);
    EXPECT_FALSE(Form1->Timer2.Enabled());
    Advance(60000);
    EXPECT_EQ(dialogs.boxes.size(), boxesBefore) << "the question came in game mode";
    EXPECT_EQ(BabyState.AgeTicks, ageBefore) << "a tick ran in game mode";
    Click(Press::Right);
    Click(Press::Play);  // stops the picture game
    EXPECT_EQ(dialogs.boxes.size(), boxesBefore);
    Click(Press::Play);  // closes game mode
    EXPECT_EQ(BabyState.GameState, GameStage::Off);
    EXPECT_FALSE(Form1->StartUpDue);
    if (before == Before::FirstStartNoSave) {
      EXPECT_EQ(dialogs.boxes.size(), boxesBefore) << "no save: no question";
      EXPECT_EQ(dialogs.modalShowings, 1) << "the new baby was not greeted";
      EXPECT_EQ(BabyState.AgeTicks, ageBefore) << "no tick before the new baby's first";
      Advance(30000);
      EXPECT_EQ(BabyState.BabyName, Text("Bo"));
      EXPECT_EQ(BabyState.AgeTicks, 2);
    } else {
      ASSERT_EQ(dialogs.boxes.size(), boxesBefore + 1);
      EXPECT_EQ(dialogs.boxes.back().text, kResumeQuestion);
      // The resumed baby's own first tick, at once.
      EXPECT_EQ(BabyState.AgeTicks, 101);
      EXPECT_EQ(Utf8(BabyState.BabyName), kName);
      EXPECT_EQ(BabyState.Health, 86);
      Advance(15000);
      EXPECT_EQ(BabyState.AgeTicks, 102);
    }
    EXPECT_TRUE(Form1->Timer1.Enabled());
    for (int number = 1; number <= 8; ++number) EXPECT_TRUE(Form1->Button(number)->isEnabled());
  }
}

TEST_F(GamesTest, MissingStartSoundLeavesEverythingAsItWas) {
  fs::remove(workDir / FileName(Sound::SlideWhistle));
  ResumeBaby(80);
  const Picture strip = ShownStrip();
  Click(Press::Play);
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"Couldn't open " + (workDir / FileName(Sound::SlideWhistle)).string() + "."});
  EXPECT_EQ(BabyState.GameState, GameStage::Off);
  EXPECT_EQ(BabyState.Food, 80);
  EXPECT_EQ(EnabledButtons(), "11111111010");
  EXPECT_EQ(PlayGlyph(), Glyph::Designed);
  EXPECT_EQ(ShownStrip(), strip);
  EXPECT_TRUE(Form1->Timer1.Enabled());
  Advance(15000);  // the regular tick, 15 s after the resume
  EXPECT_EQ(BabyState.AgeTicks, 102);
}

TEST_F(GamesTest, MissingStopGlyphKeepsPlayUsableToStopThePictureGame) {
  fs::remove(workDir / FileName(PlayButtonGlyph::Stop));
  ResumeBaby(60);
  Click(Press::Play);
  Click(Press::Right);  // just after opening, play was disabled
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"Cannot open file " + (workDir / FileName(PlayButtonGlyph::Stop)).string() + "."});
  EXPECT_EQ(BabyState.GameState, GameStage::PictureGame);
  EXPECT_EQ(EnabledButtons(), "00000000010");
  EXPECT_EQ(PlayGlyph(), Glyph::Play);
  AdvanceToFrame(0);
  Click(Press::Play);
  EXPECT_EQ(BabyState.Satisfaction, 100);
  EXPECT_EQ(BabyState.GameState, GameStage::Choosing);
  EXPECT_EQ(EnabledButtons(), "00000000111");
  Click(Press::Play);
  EXPECT_EQ(BabyState.GameState, GameStage::Off);
  EXPECT_EQ(EnabledButtons(), "11111111010");
  EXPECT_EQ(dialogs.ErrorTexts().size(), 1u);
}

TEST_F(GamesTest, WithTheSoundOffTheGamesPlayTheSameInSilence) {
  for (Sound sound : {Sound::SlideWhistle, Sound::RightGuess, Sound::WrongGuess}) fs::remove(workDir / FileName(sound));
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
  EXPECT_EQ(BabyState.GameState, GameStage::Off);
  EXPECT_TRUE(audio.played.empty());
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

}  // namespace
