#pragma once
// The main window: the baby in the middle, eleven picture buttons around it, the banner below.
// Each handler is defined in the folder of its subsystem.
#include <QRect>
#include <functional>

#include "toolkit/TBanner.h"
#include "toolkit/TBitBtn.h"
#include "toolkit/TForm.h"
#include "toolkit/TMediaPlayer.h"
#include "toolkit/TOutline.h"
#include "toolkit/TTimer.h"
#include "widgets/Animate.h"

class TForm1 : public TForm {
 public:
  TForm1();
  ~TForm1() override;

  TBitBtn* BitBtn1;
  TBitBtn* BitBtn2;
  TBitBtn* BitBtn3;
  TBitBtn* BitBtn4;
  TBitBtn* BitBtn5;
  TBitBtn* BitBtn6;
  TBitBtn* BitBtn7;
  TBitBtn* BitBtn8;
  TBitBtn* BitBtn9;
  TBitBtn* BitBtn10;
  TBitBtn* BitBtn11;
  TAnimated* Animated1;
  TBanner* Banner1;
  TOutline Outline1;
  TMediaPlayer MediaPlayer1;
  TTimer Timer1;
  TTimer Timer2;

  // The handlers, each defined in the folder of what it does. The eleven buttons are named by
  // their hints (kButtons in MainWindow.cpp) and sit in the window's keyboard order.
  // app/
  void FormCreate(QObject* sender);   // the window being made, and again when a baby is lost
  void Timer2Timer(QObject* sender);  // Timer2, 4 s after the window is made: resume or greet
  // sim/
  void Timer1Timer(QObject* sender);  // Timer1, the tick: every 15 s (TickInterval)
  void Cry(QObject* sender);          // from the tick: a low need
  void BigCry(QObject* sender);       // from the tick: a very low need
  // actions/
  void BitBtn1Click(QObject* sender);                             // 餵食, feed
  void BitBtn2Click(QObject* sender);                             // 換尿布, change the diaper
  void BitBtn3Click(QObject* sender);                             // 加減衣服, dress for the weather
  void BitBtn4Click(QObject* sender);                             // 吃奶嘴, give or take the pacifier
  void BitBtn6Click(QObject* sender);                             // 抱抱, hug
  void BitBtn7Click(QObject* sender);                             // 看醫生, see the doctor
  void BitBtn8Click(QObject* sender);                             // 寶寶狀況, the baby's status
  void Banner1Click(QObject* sender);                             // a click on the banner: sound on or off
  void FormKeyDown(QObject* sender, int key, TShiftState shift);  // Alt+F10: exhibition mode
  // store/
  void BitBtn5Click(QObject* sender);  // 存檔, save
  // games/
  void BitBtn9Click(QObject* sender);   // 左邊, left
  void BitBtn10Click(QObject* sender);  // 玩遊戲, play
  void BitBtn11Click(QObject* sender);  // 右邊, right

  TBitBtn* Button(int number) const;

  // Places the window, at its size now, in the top right corner of the primary screen's
  // available area (below a top panel), the same small gap from the right edge at every size.
  void PlaceInCorner();
  // The gap between the window's frame and the right edge of the screen's area, at every size.
  static constexpr int kCornerGap = 4;

  // From the window's making, and from a loss, until the start-up sequence runs: game mode
  // holds it back but never skips it, and Lumio's own reports wait for it.
  bool StartUpDue = true;
  // Whether the start-up sequence has put a baby in place (resumed, or named in the dialog):
  // until then a save has no baby to write.
  bool BabyChosen = false;

 protected:
  // The window manager's frame becomes known once the window is mapped: placed again with it.
  void moveEvent(QMoveEvent* event) override;

 private:
  // Places the window again whenever the primary screen, or its available area, changes.
  void FollowPrimaryScreen();
  // The outer width: the window manager's frame once known, the stored one until then.
  int FrameWidth() const;
  QMetaObject::Connection primaryAreaWatch_;
  int placedFrameWidth_ = 0;  // the frame's width the last placement counted with
};

extern TForm1* Form1;

// Where PlaceInCorner finds the primary screen's available area; a test lays out a desktop of its
// own through it. Empty: the primary screen's, as Qt has it.
void SetPrimaryAreaSource(std::function<QRect()> source);

// The banner as the window shows it first, on a screen of the application's pixel ratio: program
// start draws it ahead, beside the window's making (app/ProgramStart).
TBanner::StripLook FirstBannerLook();

// The main window's first texts, shared with the tests that check them.
namespace form1_text {
inline constexpr const char* kCaption = "Lumio";
inline constexpr const char* kFirstBanner = "幸福的母親,正準備迎接新生命的來臨......    ";
inline constexpr const char* kBannerHint = "音效開啟及關閉";
inline constexpr const char* kAnimationHint = "Lumio: 一個需要你照顧的小寶寶";
}  // namespace form1_text
