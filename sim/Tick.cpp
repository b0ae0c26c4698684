// The tick: ageing, decay, crying or an everyday event, loss of the baby and the exhibition refill.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/BabyState.h"
#include "game/DayHooks.h"
#include "game/DiaryHooks.h"
#include "game/EverydayEvents.h"
#include "game/MainWindow.h"
#include "game/PlayerOutput.h"
#include "game/Rules.h"
#include "sim/Random.h"
#include "game/SaveFile.h"
#include "toolkit/Application.h"

namespace {

enum class Verdict { Good, Cry, BigCry };

// The order matches BabyState.Decay, which the tick walks with the same index: Health, Food,
// Comfort, Satisfaction.
std::int16_t* const kNeeds[4] = {&BabyState.Health, &BabyState.Food, &BabyState.Comfort, &BabyState.Satisfaction};

// Both limits count as low: with 40 and 20, a need of 41 keeps current, 40 gives Cry and 20 gives
// BigCry. A low need replaces current even when that was worse.
Verdict LowNeedVerdict(std::int16_t need, std::int16_t low, std::int16_t veryLow, Verdict current) {
  if (need > low) return current;
  return need > veryLow ? Verdict::Cry : Verdict::BigCry;
}

void ApplyChanges(const EverydayEvent& row) {
  AddToNeed(BabyState.Health, row.health);
  AddToNeed(BabyState.Food, row.food);
  AddToNeed(BabyState.Comfort, row.comfort);
  AddToNeed(BabyState.Satisfaction, row.satisfaction);
  if (row.weather) BabyState.Weather = *row.weather;
}

// Converts all the event texts on the first call and keeps them, so number must be a valid index
// into kEverydayEvents, whose order the list follows.
const Text& EventText(int number) {
  static const std::vector<Text> texts = [] {
    std::vector<Text> converted;
    for (const EverydayEvent& row : kEverydayEvents) converted.push_back(Big5(row.text));
    return converted;
  }();
  return texts[number];
}

// The picture and text come before the needs change; the row decides whether its sound, if it has
// one, plays before or after that change.
void RunEvent(int number) {
  const EverydayEvent& row = kEverydayEvents[number];
  ShowPicture(row.picture);
  Say(row.startsWithName ? BabyState.BabyName + EventText(number) : EventText(number));
  if (row.soundBeforeChanges && row.sound) PlaySound(*row.sound);
  ApplyChanges(row);
  if (!row.soundBeforeChanges && row.sound) PlaySound(*row.sound);
}

void LoadNewBaby() {
  ReadSaveLines(Form1->Outline1, BabyState, 7);
  // Cleared only after the read, so a read that throws leaves the load pending for the next tick.
  BabyState.LoadPending = Text("No");
  // Any other word, "fast" too, keeps the decay the baby has.
  std::int16_t decay;
  if (BabyState.SpeedSetting == Text("Slow")) {
    decay = 2;
  } else if (BabyState.SpeedSetting == Text("Normal")) {
    decay = 4;
  } else if (BabyState.SpeedSetting == Text("Fast")) {
    decay = 6;
  } else {
    return;
  }
  for (std::int16_t& value : BabyState.Decay) value = decay;
}

bool AllNeedsEmpty() {
  return BabyState.Food == 0 && BabyState.Health == 0 && BabyState.Satisfaction == 0 && BabyState.Comfort == 0;
}

bool AnyNeedBelowTen() {
  return BabyState.Food < 10 || BabyState.Health < 10 || BabyState.Satisfaction < 10 || BabyState.Comfort < 10;
}

}  // namespace

