// Game mode and its two guessing games. All their state is GameState (a GameStage) and which
// buttons are enabled.
#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "game/PlayerOutput.h"
#include "game/DiaryHooks.h"
#include "toolkit/Bitmap.h"

namespace {

constexpr std::int16_t kGameFrameInterval = 50;

struct Result {
  const char* text;  // UTF-8
  int change;
  Sound sound;
};

constexpr Result kHeadTurnWin = {"猜對了,滿意增加10%...   ", 10, Sound::RightGuess};
constexpr Result kHeadTurnLoss = {"猜錯了,滿意減少10%...   ", -10, Sound::WrongGuess};
constexpr Result kPictureWin = {"猜對了,滿意增加40%...   ", 40, Sound::RightGuess};
constexpr Result kPictureLoss = {"猜錯了,滿意減少10%...   ", -10, Sound::WrongGuess};

bool Unhappy() { return BabyState.Satisfaction <= 50; }

void CapSatisfaction() {
  if (BabyState.Satisfaction > 100) BabyState.Satisfaction = 100;
}

// Text, change, sound: in this order.
void Announce(const Result& result) {
  Say(Big5(result.text));
  BabyState.Satisfaction = static_cast<std::int16_t>(BabyState.Satisfaction + result.change);
  diary::RecordGame(result.change > 0);
  PlaySound(result.sound);
}

// Stops the strip first, so the frame that decides is the one left on screen.
std::int16_t StopOnFrame() {
  Form1->Animated1->SetPlay(false);
  return Form1->Animated1->Frame();
}

// Loads a strip without touching whether it plays, then spins it at game speed.
void SpinStrip(Picture picture) {
  Form1->Animated1->BitMap() = LoadBitmapFile(AssetPath(picture).Bytes());
  Form1->Animated1->SetInterval(kGameFrameInterval);
  Form1->Animated1->SetPlay(true);
}

// An unhappy baby: Refused until play closes game mode.
void RefuseToPlayOn(const char* text) {
  Say(BabyState.BabyName + Big5(text));
  BabyState.GameState = GameStage::Refused;
}

// The head turns left on frames 0 and 2, right on frames 1 and 3.
void GuessHeadTurn(bool left) {
  const bool turnedLeft = StopOnFrame() % 2 == 0;
  Announce(turnedLeft == left ? kHeadTurnWin : kHeadTurnLoss);
  BabyState.GameState = GameStage::Choosing;
}

void SetCareButtonsEnabled(bool enabled) {
  for (int number = 1; number <= 8; ++number) Form1->Button(number)->SetEnabled(enabled);
}

void SetGameButtonsEnabled(bool left, bool play, bool right) {
  Form1->BitBtn9->SetEnabled(left);
  Form1->BitBtn10->SetEnabled(play);
  Form1->BitBtn11->SetEnabled(right);
}

}  // namespace

// BitBtn10, 玩遊戲: opens game mode, stops the picture game, or closes game mode.
void TForm1::BitBtn10Click(QObject*) {
  if (Unhappy()) {
    static const Text kRefusal = Big5("現在不要玩.....   ");
    Say(BabyState.BabyName + kRefusal);
    // Choosing makes the next step close game mode, or run the closing step at once out of it.
    BabyState.GameState = GameStage::Choosing;
    Timer1.SetInterval(2000);
    Timer1.SetEnabled(true);
  }
  if (BabyState.GameState == GameStage::Choosing && StartUpDue) {
    // Game mode opened before the start-up sequence held it back: it comes now, in place of
    // the closing tick, and starts the tick itself. No baby plays on unchosen, nor a lost one.
    Timer1.SetEnabled(false);
    SetCareButtonsEnabled(true);
    SetGameButtonsEnabled(false, true, false);
    BabyState.GameState = GameStage::Off;
    Timer2Timer(this);
  } else if (BabyState.GameState == GameStage::Choosing) {
    Timer1.SetEnabled(true);
    SetCareButtonsEnabled(true);
    SetGameButtonsEnabled(false, true, false);
    Timer1Timer(this);
    BabyState.GameState = GameStage::Off;
  } else if (BabyState.GameState == GameStage::Off) {
    PlaySound(Sound::SlideWhistle);
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    SetCareButtonsEnabled(false);
    SetGameButtonsEnabled(true, false, true);
    ShowPicture(Picture::VeryHappy);
    static const Text kChoose = Big5("有兩個遊戲,請按左右選擇 .....   ");
    Say(kChoose);
    BabyState.GameState = GameStage::Choosing;
    BabyState.Food = static_cast<std::int16_t>(BabyState.Food - 20);
  } else if (BabyState.GameState == GameStage::PictureGame) {
    Announce(StopOnFrame() == 0 ? kPictureWin : kPictureLoss);
    SetGameButtonsEnabled(true, true, true);
    BabyState.GameState = GameStage::Choosing;
  }
  BitBtn10->LoadGlyph(AssetPath(PlayButtonGlyph::Play).Bytes());
  BitBtn10->setAccessibleName(BitBtn10->Hint());
  CapSatisfaction();
}

// BitBtn9, 左邊: starts the head-turn game, or guesses that the head turned left.
void TForm1::BitBtn9Click(QObject*) {
  if (Unhappy()) RefuseToPlayOn("不想玩遊戲了.....   ");
  if (BabyState.GameState == GameStage::HeadTurnGame) {
    GuessHeadTurn(true);
    BitBtn10->SetEnabled(true);
  } else if (BabyState.GameState == GameStage::Choosing) {
    SpinStrip(Picture::LookingAround);
    static const Text kGuess = Big5("猜猜");
    static const Text kWhichWay = Big5("的頭轉那邊...   ");
    Say(kGuess + BabyState.BabyName + kWhichWay);
    BabyState.GameState = GameStage::HeadTurnGame;
    BitBtn10->SetEnabled(false);
  }
  CapSatisfaction();
}

// BitBtn11, 右邊: starts the picture game, or guesses that the head turned right. A win here is not
// capped; the next left or play press, or the tick, brings Satisfaction back to 100.
void TForm1::BitBtn11Click(QObject*) {
  if (Unhappy()) RefuseToPlayOn("現在沒心情玩遊戲.....   ");
  if (BabyState.GameState == GameStage::HeadTurnGame) {
    GuessHeadTurn(false);
  } else if (BabyState.GameState == GameStage::Choosing) {
    SpinStrip(Picture::Playing);
    static const Text kPick = Big5("選中");
    static const Text kFrontSide = Big5("正面的圖樣才算贏...   ");
    Say(kPick + BabyState.BabyName + kFrontSide);
    BabyState.GameState = GameStage::PictureGame;
    // Play is the only way out of the picture game: enabled before the stop glyph is read,
    // so that a glyph that cannot be read does not leave game mode with no button to press.
    SetGameButtonsEnabled(false, true, false);
    BitBtn10->LoadGlyph(AssetPath(PlayButtonGlyph::Stop).Bytes());
    // A screen reader names the button by what it does now.
    BitBtn10->setAccessibleName(QString::fromUtf8("停止"));
  }
  BitBtn10->SetEnabled(true);
}
