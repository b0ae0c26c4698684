// Game mode and its two guessing games. All their state is GameState and which buttons are
// enabled: "No" (game mode off), "Select" (choosing), "LR" (head-turn game running),
// "Turn" (picture game running), "Not" (the baby refused to play on).
#include "app/BabyState.h"
#include "app/Unit20.h"
#include "toolkit/Bitmap.h"

namespace {

constexpr std::int16_t kGameFrameInterval = 50;

struct Result {
  const char* text;  // UTF-8
  int change;
  const char* sound;
};

constexpr Result kHeadTurnWin = {"猜對了,滿意增加10%...   ", 10, "/1106.wav"};
constexpr Result kHeadTurnLoss = {"猜錯了,滿意減少10%...   ", -10, "/1101.wav"};
constexpr Result kPictureWin = {"猜對了,滿意增加40%...   ", 40, "/1106.wav"};
constexpr Result kPictureLoss = {"猜錯了,滿意減少10%...   ", -10, "/1101.wav"};

bool Unhappy() { return BabyState.Satisfaction <= 50; }

void CapSatisfaction() {
  if (BabyState.Satisfaction > 100) BabyState.Satisfaction = 100;
}

// Text, change, sound: in this order.
void Announce(const Result& result) {
  Say(Big5(result.text));
  BabyState.Satisfaction = static_cast<std::int16_t>(BabyState.Satisfaction + result.change);
  PlaySound(result.sound);
}

// Stops the strip first, so the frame that decides is the one left on screen.
std::int16_t StopOnFrame() {
  Form1->Animated1->SetPlay(false);
  return Form1->Animated1->Frame();
}

// Loads a strip without touching whether it plays, then spins it at game speed.
void SpinStrip(const char* name) {
  Form1->Animated1->BitMap() = LoadBitmapFile(AssetPath(name).Bytes());
  Form1->Animated1->SetInterval(kGameFrameInterval);
  Form1->Animated1->SetPlay(true);
}

void SetCareButtonsEnabled(bool enabled) {
  for (int number = 1; number <= 8; ++number) Form1->Button(number)->SetEnabled(enabled);
}

}  // namespace

// Play: opens game mode, stops the picture game, or closes game mode.
void TForm1::BitBtn10Click(QObject*) {
  if (Unhappy()) {
    static const Text kRefusal = Big5("現在不要玩.....   ");
    Say(BabyState.BabyName + kRefusal);
    // "Select" makes the next step close game mode, or run the closing step at once out of it.
    BabyState.GameState = "Select";
    Timer1.SetInterval(2000);
    Timer1.SetEnabled(true);
  }
  if (BabyState.GameState == Text("Select")) {
    Timer1.SetEnabled(true);
    SetCareButtonsEnabled(true);
    BitBtn9->SetEnabled(false);
    BitBtn11->SetEnabled(false);
    BitBtn10->SetEnabled(true);
    Timer1Timer(this);
    BabyState.GameState = "No";
  } else if (BabyState.GameState == Text("No")) {
    PlaySound("/1113.wav");
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    SetCareButtonsEnabled(false);
    BitBtn9->SetEnabled(true);
    BitBtn11->SetEnabled(true);
    BitBtn10->SetEnabled(false);
    ShowPicture("/4017.bmp");
    static const Text kChoose = Big5("有兩個遊戲,請按左右選擇 .....   ");
    Say(kChoose);
    BabyState.GameState = "Select";
    BabyState.Food = static_cast<std::int16_t>(BabyState.Food - 20);
  } else if (BabyState.GameState == Text("Turn")) {
    Announce(StopOnFrame() == 0 ? kPictureWin : kPictureLoss);
    BitBtn9->SetEnabled(true);
    BitBtn10->SetEnabled(true);
    BitBtn11->SetEnabled(true);
    BabyState.GameState = "Select";
  }
  BitBtn10->LoadGlyph(AssetPath("/B5.bmp").Bytes());
  CapSatisfaction();
}

// Left: starts the head-turn game, or guesses that the head turned left.
void TForm1::BitBtn9Click(QObject*) {
  if (Unhappy()) {
    static const Text kRefusal = Big5("不想玩遊戲了.....   ");
    Say(BabyState.BabyName + kRefusal);
    BabyState.GameState = "Not";
  }
  if (BabyState.GameState == Text("LR")) {
    const std::int16_t frame = StopOnFrame();
    Announce(frame == 0 || frame == 2 ? kHeadTurnWin : kHeadTurnLoss);
    BitBtn10->SetEnabled(true);
    BabyState.GameState = "Select";
  } else if (BabyState.GameState == Text("Select")) {
    SpinStrip("/4015.bmp");
    static const Text kGuess = Big5("猜猜");
    static const Text kWhichWay = Big5("的頭轉那邊...   ");
    Say(kGuess + BabyState.BabyName + kWhichWay);
    BabyState.GameState = "LR";
    BitBtn10->SetEnabled(false);
  }
  CapSatisfaction();
}

// Right: starts the picture game, or guesses that the head turned right. A win here is not
// capped; the next left or play press, or the tick, brings Satisfaction back to 100.
void TForm1::BitBtn11Click(QObject*) {
  if (Unhappy()) {
    static const Text kRefusal = Big5("現在沒心情玩遊戲.....   ");
    Say(BabyState.BabyName + kRefusal);
    BabyState.GameState = "Not";
  }
  if (BabyState.GameState == Text("LR")) {
    const std::int16_t frame = StopOnFrame();
    Announce(frame == 1 || frame == 3 ? kHeadTurnWin : kHeadTurnLoss);
    BabyState.GameState = "Select";
  } else if (BabyState.GameState == Text("Select")) {
    SpinStrip("/4016.bmp");
    static const Text kPick = Big5("選中");
    static const Text kFrontSide = Big5("正面的圖樣才算贏...   ");
    Say(kPick + BabyState.BabyName + kFrontSide);
    BabyState.GameState = "Turn";
    BitBtn9->SetEnabled(false);
    BitBtn11->SetEnabled(false);
    // Play is the only way out of the picture game: enabled before the stop glyph is read,
    // so that a glyph that cannot be read does not leave game mode with no button to press.
    BitBtn10->SetEnabled(true);
    BitBtn10->LoadGlyph(AssetPath("/BStop.bmp").Bytes());
  }
  BitBtn10->SetEnabled(true);
}
