#include "game/MainWindow.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <climits>

#include "game/BabyState.h"
#include "game/DataFolder.h"
#include "game/PlayerOutput.h"
#include "game/Rules.h"
#include "assets/BuiltPictures.h"
#include "day/PlayersDay.h"
#include "diary/BabyMenu.h"
#include "game/SaveFile.h"
#include "toolkit/Application.h"
#include "toolkit/Bitmap.h"

TForm1* Form1 = nullptr;

namespace {

struct ButtonSetting {
  int left;
  int top;
  const char* hint;
  bool enabled;
};

// BitBtn1 .. BitBtn11, in their keyboard order.
constexpr ButtonSetting kButtons[11] = {
    {0, 0, "餵食", true},   {0, 35, "換尿布", true}, {0, 70, "加減衣服", true}, {0, 105, "吃奶嘴", true},
    {140, 0, "存檔", true}, {140, 35, "抱抱", true}, {140, 70, "看醫生", true}, {140, 105, "寶寶狀況", true},
    {35, 0, "左邊", false}, {70, 0, "玩遊戲", true}, {105, 0, "右邊", false},
};

// The banner's face stands in for the Ming face the texts were written for.
QFont BannerFont() {
  QFont font;
  font.setFamilies(
      {QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Sans CJK TC")});
  font.setPixelSize(16);
  font.setBold(true);
  return font;
}

constexpr int kBannerHeight = 20;
constexpr TColor kBannerColor = clBlue;
constexpr TColor kBannerTextColor = clWhite;

constexpr Sound kStartSound = Sound::MusicBox;

// The frame the window's stored outer size (177 x 181) allows for around its 175 x 160 client
// area, taken until the window manager has framed the window.
constexpr int kStoredFrameWidth = 2;

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return {};
  std::string folder = buffer;
  // The root becomes empty so that WorkDir + "/4013.bmp" never holds "//".
  return folder == "/" ? std::string() : folder;
}

}  // namespace

TBanner::StripLook FirstBannerLook() {
  return {Big5(form1_text::kFirstBanner), BannerFont(), kBannerColor, kBannerTextColor, kBannerHeight,
          qApp->devicePixelRatio()};
}

// Lays the window out: the eleven buttons, the baby (Animated1) and the banner (Banner1), the
// two timers stopped; FormCreate runs before it returns and Timer2 starts after it.
TForm1::TForm1()
    : Outline1{"", "", "", "", "", "", "****"},
      Timer1([this] { Timer1Timer(this); }, kTickMs, false),
      Timer2([this] { Timer2Timer(this); }, kStartUpDelayMs, false) {
  // The handlers reach the window through Form1, FormCreate included.
  Form1 = this;
  SetCaption(QLatin1String(form1_text::kCaption));
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  SetClientSize(175, 160);
  SetColor(clFuchsia);
  SetStayOnTop(true);
  SetKeyPreview(true);
  SetShowHint(true);

  TBitBtn** buttons[11] = {&BitBtn1, &BitBtn2, &BitBtn3, &BitBtn4,  &BitBtn5, &BitBtn6,
                           &BitBtn7, &BitBtn8, &BitBtn9, &BitBtn10, &BitBtn11};
  for (int i = 0; i < 11; ++i) {
    TBitBtn* button = *buttons[i] = new TBitBtn(this);
    button->setGeometry(kButtons[i].left, kButtons[i].top, 35, 35);
    button->SetHint(QString::fromUtf8(kButtons[i].hint));
    button->SetGlyph(art::BuiltButtonGlyph(i + 1, 1), art::BuiltButtonGlyph(i + 1, 2));
    button->SetEnabled(kButtons[i].enabled);
    if (i > 0) setTabOrder(*buttons[i - 1], button);
  }
  BitBtn1->OnClick = [this] { BitBtn1Click(BitBtn1); };
  BitBtn2->OnClick = [this] { BitBtn2Click(BitBtn2); };
  BitBtn3->OnClick = [this] { BitBtn3Click(BitBtn3); };
  BitBtn4->OnClick = [this] { BitBtn4Click(BitBtn4); };
  BitBtn5->OnClick = [this] { BitBtn5Click(BitBtn5); };
  BitBtn6->OnClick = [this] { BitBtn6Click(BitBtn6); };
  BitBtn7->OnClick = [this] { BitBtn7Click(BitBtn7); };
  BitBtn8->OnClick = [this] { BitBtn8Click(BitBtn8); };
  BitBtn9->OnClick = [this] { BitBtn9Click(BitBtn9); };
  BitBtn10->OnClick = [this] { BitBtn10Click(BitBtn10); };
  BitBtn11->OnClick = [this] { BitBtn11Click(BitBtn11); };
  OnKeyDown = [this](int key, TShiftState shift) { FormKeyDown(this, key, shift); };

  Animated1 = new TAnimated(this);
  Animated1->SetLeft(35);
  Animated1->SetTop(35);
  Animated1->SetWidth(105);
  Animated1->SetInterval(300);
  Animated1->SetFrameCount(4);
  Animated1->SetFrame(0);
  Animated1->SetPlay(true);
  Animated1->SetReverse(false);
  Animated1->SetLoop(true);
  Animated1->SetTransparentColor(clFuchsia);
  Animated1->SetHint(QString::fromUtf8(form1_text::kAnimationHint));
  diary::AttachBabyMenu(Animated1, day::MenuEntries(*this));

  Banner1 = new TBanner(this);
  Banner1->setGeometry(0, 140, 177, kBannerHeight);
  Banner1->SetColor(kBannerColor);
  Banner1->SetTextFont(BannerFont(), kBannerTextColor);
  Banner1->SetScrollText(Big5(form1_text::kFirstBanner));
  Banner1->SetScrollInterval(20);
  Banner1->SetScrollPixels(1);
  Banner1->SetHint(QString::fromUtf8(form1_text::kBannerHint));
  Banner1->OnClick = [this] { Banner1Click(Banner1); };

  // Owned by the window so that the watches end with it.
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { FollowPrimaryScreen(); });
  connect(qApp, &QGuiApplication::screenRemoved, this, [this] { PlaceInCorner(); });
  FollowPrimaryScreen();
  // The game's own question comes first.
  App().SetReportsWait([this] { return StartUpDue; });

