// The status report, the sound switch on the banner and the exhibition key.
#include <string>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "game/PlayerOutput.h"
#include "game/Rules.h"
#include "toolkit/Application.h"

namespace {

Text Number(int value) { return Text(std::to_string(value)); }

}  // namespace

// BitBtn8, 寶寶狀況: the age and the four needs in the banner.
void TForm1::BitBtn8Click(QObject*) {
  // Stretches only the wait for the next tick; a second report before it changes nothing.
  Timer1.SetInterval(kTickAfterStatusMs);
  std::int16_t* const needs[4] = {&BabyState.Health, &BabyState.Food, &BabyState.Comfort, &BabyState.Satisfaction};
  for (std::int16_t* need : needs) {
    if (*need >= 100) *need = 100;
  }
  for (std::int16_t* need : needs) {
    if (*need <= 0) *need = 0;
  }

  // C++ division truncates toward zero and the remainder keeps the age's sign.
  const int months = BabyState.AgeTicks / kTicksPerMonth;
  const int days = BabyState.AgeTicks % kTicksPerMonth / kTicksPerDay + 1;
  static const Text kBornDay = Big5("出生第");
  static const Text kFull = Big5("滿");
  static const Text kMonthsAnd = Big5("個月又");
  static const Text kDay = Big5("天");
  const Text age = months == 0 ? BabyState.BabyName + kBornDay + Number(days) + kDay
                               : BabyState.BabyName + kFull + Number(months) + kMonthsAnd + Number(days) + kDay;

  static const Text kHealth = Big5(" 健康");
  static const Text kFood = Big5("% 食物");
  static const Text kComfort = Big5("% 舒服");
  static const Text kSatisfaction = Big5("% 滿意");
  static const Text kEnd = Big5("%.... ");
  BabyState.StatusText = age + kHealth + Number(BabyState.Health) + kFood + Number(BabyState.Food) + kComfort +
                         Number(BabyState.Comfort) + kSatisfaction + Number(BabyState.Satisfaction) + kEnd;
  Say(BabyState.StatusText);
}

// A click on the banner: switches the sound and shows the date and time.
void TForm1::Banner1Click(QObject*) {
  // A sound already playing is left to finish.
  BabyState.SoundOn = !BabyState.SoundOn;
  static const Text kCredit = Big5("   Lumio 電子寶寶,謝謝你的細心照顧.....   ");
  Say(FromQString(App().Formats().DateAndTime(App().Now())) + kCredit);
}

// Keys typed anywhere in the window: Alt+F10 turns exhibition mode on.
void TForm1::FormKeyDown(QObject*, int key, TShiftState shift) {
  if (key != vkF10 || shift != TShiftState{.Alt = true}) return;
  // However the box is closed, exhibition mode follows; the tick goes on while it is open.
  App().MessageBox(QStringLiteral("For ZazIdod"), QStringLiteral("Information"), MsgButtons::Ok, MsgIcon::Information);
  BabyState.ExhibitionMode = true;
  BabyState.SoundOn = false;
  Banner1->SetColor(clGreen);
  static const Text kExhibition = Big5("展覽會播放模式....   ");
  Say(kExhibition);
}
