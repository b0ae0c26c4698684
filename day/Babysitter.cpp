#include "day/Babysitter.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <array>
#include <optional>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "game/PlayerOutput.h"
#include "toolkit/Application.h"
#include "toolkit/Bitmap.h"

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

constexpr int kFrameSide = 105;
// Where each frame shows that the babysitter has the baby: on the blanket, bottom left.
constexpr QRect kBadge(4, 80, 40, 20);

// The baby sound asleep, with the babysitter's badge in every frame; scale 2 is the strip's
// twice-as-large version, drawn afresh at that resolution.
QImage WithBadge(const QImage& strip, int scale) {
  if (strip.isNull()) return strip;
  QImage shown = strip.convertToFormat(QImage::Format_RGB32);
  QPainter painter(&shown);
  painter.scale(scale, scale);
  QFont font;
  font.setFamilies(
      {QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Sans CJK TC")});
  font.setPixelSize(14);
  font.setBold(true);
  painter.setFont(font);
  for (int frame = 0; frame * kFrameSide * scale < shown.width(); ++frame) {
    const QRect badge = kBadge.translated(frame * kFrameSide, 0);
    // Hard edges: no pixel may blend towards the transparent fuchsia.
    painter.fillRect(badge, Qt::white);
    painter.setPen(QColor(200, 60, 60));
    painter.drawRect(badge.adjusted(0, 0, -1, -1));
    painter.drawText(badge, Qt::AlignCenter, QString::fromUtf8("保母"));
  }
  return shown;
}

void ShowBabysitter(TForm1& form) {
  const QImage strip = LoadBitmapFile(AssetPath(Picture::SoundAsleep).Bytes());
  const QImage large = LoadDoubleSizeBitmap(strip);
  form.Animated1->SetBitMap(WithBadge(strip, 1), WithBadge(large, 2));
  form.Animated1->SetPlay(true);
}

}  // namespace

bool WithBabysitter() { return stay.has_value(); }

void ForgetStay() { stay.reset(); }

void LeaveWithBabysitter(TForm1& form, BabysitterCall call) {
  if (stay) return;
  Stay taken{call,
             {},
             form.Animated1->BitMap(),
             form.Animated1->Frame(),
             form.Animated1->Interval(),
             form.Animated1->Play(),
             form.Banner1->ScrollText()};
  form.Timer1.Pause();
  form.Timer2.Pause();
  for (int number = 1; number <= 11; ++number) {
    TBitBtn* button = form.Button(number);
    taken.enabled[number - 1] = button->isEnabled();
    if (number != kSaveButton) button->SetEnabled(false);
  }
  stay = std::move(taken);
  // Time stands still from here whatever the picture does: a missing file is only reported.
  App().Dispatch([&form] {
    static const Text kWithBabysitter = Big5(kWithBabysitterText);
    Say(BabyState.BabyName + kWithBabysitter);
    ShowBabysitter(form);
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
