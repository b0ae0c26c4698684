/*
 * Starts the whole game on a scripted clock, sound device and dialogs, and checks what the start
 * leaves behind. The start runs in a fixed order: picture, start values, start sound, then the
 * data folder; a failure ends it there, so the tests break one step and look at which later ones
 * are missing. Four seconds later a timer runs the start-up sequence, which opens the new-baby
 * dialog. Tests change files, the environment or the dialog scripts before StartProgram, then move
 * time with Advance. The last tests cover the helpers for asset paths, banner text, sounds and
 * pictures.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>
#include <functional>
#include <vector>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "app/ProgramStart.h"
#include "game/PlayerOutput.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "tests/Fixtures.h"
#include "files/Errors.h"
#include "toolkit/FrameHints.h"

namespace fs = std::filesystem;

namespace {

using ProgramStart = GameTest;

TEST_F(ProgramStart, SetsTheStartValuesPlaysTheStartSoundAndMakesTheDataFolder) {
  StartProgram();
  EXPECT_EQ(Utf8(BabyState.WorkDir), workDir.string());
  EXPECT_EQ(BabyState.Health, 60);
  EXPECT_EQ(BabyState.Food, 60);
  EXPECT_EQ(BabyState.Comfort, 60);
  EXPECT_EQ(BabyState.Satisfaction, 60);
  EXPECT_EQ(BabyState.GameState, GameStage::Off);
  EXPECT_EQ(BabyState.AnimInterval, 300);
  EXPECT_EQ(BabyState.TickInterval, 15000);
  for (std::int16_t decay : BabyState.Decay) EXPECT_EQ(decay, 4);
  EXPECT_TRUE(BabyState.SoundOn);
  EXPECT_FALSE(BabyState.ExhibitionMode);
  EXPECT_TRUE(BabyState.BabyName.Empty());
  EXPECT_EQ(audio.played, std::vector<std::string>{FileName(Sound::MusicBox)});
  EXPECT_TRUE(fs::is_directory(dataHome / "TAVEN"));
  // Starting alone writes no save file; that comes with a named baby.
  EXPECT_FALSE(fs::exists(SaveFile()));
  EXPECT_EQ(ShownStrip(), Picture::Stork);
  EXPECT_TRUE(dialogs.boxes.empty());
  // Making the data folder must leave the process in the folder it was started from.
  EXPECT_EQ(fs::current_path(), workDir);
}

TEST_F(ProgramStart, BuildsTheFixedWindowAtTheTopRight) {
  StartProgram();
  EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Lumio"));
  EXPECT_EQ(Form1->size(), QSize(175, 160));
  EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize());
  EXPECT_FALSE(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(Form1->StayOnTop());
  EXPECT_EQ(Form1->Color(), clFuchsia);
  // 4 pixels from the right edge, whatever frame the platform draws.
  const int screenWidth = Form1->screen()->geometry().width();
  EXPECT_EQ(Form1->Left(), screenWidth - Form1->frameGeometry().width() - 4);
  EXPECT_EQ(Form1->Top(), 0);
  // The picture fills the square between the two button columns, 35 to 140. The banner takes the
  // bottom 20 rows and is 177 wide, 2 more than the window, so its right end is cut off.
  EXPECT_EQ(Form1->Animated1->geometry(), QRect(35, 35, 105, 105));
  EXPECT_EQ(Form1->Banner1->geometry(), QRect(0, 140, 177, 20));
}

// The corner is the primary screen's available area's top right, wherever that screen lies and
// whatever panel takes its top, 4 pixels from the right edge at any size of the window; the
// window follows the primary screen when it changes, when its area changes and when a screen goes.
TEST_F(ProgramStart, SitsAtTheTopRightOfThePrimaryScreensAvailableAreaAndFollowsIt) {
  QRect area(1920, 0, 1280, 1024);  // a primary to the right of another monitor
  // The source reads the local by reference, so assigning to area is enough to move the screen.
  // PutBack is declared after area and so is destroyed first, which withdraws the source before
  // the variable is gone, even when an assertion leaves the test early.
  SetPrimaryAreaSource([&area] { return area; });
  struct PutBack {
    ~PutBack() { SetPrimaryAreaSource(nullptr); }
  } putBack;
  StartProgram();
  const auto frameWidth = [] { return Form1->frameGeometry().width(); };
  auto expectCorner = [&](const char* what) {
    SCOPED_TRACE(what);
    // At the start the right edge is 1920 + 1280 = 3200; a frame 175 wide would put the window at
    // 3200 - 175 - 4 = 3021.
    EXPECT_EQ(Form1->Left(), area.x() + area.width() - frameWidth() - 4);
    EXPECT_EQ(Form1->Top(), area.y());
    EXPECT_EQ(Form1->pos(), QPoint(Form1->Left(), Form1->Top()));
  };
  expectCorner("at start");

  struct Change {
    const char* what;
    QRect area;
    std::function<void()> tell;
  };
  QScreen* primary = QGuiApplication::primaryScreen();
  // The signals are emitted by hand, as the real screens stay as they are. The first carries an
  // empty rectangle, so the window has to ask the source for the new area instead of using the
  // argument.
  const Change changes[] = {
      {"a top panel on the primary", QRect(1920, 30, 1280, 994),
       [primary] { emit primary->availableGeometryChanged(QRect()); }},
      {"another monitor made primary, lower and left of the origin", QRect(-1024, 200, 1024, 768),
       [primary] { emit qApp->primaryScreenChanged(primary); }},
      {"the primary's monitor gone", QRect(0, 0, 1600, 900), [primary] { emit qApp->screenRemoved(primary); }},
  };
  for (const Change& change : changes) {
    Form1->SetPosition(5, 300);  // wherever the player had put it
    area = change.area;
    change.tell();
    expectCorner(change.what);
  }

  // Twice the size: the same gap.
  Form1->setFixedSize(350, 320);
  // Placed again by hand: the gap is measured from the frame's current width, not from the size at
  // the start.
  Form1->PlaceInCorner();
  expectCorner("at twice the size");
  // QRect::right() is the last column inside the rectangle, so 1 more gives the edge itself.
  EXPECT_EQ(Form1->frameGeometry().right() + 1 + 4, area.x() + area.width());

  // A loss places it again too.
  Form1->SetPosition(5, 300);
  Form1->FormCreate(Form1);
  expectCorner("after a loss");
}

// Fixed for the window manager: min = max size hints, no maximise button, and frame hints with
// neither resizing nor maximising.
TEST_F(ProgramStart, TellsTheWindowManagerTheWindowIsFixed) {
  StartProgram();
  EXPECT_EQ(Form1->minimumSize(), QSize(175, 160));
  EXPECT_EQ(Form1->maximumSize(), QSize(175, 160));
  EXPECT_FALSE(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(Form1->windowFlags() & Qt::CustomizeWindowHint);
  // The second argument says whether the window may be resized; it is false here because the
  // minimum and maximum sizes are equal.
  const MotifHints hints = MotifHintsFor(Form1->windowFlags(), Form1->minimumSize() != Form1->maximumSize());
  EXPECT_FALSE(hints.functions & (motif::kFuncResize | motif::kFuncMaximize));
  EXPECT_FALSE(hints.decorations & (motif::kDecorResizeHandle | motif::kDecorMaximize));
  EXPECT_TRUE(hints.functions & motif::kFuncMinimize);
}

TEST_F(ProgramStart, PlacesEveryButtonWithItsHint) {
  struct Expected {
    int left, top;
    const char* hint;
    bool enabled;
  };
  // In order of button number, which starts at 1: the left column, the right column, then the top
  // row between them. The two arrow buttons start disabled.
  const Expected buttons[11] = {
      {0, 0, "餵食", true},   {0, 35, "換尿布", true}, {0, 70, "加減衣服", true}, {0, 105, "吃奶嘴", true},
      {140, 0, "存檔", true}, {140, 35, "抱抱", true}, {140, 70, "看醫生", true}, {140, 105, "寶寶狀況", true},
      {35, 0, "左邊", false}, {70, 0, "玩遊戲", true}, {105, 0, "右邊", false},
  };
  StartProgram();
  for (int n = 1; n <= 11; ++n) {
    const TBitBtn* button = Form1->Button(n);
    const Expected& expected = buttons[n - 1];
    EXPECT_EQ(button->geometry(), QRect(expected.left, expected.top, 35, 35)) << "BitBtn" << n;
    EXPECT_EQ(button->Hint().toStdString(), expected.hint) << "BitBtn" << n;
    EXPECT_EQ(button->Enabled(), expected.enabled) << "BitBtn" << n;
    // Three images of the button's own size, side by side.
    EXPECT_EQ(button->Glyph().size(), QSize(105, 35)) << "BitBtn" << n;
    // The tab order follows the button numbers; what comes after the eleventh is left open.
    if (n < 11) {
      EXPECT_EQ(button->nextInFocusChain(), Form1->Button(n + 1)) << "BitBtn" << n;
    }
  }
  EXPECT_EQ(Form1->Banner1->toolTip().toStdString(), "音效開啟及關閉");
  EXPECT_FALSE(Form1->Animated1->toolTip().isEmpty());
}

TEST_F(ProgramStart, BannerShowsTheFirstTextAndTimersAreArmed) {
  StartProgram();
  EXPECT_EQ(BannerText(), "幸福的母親,正準備迎接新生命的來臨......    ");
  EXPECT_EQ(Form1->Banner1->Color(), clBlue);
  // Timer1 has its interval but doesn't run yet; only Timer2, which brings the start-up sequence
  // after 4 s, is counting.
  EXPECT_FALSE(Form1->Timer1.Enabled());
  EXPECT_EQ(Form1->Timer1.Interval(), 15000);
  EXPECT_TRUE(Form1->Timer2.Enabled());
  EXPECT_EQ(Form1->Timer2.Interval(), 4000);
  EXPECT_EQ(Form1->Animated1->Interval(), 300);
  EXPECT_TRUE(Form1->Animated1->Play());
  EXPECT_EQ(Form1->Animated1->FrameCount(), 4);
  EXPECT_EQ(Form1->Animated1->TransparentColor(), clFuchsia);
  // Three intervals of 300 bring frame 0 to frame 3, well before Timer2 fires and changes the
  // picture.
  clock.Advance(900);
  EXPECT_EQ(Form1->Animated1->Frame(), 3);
}

TEST_F(ProgramStart, TheWindowTakesItsFirstBannerFromThePreparationAndShowsTheSame) {
  int textPixels = 0;
  // 3 s on, the text is well inside the band; the start-up sequence waits for 4 s.
  StartProgram();
  Advance(3000);
  // The window drew this text by itself; the second start below has to give the same image from a
  // strip prepared beforehand.
  const QImage drawnHere = Form1->Banner1->grab().toImage();
  for (int x = 0; x < drawnHere.width(); ++x)
    textPixels += drawnHere.pixel(x, drawnHere.height() / 2) == qRgb(255, 255, 255);
  // Two empty bands would be equal as well, so the comparison means something only if there is
  // text in the middle row.
  ASSERT_GT(textPixels, 10) << "no text in the band to compare";
  // The program is started a second time within this test, so the forms of the first start have to
  // go before it.
  delete Form2;
  delete Form1;
  {
    // Must stay alive across StartProgram, because its end withdraws a strip that nobody has
    // taken.
    WindowPreparation preparation(*qApp);
    EXPECT_EQ(preparation.ApplicationFontFamily(), QFontInfo(QApplication::font()).family());
    ASSERT_TRUE(TBanner::StripOnOffer());
    StartProgram();
    EXPECT_FALSE(TBanner::StripOnOffer()) << "the window did not take the banner's first text";
    // The same 3 s as before, so that both banners have scrolled equally far.
    Advance(3000);
    EXPECT_EQ(Form1->Banner1->grab().toImage(), drawnHere);
  }
  EXPECT_EQ(BannerText(), "幸福的母親,正準備迎接新生命的來臨......    ");
}

TEST_F(ProgramStart, APreparationTheWindowDidNotTakeIsWithdrawn) {
  { WindowPreparation preparation(*qApp); }
  EXPECT_FALSE(TBanner::StripOnOffer());
}

// The picture is the first step of the start, so its failure leaves everything after it undone:
// values at zero, sound off, no start sound and no data folder.
TEST_F(ProgramStart, MissingStartPictureLeavesTheStartValuesUnset) {
  fs::remove(workDir / FileName(Picture::Stork));
  StartProgram();
  ASSERT_EQ(dialogs.ErrorTexts().size(), 1u);
  EXPECT_EQ(dialogs.ErrorTexts()[0], "Cannot open file " + (workDir / FileName(Picture::Stork)).string() + ".");
  EXPECT_EQ(dialogs.boxes[0].caption, "Lumio");
  EXPECT_EQ(BabyState.Health, 0);
  EXPECT_EQ(BabyState.TickInterval, 0);
  EXPECT_EQ(BabyState.Decay[0], 0);
  EXPECT_FALSE(BabyState.SoundOn);
  EXPECT_EQ(BabyState.GameState, GameStage::Unset);
  EXPECT_TRUE(audio.played.empty());
  EXPECT_FALSE(fs::exists(dataHome / "TAVEN"));
  // The window is still created and shown.
  EXPECT_TRUE(Form1->isVisible());
}

TEST_F(ProgramStart, InvalidStartPictureIsReported) {
  // The file can be opened this time, so the failure comes from its contents and has a different
  // message. Comparing the whole list also proves that it is the only one.
  WriteBytes(workDir / FileName(Picture::Stork), "not a bitmap");
  StartProgram();
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{"Bitmap image is not valid."});
}

// The sound comes after the start values and before the data folder, so the values are set and the
// folder is missing.
TEST_F(ProgramStart, MissingStartSoundSkipsTheDataFolder) {
  fs::remove(workDir / FileName(Sound::MusicBox));
  StartProgram();
  ASSERT_EQ(dialogs.ErrorTexts().size(), 1u);
  EXPECT_EQ(dialogs.ErrorTexts()[0], "Couldn't open " + (workDir / FileName(Sound::MusicBox)).string() + ".");
  EXPECT_EQ(BabyState.Health, 60);
  EXPECT_TRUE(BabyState.SoundOn);
  EXPECT_FALSE(fs::exists(dataHome / "TAVEN"));
}

// The game's own first: the report of the missing device waits for the start-up sequence and
// its dialog, then comes once, alone.
TEST_F(ProgramStart, NoSoundDeviceIsReportedOnceAfterTheNewBabyDialogAndThePlayerStillGetsABaby) {
  const std::string kReport = "無法開啟音效裝置，寶寶會安靜地陪你玩。\nALSA: Couldn't open audio device.";
  audio.deviceError = "ALSA: Couldn't open audio device";
  fs::remove(workDir / FileName(Sound::Birth));  // unnoticed: no sound is tried any more
  std::vector<std::string> openedWhileDialogUp;
  // The script stands in for the player while the dialog is open. It lets 20 s pass inside it,
  // time enough for a waiting report to push in, and notes what has been opened before it confirms
  // the name.
  dialogs.modalScripts.push_back([&](TForm& form) {
    form.show();
    Advance(20000);  // the player takes their time over the name
    openedWhileDialogUp = dialogs.opened;
    Form2->Button1->click();
  });
  StartProgram();
  // Not from inside the window's making, nor in the start-up delay.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
  // One millisecond short of the start-up sequence: neither the dialog nor the report may have
  // come.
  Advance(3999);
  EXPECT_TRUE(dialogs.opened.empty());
  // The start went on past the sound.
  EXPECT_FALSE(BabyState.ExhibitionMode);
  EXPECT_TRUE(fs::is_directory(dataHome / "TAVEN"));

  Advance(1);
  EXPECT_EQ(openedWhileDialogUp, std::vector<std::string>{"dialog: 輸入寶寶的乳名"}) << "a box came over the dialog";
  // Confirming the name has written the save file, so the missing device cost the player nothing.
  EXPECT_EQ(ReadBytes(SaveFile()), kDialogFile);
  Advance(100);
  EXPECT_EQ(dialogs.opened, (std::vector<std::string>{"dialog: 輸入寶寶的乳名", kReport}));
  // 90 s of play bring AgeTicks to 6, and neither a second report nor a second try at the device.
  Advance(30000 + 4 * 15000);
  EXPECT_EQ(BabyState.BabyName, Text("Baby"));
  EXPECT_EQ(BabyState.AgeTicks, 6);
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{kReport});
  EXPECT_EQ(audio.opens, 1) << "the missing device was tried again";
  EXPECT_TRUE(audio.played.empty());
  // The silence comes from the device alone, so the switch still says what the player chose.
  EXPECT_TRUE(BabyState.SoundOn) << "the player's sound switch is left alone";
}

// A report open when a box of the game comes (the loss box of a tick that runs while the player
// leaves the report up) is taken off the screen, and comes again once the game's boxes are
// answered: the loss box, then the question and the dialog of the next baby.
TEST_F(ProgramStart, AReportStepsAsideForTheGamesBoxesAndComesAgainAfterThem) {
  const std::string kReport = "無法開啟音效裝置，寶寶會安靜地陪你玩。\nALSA: Couldn't open audio device.";
  audio.deviceError = "ALSA: Couldn't open audio device";
  // Replaces the random draw, so that no event can change the values this test sets by hand.
  DrawEventNumber = [] { return 0; };  // a smile: nothing changes
  auto nameIt = [](TForm& form) {
    form.show();
    Form2->Button1->click();
  };
  // One naming for each of the two babies.
  dialogs.modalScripts = {nameIt, nameIt};
  // Stays at -1 if the answer below never runs, which 0 couldn't tell apart from a good result.
  int putAsideBeforeLoss = -1;
  // This answer keeps the first report open while the clock goes on, so the loss box, the question
  // and the second dialog all open before it returns. The answers after it in the list are
  // therefore used up while it is still running.
  dialogs.answers.push_back([&](const BoxRecord&) {  // the report, left up for a minute
    Advance(30000);                                  // the new baby's first tick
    // Values this low make the next tick, 15 s later, end in the loss.
    BabyState.Health = BabyState.Food = BabyState.Comfort = BabyState.Satisfaction = 1;
    putAsideBeforeLoss = dialogs.reportsPutAside;
    Advance(15000);  // the court takes it away
    Advance(4000);   // the start-up sequence again
    return ModalResult::Ok;
  });
  dialogs.answers.push_back([](const BoxRecord&) { return ModalResult::Ok; });      // the loss box
  // Cancel turns down the offer to resume, and the game goes on to the dialog for a new baby.
  dialogs.answers.push_back([](const BoxRecord&) { return ModalResult::Cancel; });  // the question
  StartProgram();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
  Advance(4100);
  EXPECT_EQ(putAsideBeforeLoss, 0);
  // Put aside once for the whole run of game boxes, not once for each.
  EXPECT_EQ(dialogs.reportsPutAside, 1);
  Advance(100);
  EXPECT_EQ(dialogs.opened,
            (std::vector<std::string>{"dialog: 輸入寶寶的乳名", kReport, "養育不當,被法院判決取消監護權...",
                                      kResumeQuestion, "dialog: 輸入寶寶的乳名", kReport}));
  Advance(60000);
  EXPECT_EQ(dialogs.opened.size(), 6u) << "the report came a third time";
}

TEST_F(ProgramStart, WithASoundDeviceEveryMissingWaveIsStillReported) {
  StartProgram();
  fs::remove(workDir / FileName(Sound::Giggle));
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Dispatch turns the exception into a report, as for an event of the running game; PlaySound
    // called directly would throw into the test. Two tries give two reports, unlike a missing
    // device, which is reported once.
    App().Dispatch([] { PlaySound(Sound::Giggle); });
  }
  EXPECT_EQ(dialogs.ErrorTexts().size(), 2u);
  PlaySound(Sound::Coo);
  EXPECT_EQ(audio.played.back(), FileName(Sound::Coo));
}

TEST_F(ProgramStart, DataFolderBlockedByAFileIsAccessDenied) {
  // A plain file now has the folder's name, so the folder can't be made.
  WriteBytes(dataHome / "TAVEN", "in the way");
  StartProgram();
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"File access denied: " + (dataHome / "TAVEN").string() + "."});
  EXPECT_EQ(fs::current_path(), workDir);
}

// An error report at start runs while the main window is still being made; the user may leave it
// open as long as they like. Nothing of the start-up sequence may run inside it, and once it is
// answered the sequence follows 4 s later with the new-baby dialog, which exists by then.
TEST_F(ProgramStart, AnErrorReportLeftOpenAtStartHoldsTheStartUpSequenceUntilItIsAnswered) {
  struct Case {
    const char* what;
    std::function<void()> breakStart;
  };
  // One case for each step of the start that can fail, in the order in which they run.
  const std::vector<Case> cases = {
      {"no start picture", [this] { fs::remove(workDir / FileName(Picture::Stork)); }},
      {"no start sound", [this] { fs::remove(workDir / FileName(Sound::MusicBox)); }},
      {"no data folder", [this] { WriteBytes(dataHome / "TAVEN", "in the way"); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Every pass starts a program of its own, and the boxes and showings are checked below as
    // exact counts, so the previous program has to be over first.
    EndProgram();
    test.breakStart();

    int showingsWhileOpen = -1;
    dialogs.answers.push_back([&](const BoxRecord&) {
      // More than twice the 4 s delay: a countdown already running when the report opened would
      // have fired in here.
      Advance(10000);
      showingsWhileOpen = dialogs.modalShowings;
      return ModalResult::Ok;
    });
    const TForm* shownForm = nullptr;
    // Only notes which form was shown and leaves the name unconfirmed.
    dialogs.modalScripts.push_back([&](TForm& form) { shownForm = &form; });
    StartProgram();
    ASSERT_EQ(dialogs.ErrorTexts().size(), 1u);
    EXPECT_EQ(showingsWhileOpen, 0) << "the start-up sequence ran inside the error report";
    EXPECT_EQ(dialogs.boxes.size(), 1u);

    // The 4 s count from the answer to the report, not from the moment the program started.
    Advance(3999);
    EXPECT_EQ(dialogs.modalShowings, 0);
    Advance(1);
    EXPECT_EQ(dialogs.modalShowings, 1);
    EXPECT_EQ(shownForm, Form2);
    EXPECT_EQ(BannerText(), "新生命終於降臨到這個世界.....   ");
    EXPECT_EQ(BabyState.LoadPending, Text("Yes"));

    // Undoes whichever break this case made, so that the next one fails at its own step only.
    // remove_all takes away the folder as well as the file that stood in its place.
    fs::remove_all(dataHome / "TAVEN");
    fs::copy_file(GeneratedAssets() / FileName(Picture::Stork), workDir / FileName(Picture::Stork),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(GeneratedAssets() / FileName(Sound::MusicBox), workDir / FileName(Sound::MusicBox),
                  fs::copy_options::overwrite_existing);
    // The start sets only some of the fields, so the rest, such as LoadPending, would carry over
    // into the next case.
    BabyState = TBabyState{};
  }
}

TEST_F(ProgramStart, MissingParentsOfTheDataFolderAreCreated) {
  // Neither of the two levels exists, and the variable has to be set before the start looks it up.
  setenv("XDG_DATA_HOME", (dataHome / "deeper" / "still").c_str(), 1);
  StartProgram();
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(fs::is_directory(dataHome / "deeper" / "still" / "TAVEN"));
}

TEST_F(ProgramStart, ExistingDataFolderIsLeftAlone) {
  fs::create_directories(dataHome / "TAVEN");
  WriteBytes(dataHome / "TAVEN" / "other", "kept");
  StartProgram();
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(ReadBytes(dataHome / "TAVEN" / "other"), "kept");
}

TEST_F(ProgramStart, SecondRunResetsTheWindowAndStartValuesButKeepsTheBaby) {
  StartProgram();
  BabyState.Health = 3;
  BabyState.Decay[2] = 6;
  BabyState.SoundOn = false;
  BabyState.ExhibitionMode = true;
  BabyState.AgeTicks = 77;
  BabyState.BabyName = Text("Mei");
  BabyState.Weather = WeatherKind::Rain;
  Form1->SetPosition(5, 300);
  Form1->Banner1->SetScrollText(Text("farewell"));
  Form1->Animated1->SetInterval(50);

  // Run again on the living window, as after a loss. It sets the start values, the switches and
  // the window's place afresh, but leaves the baby's name, age and weather, the banner's text and
  // the animation's pace as they were.
  Form1->FormCreate(Form1);
  EXPECT_EQ(BabyState.Health, 60);
  EXPECT_EQ(BabyState.Decay[2], 4);
  EXPECT_TRUE(BabyState.SoundOn);
  EXPECT_FALSE(BabyState.ExhibitionMode);
  EXPECT_EQ(BabyState.AgeTicks, 77);
  EXPECT_EQ(BabyState.BabyName, Text("Mei"));
  EXPECT_EQ(BabyState.Weather, WeatherKind::Rain);
  EXPECT_EQ(Form1->Top(), 0);
  EXPECT_EQ(Form1->Left(), Form1->screen()->geometry().width() - Form1->frameGeometry().width() - 4);
  EXPECT_EQ(BannerText(), "farewell");
  EXPECT_EQ(Form1->Animated1->Interval(), 50);
  EXPECT_EQ(audio.played, (std::vector<std::string>{FileName(Sound::MusicBox), FileName(Sound::MusicBox)}));
}

// Exhibition mode is cleared only after the start sound has played, so a sound that fails leaves
// it on. Called directly, FormCreate throws to its caller and no report is made.
TEST_F(ProgramStart, SecondRunStoppedBySoundKeepsExhibitionMode) {
  StartProgram();
  BabyState.ExhibitionMode = true;
  fs::remove(workDir / FileName(Sound::MusicBox));
  EXPECT_THROW(Form1->FormCreate(Form1), EMCIDeviceError);
  EXPECT_TRUE(BabyState.ExhibitionMode);
}

TEST(AssetPath, JoinsTheWorkingFolderAndTheName) {
  BabyState.WorkDir = Text("/home/mei/baby");
  EXPECT_EQ(AssetPath(Picture::Stork), Text("/home/mei/baby/4013.bmp"));
  // The root is kept as the empty text, so that the path holds one separator.
  BabyState.WorkDir = Text("");
  EXPECT_EQ(AssetPath(Picture::Stork), Text("/4013.bmp"));
  // 250 characters and the 9 of "/4013.bmp" make 259, more than the text holds, so the path is cut
  // to 255.
  BabyState.WorkDir = Text(std::string(250, 'd'));
  EXPECT_EQ(AssetPath(Picture::Stork).Length(), 255u);
}

TEST_F(ProgramStart, StartedInTheRootReadsItsPicturesFromTheRoot) {
  fs::current_path("/");
  StartProgram();
  // The root is stored as an empty text, which gives "/4013.bmp" below and not a path with two
  // slashes.
  EXPECT_TRUE(BabyState.WorkDir.Empty());
  ASSERT_FALSE(dialogs.ErrorTexts().empty());
  EXPECT_EQ(dialogs.ErrorTexts()[0], "Cannot open file /4013.bmp.");
}

TEST_F(ProgramStart, SayRestartsTheBannerEvenWithTheSameText) {
  StartProgram();
  clock.Advance(1000);
  ASSERT_GT(Form1->Banner1->ScrollOffset(), 0);
  // Passing the text already shown must still start it from the beginning; skipping equal text
  // would leave the offset where it was.
  Say(Form1->Banner1->ScrollText());
  EXPECT_EQ(Form1->Banner1->ScrollOffset(), 0);
  Say(Text("one"));
  Say(Text("two"));
  Say(Text("three"));
  // Texts don't queue: each one replaces the one before it at once.
  EXPECT_EQ(BannerText(), "three");
}

// With the switch off the missing file goes unnoticed, because PlaySound returns before it looks
// for it. With the switch on the same call throws.
TEST_F(ProgramStart, PlaySoundFollowsTheSoundSwitch) {
  StartProgram();
  fs::remove(workDir / FileName(Sound::Rattle));
  BabyState.SoundOn = false;
  PlaySound(Sound::Rattle);  // nothing is touched while the sound is off
  EXPECT_TRUE(dialogs.boxes.empty());
  BabyState.SoundOn = true;
  PlaySound(Sound::Giggle);
  EXPECT_EQ(audio.played.back(), FileName(Sound::Giggle));
  EXPECT_EQ(audio.open, FileName(Sound::Giggle));
  EXPECT_THROW(PlaySound(Sound::Rattle), EMCIDeviceError);
  EXPECT_TRUE(audio.open.empty());  // the earlier sound was cut off first
}

TEST_F(ProgramStart, ShowPictureFailureKeepsTheStripAndThePlayState) {
  StartProgram();
  fs::remove(workDir / FileName(Picture::Hugged));
  Form1->Animated1->SetPlay(false);
  // Caught by hand in order to read the message, which has no full stop here; the report box adds
  // it.
  try {
    ShowPicture(Picture::Hugged);
    ADD_FAILURE() << "a missing picture was shown";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.Message(), "Cannot open file " + (workDir / FileName(Picture::Hugged)).string());
  }
  // The picture is loaded before anything on the control changes, so a failure neither replaces
  // the strip nor starts play. A picture that loads does both, as the second call shows.
  EXPECT_FALSE(Form1->Animated1->Play());
  EXPECT_EQ(ShownStrip(), Picture::Stork);
  ShowPicture(Picture::VeryHappy);
  EXPECT_TRUE(Form1->Animated1->Play());
  EXPECT_EQ(ShownStrip(), Picture::VeryHappy);
}

}  // namespace
