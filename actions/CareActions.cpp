// The care buttons: feed, diaper, clothes, pacifier, hug and doctor. Each looks at the baby,
// shows a strip, says one text and raises needs; a picture or sound that fails ends the click
// at that step, with what came before kept.
#include "app/BabyState.h"
#include "app/MainWindow.h"
#include "diary/Diary.h"
#include "toolkit/Bitmap.h"

void TForm1::BitBtn1Click(QObject*) {
  if (BabyState.Food >= 90) {
    static const Text kFull = Big5("已經很飽了.....   ");
    ShowPicture("/4005.bmp");
    Say(BabyState.BabyName + kFull);
  } else {
    static const Text kDrinking = Big5("正在喝奶.....   ");
    ShowPicture("/4007.bmp");
    Say(BabyState.BabyName + kDrinking);
    AddToNeed(BabyState.Food, 20);
    diary::RecordCare(diary::Care::Feed);
  }
}

void TForm1::BitBtn2Click(QObject*) {
  if (BabyState.Comfort >= 85) {
    static const Text kStillClean = Big5("尿布還很乾淨不用換.....   ");
    ShowPicture("/4017.bmp");
    Say(kStillClean);
  } else {
    static const Text kChanged = Big5("已換好尿布.....   ");
    ShowPicture("/4012.bmp");
    Say(BabyState.BabyName + kChanged);
    AddToNeed(BabyState.Satisfaction, 5);
    AddToNeed(BabyState.Health, 5);
    BabyState.Comfort = 100;
    diary::RecordCare(diary::Care::Diaper);
  }
}

void TForm1::BitBtn3Click(QObject*) {
  static const Text kJustRightBefore = Big5("氣溫剛好");
  static const Text kJustRightAfter = Big5("不用換衣服.....   ");
  static const Text kHelp = Big5("幫");
  static const Text kUndressed = Big5("脫衣服.....   ");
  static const Text kDressed = Big5("穿衣服.....   ");
  // The smiling strip goes in place without touching whether it plays; an unknown weather
  // (before the first tick) keeps the strip there is.
  if (BabyState.Weather == Text("Good")) Animated1->BitMap() = LoadBitmapFile(AssetPath("/4004.bmp").Bytes());
  Animated1->SetPlay(true);
  Say(kJustRightBefore + BabyState.BabyName + kJustRightAfter);
  // Suiting the weather makes it "Good", so at most one of the two happens in a click.
  auto suitWeather = [](const char* picture, const Text& change) {
    ShowPicture(picture);
    Say(kHelp + BabyState.BabyName + change);
    BabyState.Weather = "Good";
    AddToNeed(BabyState.Health, 10);
    AddToNeed(BabyState.Satisfaction, 10);
    diary::RecordCare(diary::Care::Clothes);
  };
  if (BabyState.Weather == Text("SunLight")) suitWeather("/4019.bmp", kUndressed);
  if (BabyState.Weather == Text("Rain")) suitWeather("/4020.bmp", kDressed);
}

void TForm1::BitBtn4Click(QObject*) {
  if (BabyState.PacifierIn) {
    static const Text kTakenAway = Big5("已將奶嘴拿掉.....   ");
    ShowPicture("/4005.bmp");
    Say(kTakenAway);
    BabyState.PacifierIn = false;
  } else {
    static const Text kGivenBefore = Big5("已給");
    static const Text kGivenAfter = Big5("吃奶嘴.....   ");
    ShowPicture("/4006.bmp");
    Say(kGivenBefore + BabyState.BabyName + kGivenAfter);
    BabyState.PacifierIn = true;
    AddToNeed(BabyState.Health, 10);
    AddToNeed(BabyState.Satisfaction, 40);
    AddToNeed(BabyState.Food, 10);
    AddToNeed(BabyState.Comfort, 10);
    diary::RecordCare(diary::Care::Pacifier);
  }
}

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
    ShowPicture("/4001.bmp");
    Say(BabyState.BabyName + kHugged);
    AddToNeed(BabyState.Satisfaction, 20);
    diary::RecordCare(diary::Care::Hug);
    PlaySound("/1102.wav");
  }
}

void TForm1::BitBtn7Click(QObject*) {
  if (BabyState.DoctorState == Text("On")) {
    static const Text kJustBeen = Big5("剛看完醫生,下回再看.....   ");
    Say(BabyState.BabyName + kJustBeen);
    ShowPicture("/4003.bmp");
  } else if (BabyState.Health >= 80) {
    static const Text kHealthy = Big5("很健康不用看醫生.....   ");
    Say(BabyState.BabyName + kHealthy);
  } else {
    static const Text kToDoctorBefore = Big5("帶");
    static const Text kToDoctorAfter = Big5("去看醫生.....   ");
    ShowPicture("/4011.bmp");
    Say(kToDoctorBefore + BabyState.BabyName + kToDoctorAfter);
    AddToNeed(BabyState.Health, 30);
    BabyState.DoctorState = "On";
    diary::RecordCare(diary::Care::Doctor);
    PlaySound("/1112.wav");
  }
}
