// The care buttons: feed, diaper, clothes, pacifier, hug and doctor. Each looks at the baby,
// shows a strip, says one text and raises needs; a picture or sound that fails ends the click
// at that step, with what came before kept.
#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "game/PlayerOutput.h"
#include "game/DiaryHooks.h"
#include "toolkit/Bitmap.h"

// BitBtn1, 餵食: feeds a baby that is not full.
void TForm1::BitBtn1Click(QObject*) {
  if (BabyState.Food >= 90) {
    static const Text kFull = Big5("已經很飽了.....   ");
    ShowPicture(Picture::Sleeping);
    Say(BabyState.BabyName + kFull);
  } else {
    static const Text kDrinking = Big5("正在喝奶.....   ");
    ShowPicture(Picture::Bottle);
    Say(BabyState.BabyName + kDrinking);
    AddToNeed(BabyState.Food, 20);
    diary::RecordCare(diary::Care::Feed);
  }
}

// BitBtn2, 換尿布: changes a diaper that is not clean.
void TForm1::BitBtn2Click(QObject*) {
  if (BabyState.Comfort >= 85) {
    static const Text kStillClean = Big5("尿布還很乾淨不用換.....   ");
    ShowPicture(Picture::VeryHappy);
    Say(kStillClean);
  } else {
    static const Text kChanged = Big5("已換好尿布.....   ");
    ShowPicture(Picture::Diaper);
    Say(BabyState.BabyName + kChanged);
    AddToNeed(BabyState.Satisfaction, 5);
    AddToNeed(BabyState.Health, 5);
    BabyState.Comfort = 100;
    diary::RecordCare(diary::Care::Diaper);
  }
}

// BitBtn3, 加減衣服: dresses or undresses the baby for the weather.
void TForm1::BitBtn3Click(QObject*) {
  static const Text kJustRightBefore = Big5("氣溫剛好");
  static const Text kJustRightAfter = Big5("不用換衣服.....   ");
  static const Text kHelp = Big5("幫");
  static const Text kUndressed = Big5("脫衣服.....   ");
  static const Text kDressed = Big5("穿衣服.....   ");
  // The smiling strip goes in place without touching whether it plays; an unknown weather
  // (before the first tick) keeps the strip there is.
  if (BabyState.Weather == WeatherKind::Good) Animated1->BitMap() = LoadBitmapFile(AssetPath(Picture::Smiling).Bytes());
  Animated1->SetPlay(true);
  Say(kJustRightBefore + BabyState.BabyName + kJustRightAfter);
  // Suiting the weather makes it Good, so at most one of the two happens in a click.
  auto suitWeather = [](Picture picture, const Text& change) {
    ShowPicture(picture);
    Say(kHelp + BabyState.BabyName + change);
    BabyState.Weather = WeatherKind::Good;
    AddToNeed(BabyState.Health, 10);
    AddToNeed(BabyState.Satisfaction, 10);
    diary::RecordCare(diary::Care::Clothes);
  };
  if (BabyState.Weather == WeatherKind::Hot) suitWeather(Picture::Staring, kUndressed);
  if (BabyState.Weather == WeatherKind::Rain) suitWeather(Picture::Thinking, kDressed);
}

// BitBtn4, 吃奶嘴: gives the pacifier, or takes it away.
void TForm1::BitBtn4Click(QObject*) {
  if (BabyState.PacifierIn) {
    static const Text kTakenAway = Big5("已將奶嘴拿掉.....   ");
    ShowPicture(Picture::Sleeping);
    Say(kTakenAway);
    BabyState.PacifierIn = false;
  } else {
    static const Text kGivenBefore = Big5("已給");
    static const Text kGivenAfter = Big5("吃奶嘴.....   ");
    ShowPicture(Picture::Pacifier);
    Say(kGivenBefore + BabyState.BabyName + kGivenAfter);
    BabyState.PacifierIn = true;
    AddToNeed(BabyState.Health, 10);
    AddToNeed(BabyState.Satisfaction, 40);
    AddToNeed(BabyState.Food, 10);
    AddToNeed(BabyState.Comfort, 10);
    diary::RecordCare(diary::Care::Pacifier);
  }
}

// BitBtn6, 抱抱: hugs a baby that is not content already.
void TForm1::BitBtn6Click(QObject*) {
  if (BabyState.Satisfaction >= 80) {
    // Each text replaces the one before: the last low need named is the one left showing.
    static const Text kNotTooOften = Big5("不要常抱,以免習慣...   ");
    static const Text kStillCrying = Big5("還在哭,可能是其它原因...   ");
    static const Text kCryingOn = Big5("哭不停,看看哪裡不對勁...   ");
    static const Text kBeGood = Big5("煩不煩,乖一點好嗎...   ");
    Say(BabyState.BabyName + kNotTooOften);
    if (BabyState.Food <= 50) Say(BabyState.BabyName + kStillCrying);
    if (BabyState.Health <= 50) Say(BabyState.BabyName + kCryingOn);
    if (BabyState.Comfort <= 50) Say(kBeGood);
  } else {
    static const Text kHugged = Big5("抱抱...咻咻...   ");
    ShowPicture(Picture::Hugged);
    Say(BabyState.BabyName + kHugged);
    AddToNeed(BabyState.Satisfaction, 20);
    diary::RecordCare(diary::Care::Hug);
    PlaySound(Sound::Coo);
  }
}

// BitBtn7, 看醫生: takes a baby that is not healthy to the doctor, once a tick.
void TForm1::BitBtn7Click(QObject*) {
  if (BabyState.DoctorState == DoctorVisit::Done) {
    static const Text kJustBeen = Big5("剛看完醫生,下回再看.....   ");
    Say(BabyState.BabyName + kJustBeen);
    ShowPicture(Picture::CryingHard);
  } else if (BabyState.Health >= 80) {
    static const Text kHealthy = Big5("很健康不用看醫生.....   ");
    Say(BabyState.BabyName + kHealthy);
  } else {
    static const Text kToDoctorBefore = Big5("帶");
    static const Text kToDoctorAfter = Big5("去看醫生.....   ");
    ShowPicture(Picture::Doctor);
    Say(kToDoctorBefore + BabyState.BabyName + kToDoctorAfter);
    AddToNeed(BabyState.Health, 30);
    BabyState.DoctorState = DoctorVisit::Done;
    diary::RecordCare(diary::Care::Doctor);
    PlaySound(Sound::Heartbeat);
  }
}