// Timer1, the tick: every TickInterval ms (15 s; the first tick of a new baby 30 s).
void TForm1::Timer1Timer(QObject*) {
  Timer1.SetInterval(BabyState.TickInterval);
  SetStayOnTop(BabyState.ExhibitionMode);
  BabyState.DoctorState = DoctorVisit::NotYet;
  // Back to good before the event is drawn, so weather set by an event lasts until the next tick.
  BabyState.Weather = WeatherKind::Good;
  if (BabyState.LoadPending == Text("Yes")) LoadNewBaby();

  // Stops at the top instead of wrapping to a negative age.
  if (BabyState.AgeTicks < INT16_MAX) ++BabyState.AgeTicks;
  // Capped before the decay, so a surplus above kNeedMax can't absorb part of it.
  for (std::int16_t* need : kNeeds) {
    if (*need >= kNeedMax) *need = kNeedMax;
  }
  Animated1->SetInterval(BabyState.AnimInterval);

  Verdict verdict = Verdict::Good;
  for (int i = 0; i < 4; ++i) AddToNeed(*kNeeds[i], -BabyState.Decay[i]);

  // The last low need in this order decides, not the lowest.
  verdict = LowNeedVerdict(BabyState.Health, 40, 20, verdict);
  verdict = LowNeedVerdict(BabyState.Satisfaction, 30, 10, verdict);
  verdict = LowNeedVerdict(BabyState.Comfort, 30, 10, verdict);
  // Health at 15 gives BigCry, yet Food at 35 then makes it Cry; with Food at 41 the earlier
  // verdict stands.
  verdict = LowNeedVerdict(BabyState.Food, 40, 20, verdict);

  switch (verdict) {
    case Verdict::BigCry: BigCry(this); break;
    case Verdict::Cry: Cry(this); break;
    case Verdict::Good:
      BabyState.EventNumber = static_cast<std::int16_t>(DrawEventNumber());
      RunEvent(BabyState.EventNumber);
      break;
  }

  // Runs after the event, whose changes can also lower a need, and before the checks below read
  // the values.
  for (std::int16_t* need : kNeeds) {
    if (*need <= kNeedMin) *need = kNeedMin;
  }
  BabyState.PacifierIn = false;
  BabyState.GameState = GameStage::Off;
  diary::RecordTick(verdict == Verdict::Cry, verdict == Verdict::BigCry);
  day::TickCried(verdict == Verdict::BigCry);

  if (AllNeedsEmpty()) {
    // Stopped before the message box opens, so no tick comes while it waits for an answer.
    Timer1.SetEnabled(false);
    PlaySound(Sound::Farewell);
    const ModalResult answer = App().MessageBox(QString::fromUtf8("養育不當,被法院判決取消監護權..."),
                                                App().TitleText(), MsgButtons::Ok, MsgIcon::None);
    if (answer == ModalResult::Ok) {
      static const Text kFarewell = Big5("為人父母應善盡養育責任.....   ");
      Say(kFarewell);
      Timer2.SetEnabled(true);
      FormCreate(this);
    }
  }

  if (BabyState.ExhibitionMode && AnyNeedBelowTen()) {
    for (std::int16_t* need : kNeeds) *need = kNeedMax;
  }
}

// From the tick, when a need is low.
void TForm1::Cry(QObject*) {
  // Another need can cause the crying while Satisfaction is high: 60 or more drops to 51, and 59
  // stays.
  if (BabyState.Satisfaction >= 60) BabyState.Satisfaction = 51;
  ShowPicture(Picture::Crying);
  static const Text kCrying = Big5("正在哭,不知原因.....   ");
  Say(BabyState.BabyName + kCrying);
  PlaySound(Sound::Crying);
}

// From the tick, when a need is very low.
void TForm1::BigCry(QObject*) {
  // The next tick sets this back to ExhibitionMode.
  SetStayOnTop(true);
  if (BabyState.Satisfaction >= 50) BabyState.Satisfaction = 49;
  ShowPicture(Picture::CryingHard);
  static const Text kCryingHard = Big5("哭得很厲害,須趕快處理.....   ");
  Say(BabyState.BabyName + kCryingHard);
  PlaySound(Sound::CryingHard);
}
