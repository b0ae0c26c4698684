#include "day/Babysitter.h"

#include <QImage>
#include <array>
#include <optional>

#include "app/BabyState.h"
#include "app/MainWindow.h"
#include "app/PlayerOutput.h"
#include "toolkit/Application.h"

namespace day {

namespace {

constexpr int kSaveButton = 5;

// What she takes over and gives back.
struct Stay {
  BabysitterCall call;
  std::array<bool, 11> enabled;
  QImage picture;
  std::int16_t frame;
  std::int16_t interval;
  bool playing;
  Text banner;
};

std::optional<Stay> stay;

}  // namespace

bool WithBabysitter() { return stay.has_value(); }

void ForgetStay() { stay.reset(); }

void LeaveWithBabysitter(TForm1& form, BabysitterCall call) {
  if (stay) return;
  Stay taken{call, {}, form.Animated1->BitMap(), form.Animated1->Frame(), form.Animated1->Interval(),
             form.Animated1->Play(), form.Banner1->ScrollText()};
  form.Timer1.Pause();
  form.Timer2.Pause();
  for (int number = 1; number <= 11; ++number) {
    TBitBtn* button = form.Button(number);
    taken.enabled[number - 1] = button->isEnabled();
    if (number != kSaveButton) button->SetEnabled(false);
  }
  stay = std::move(taken);
  // Time stands still from here whatever the picture does: a missing file is only reported.
  App().Dispatch([] {
    static const Text kWithBabysitter = Big5(kWithBabysitterText);
    Say(BabyState.BabyName + kWithBabysitter);
    ShowPicture(Picture::SoundAsleep);
  });
}

void ComeBack(TForm1& form) {
  if (!stay) return;
  Stay back = std::move(*stay);
  stay.reset();
  form.Animated1->SetBitMap(back.picture);
  form.Animated1->SetFrame(back.frame);
  form.Animated1->SetInterval(back.interval);
  form.Animated1->SetPlay(back.playing);
  form.Banner1->SetScrollText(back.banner);
  for (int number = 1; number <= 11; ++number) form.Button(number)->SetEnabled(back.enabled[number - 1]);
  form.Timer2.Resume();
  form.Timer1.Resume();
}

void ScreenUnlocked(TForm1& form) {
  if (stay && stay->call == BabysitterCall::ByScreenLock) ComeBack(form);
}

}  // namespace day