  App().Dispatch([this] { FormCreate(this); });
  // With the window's size and place as FormCreate gives them, the player's own size.
  day::AttachToWindow(*this);
  // After FormCreate has made the data folder private, so that an older one is cleared up too.
  RemoveLeftoverSaveFiles();
  // Counted from here, not from the timer's making: an error report of FormCreate runs a nested
  // loop in which the start-up sequence would otherwise run before the new-baby dialog exists.
  Timer2.SetEnabled(true);
}

TForm1::~TForm1() {
  disconnect(primaryAreaWatch_);
  App().SetReportsWait(nullptr);
  if (Form1 == this) Form1 = nullptr;
}

namespace {
std::function<QRect()>& PrimaryAreaSource() {
  static std::function<QRect()> source;
  return source;
}
}  // namespace

void SetPrimaryAreaSource(std::function<QRect()> source) { PrimaryAreaSource() = std::move(source); }

void TForm1::PlaceInCorner() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!PrimaryAreaSource() && !primary) return;
  const QRect area = PrimaryAreaSource() ? PrimaryAreaSource()() : primary->availableGeometry();
  placedFrameWidth_ = FrameWidth();
  SetPosition(area.x() + area.width() - placedFrameWidth_ - kCornerGap, area.y());
}

int TForm1::FrameWidth() const {
  const QRect frame = frameGeometry();
  return frame.size() != size() ? frame.width() : width() + kStoredFrameWidth;
}

void TForm1::moveEvent(QMoveEvent* event) {
  TForm::moveEvent(event);
  // Only a frame of another width: a window the player has moved stays where they put it.
  if (FrameWidth() != placedFrameWidth_) PlaceInCorner();
}

void TForm1::FollowPrimaryScreen() {
  disconnect(primaryAreaWatch_);
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    primaryAreaWatch_ = connect(primary, &QScreen::availableGeometryChanged, this, [this] { PlaceInCorner(); });
  }
  PlaceInCorner();
}

TBitBtn* TForm1::Button(int number) const {
  TBitBtn* const buttons[11] = {BitBtn1, BitBtn2, BitBtn3, BitBtn4,  BitBtn5, BitBtn6,
                                BitBtn7, BitBtn8, BitBtn9, BitBtn10, BitBtn11};
  return buttons[number - 1];
}

// While the window is made (and again when a baby is lost): the start values, the start
// picture and sound, the data folder.
void TForm1::FormCreate(QObject*) {
  // Until the start-up sequence has run again there is no baby to save or to play on with.
  StartUpDue = true;
  BabyChosen = false;
  BabyState.WorkDir = Text(CurrentFolder());
  SetOuterSize(177, 181);
  PlaceInCorner();
  Animated1->SetBounds(35, 35, 105, 105);
  Animated1->BitMap() = LoadBitmapFile(AssetPath(Picture::Stork).Bytes());
  Banner1->SetBounds(Banner1->Left(), 140, OuterWidth(), kBannerHeight);

  BabyState.Health = BabyState.Food = BabyState.Comfort = BabyState.Satisfaction = 60;
  BabyState.GameState = GameStage::Off;
  BabyState.AnimInterval = 300;
  BabyState.TickInterval = kTickMs;
  for (std::int16_t& decay : BabyState.Decay) decay = 4;
  BabyState.SoundOn = true;

  PlaySoundAlways(kStartSound);
  BabyState.ExhibitionMode = false;
  EnsureDataFolder();
}
