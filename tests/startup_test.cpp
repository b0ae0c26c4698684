// Sessions of the start-up sequence: the question, a resumed baby, a new one, and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "tests/Fixtures.h"

namespace fs = std::filesystem;

namespace {

// The trailing spaces belong to the banner text, and BannerText() is compared with them included.
const std::string kGreeting = "新生命終於降臨到這個世界.....   ";

class StartUpTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Set after the base SetUp. With no events drawn, each need moves only by its decay, so the
    // sums in these tests are exact.
    DrawEventNumber = [] { return 0; };  // quiet ticks change nothing and play nothing
  }

  // The user fills the new-baby dialog as given and presses OK.
  void FillDialog(const std::string& name, QRadioButton* TForm2::*speed) {
    // Only queues a script, which runs when the dialog is shown during a later Advance. The
    // captures are by value because this function has returned by then. An empty name or a null
    // speed leaves the dialog's own setting alone.
    dialogs.modalScripts.push_back([name, speed](TForm& form) {
      auto& dialog = static_cast<TForm2&>(form);
      if (!name.empty()) dialog.Edit1->setText(QString::fromStdString(name));
      // The speed is a pointer to member because the dialog need not exist yet when the test names
      // the button; it is resolved on the form that is shown.
      if (speed) (dialog.*speed)->click();
      dialog.Button1->click();
    });
  }

  // Queued in dialogs.answers to decline the question. Tests that queue no answer get the saved
  // baby resumed.
  static ModalResult Cancel(const BoxRecord&) { return ModalResult::Cancel; }
};

// ---- a new baby

struct NewBabyCase {
  const char* label;
  // Also decides the name expected in the save file, where it is written as Big5 bytes.
  std::string typedName;         // empty: left at "Baby"
  QRadioButton* TForm2::*speed;  // nullptr: left at 中
  std::string speedLine;
  Text name;
  // Points each need loses per tick; from 55, a decay of 6 gives 49 after one tick and 43 after
  // two.
  int decay;
};

const NewBabyCase kNewBabyCases[] = {
    {"Untouched", "", nullptr, "Normal", Text("Baby"), 4},
    {"Fast", "", &TForm2::RadioButton1, "Fast", Text("Baby"), 6},
    {"SlowNamed", "小明", &TForm2::RadioButton3, "Slow", Big5("小明"), 2},
};

// Each row runs the same session, so the timing and file checks hold for every speed and name.
class NewBabyTest : public StartUpTest, public ::testing::WithParamInterface<NewBabyCase> {};

TEST_P(NewBabyTest, NoSaveFileGreetsANewBabyWhoseFirstTickComesThirtySecondsLater) {
  const NewBabyCase& row = GetParam();
  FillDialog(row.typedName, row.speed);
  StartProgram();
  // One millisecond short of the start-up timer's 4 seconds; together with the next Advance this
  // pins the exact moment the dialog opens.
  Advance(3999);
  EXPECT_EQ(dialogs.modalShowings, 0);
  Advance(1);

  EXPECT_TRUE(dialogs.boxes.empty()) << "no save file: no question";
  EXPECT_EQ(dialogs.modalShowings, 1);
  EXPECT_EQ(ShownStrip(), Picture::Newborn);
  EXPECT_EQ(BannerText(), kGreeting);
  EXPECT_EQ(audio.played, (std::vector<std::string>{FileName(Sound::MusicBox), FileName(Sound::Birth)}));
  // Seven lines ending in CRLF: the age, Health, Food, Comfort, Satisfaction, the name and the
  // speed. This is what the dialog's OK button writes.
  EXPECT_EQ(ReadBytes(SaveFile()), "1\r\n55\r\n55\r\n55\r\n55\r\n" +
                                       Big5FromUtf8(row.typedName.empty() ? "Baby" : row.typedName) + "\r\n" +
                                       row.speedLine + "\r\n");
  // The new baby is so far only in the file. The first tick loads it, which is why the age in
  // memory is still 0 just before 30 s.
  EXPECT_EQ(BabyState.LoadPending, Text("Yes"));
  EXPECT_TRUE(Form1->Timer1.Enabled());
  EXPECT_FALSE(Form1->Timer2.Enabled());
  EXPECT_TRUE(BabyState.SoundOn);

  Advance(29999);
  EXPECT_EQ(BabyState.AgeTicks, 0) << "no tick before 30 s";
  Advance(1);
  EXPECT_EQ(BabyState.LoadPending, Text("No"));
  // The first tick loads age 1 from the file and then counts itself, giving 2.
  EXPECT_EQ(BabyState.AgeTicks, 2);
  EXPECT_EQ(BabyState.BabyName, row.name);
  EXPECT_EQ(BabyState.SpeedSetting, Text(row.speedLine));
  for (std::int16_t decay : BabyState.Decay) EXPECT_EQ(decay, row.decay);
  EXPECT_EQ(BabyState.Health, 55 - row.decay);
  EXPECT_EQ(BabyState.Satisfaction, 55 - row.decay);
  EXPECT_EQ(BannerText(), Utf8(row.name) + "在微笑.....   ");
  // The 30 s wait applies only to the first tick; from here the interval is 15 s.
  EXPECT_EQ(Form1->Timer1.Interval(), 15000);

  Advance(15000);
  EXPECT_EQ(BabyState.AgeTicks, 3);
  EXPECT_EQ(BabyState.Food, 55 - 2 * row.decay);
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

// The label becomes part of the test name, so it must be unique in the table and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Dialog, NewBabyTest, ::testing::ValuesIn(kNewBabyCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(StartUpTest, DecliningTheSavedBabyGreetsANewOneAndReplacesTheFile) {
  // The values differ from the dialog's defaults, so a baby read from this file by mistake would
  // show up in the age, name and needs.
  WriteSave({"900", "20", "20", "20", "20", "Old", "Fast"});
  dialogs.answers.push_back(Cancel);
  FillDialog("", nullptr);
  StartProgram();
  Advance(4000);

  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, kResumeQuestion);
  EXPECT_EQ(dialogs.modalShowings, 1);
  EXPECT_EQ(ShownStrip(), Picture::Newborn);
  EXPECT_EQ(ReadBytes(SaveFile()), kDialogFile);
  EXPECT_EQ(BabyState.AgeTicks, 0) << "the declined baby is not read";

  Advance(30000);
  EXPECT_EQ(BabyState.BabyName, Text("Baby"));
  // 55 less one Normal decay of 4. The declined baby at 20 with Fast would have given 14.
  EXPECT_EQ(BabyState.Health, 51);
}

// The program makes the dialog only when the start-up sequence first shows it.
TEST_F(StartUpTest, TheDialogIsMadeWhenANewBabyIsGreetedAndNotForAResumedOne) {
  // The resumed pass must come first, while no dialog has been made; the new-baby pass leaves
  // Form2 set, and the check for a null Form2 would then fail.
  for (const bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "resumed" : "new");
    if (saved) {
      WriteSave({"900", "20", "20", "20", "20", "Old", "Fast"});
    } else {
      // The previous pass left its save behind; with it the question would be asked and the old
      // baby resumed.
      fs::remove(SaveFile());
    }
    dialogs.modalShowings = 0;
    Form1 = new TForm1;
    Form1->show();
    FillDialog("Lili", nullptr);
    Advance(4000);
    EXPECT_EQ(Form2 != nullptr, !saved);
    EXPECT_EQ(dialogs.modalShowings, saved ? 0 : 1);
    if (!saved) {
      EXPECT_EQ(ReadBytes(SaveFile()), "1\r\n55\r\n55\r\n55\r\n55\r\nLili\r\nNormal\r\n");
    }
    // In the resumed pass the dialog is never shown, so its script is still queued and would be
    // run by the next pass's dialog.
    dialogs.modalScripts.clear();
    delete Form1;
  }
}

// A tick still running when the greeting comes (a resumed baby lost in its first tick keeps it
// running) must not fire inside the new-baby dialog.
TEST_F(StartUpTest, NoTickRunsWhileTheNewBabyDialogIsOpen) {
  StartProgram();
  // Puts the tick timer in the running state by hand, without playing through a loss. The age of 5
  // is a marker: a single tick would make it 6.
  Form1->Timer1.SetEnabled(true);
  BabyState.AgeTicks = 5;
  bool timerStopped = false;
  dialogs.modalScripts.push_back([&](TForm&) {
    // Read inside the dialog because the sequence starts the timer again after it. The minute that
    // follows is longer than both the 15 s and the 30 s interval, so a running timer would
    // certainly fire.
    timerStopped = !Form1->Timer1.Enabled();
    Advance(60000);
  });
  Advance(4000);
  ASSERT_EQ(dialogs.modalShowings, 1);
  EXPECT_TRUE(timerStopped);
  EXPECT_EQ(BabyState.AgeTicks, 5) << "a tick ran inside the dialog";
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

// ---- a resumed baby

class ResumeTest : public StartUpTest, public ::testing::WithParamInterface<const char*> {};

// The parameter is the speed line of the save. Every speed must give the same numbers, since
// resuming does not read that line and the decay stays at 4.
TEST_P(ResumeTest, ResumedBabyTicksAtOnceThenEveryFifteenSecondsLosingFour) {
  WriteSave({"480", "90", "80", "70", "65", "小明", GetParam()});
  StartProgram();
  // Turned off so that the later check proves the sequence itself turns the sound on again.
  BabyState.SoundOn = false;  // the user clicked the banner in the first seconds
  Advance(4000);

  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const BoxRecord& question = dialogs.boxes[0];
  EXPECT_EQ(question.text, kResumeQuestion);
  EXPECT_EQ(question.caption, "Lumio");
  EXPECT_EQ(question.buttons, MsgButtons::OkCancel);
  EXPECT_EQ(question.icon, MsgIcon::None);
  EXPECT_EQ(dialogs.modalShowings, 0);

  // One tick ran at once.
  EXPECT_EQ(BabyState.AgeTicks, 481);
  // Each need is its saved value less one decay of 4: 90 to 86, 80 to 76, 70 to 66 and 65 to 61.
  EXPECT_EQ(BabyState.Health, 86);
  EXPECT_EQ(BabyState.Food, 76);
  EXPECT_EQ(BabyState.Comfort, 66);
  EXPECT_EQ(BabyState.Satisfaction, 61);
  EXPECT_EQ(BabyState.BabyName, Big5("小明"));
  EXPECT_EQ(BannerText(), "小明在微笑.....   ");
  EXPECT_EQ(ShownStrip(), Picture::Smiling);
  EXPECT_TRUE(Form1->Timer1.Enabled());
  EXPECT_FALSE(Form1->Timer2.Enabled());
  EXPECT_TRUE(BabyState.SoundOn);
  EXPECT_NE(BabyState.LoadPending, Text("Yes"));
  EXPECT_EQ(BabyState.SpeedSetting, Text()) << "the speed line is left for the first tick of a new baby";

  Advance(14999);
  EXPECT_EQ(BabyState.AgeTicks, 481);
  Advance(1);
  EXPECT_EQ(BabyState.AgeTicks, 482);
  EXPECT_EQ(BabyState.Health, 82) << "the speed line is not read on resuming";
  Advance(15000);
  EXPECT_EQ(BabyState.AgeTicks, 483);
  // Three ticks have run by now, the immediate one and two timed ones: 65 - 3 * 4 = 53.
  EXPECT_EQ(BabyState.Satisfaction, 53);
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(WhateverSpeed, ResumeTest, ::testing::Values("Fast", "Slow", "Normal"));

// All needs start at 4, so the tick run on resuming takes them to 0 and the baby is lost inside
// the start-up sequence.
TEST_F(StartUpTest, ResumedBabyLostInItsFirstTickKeepsTickingUntilTheQuestionComesAgain) {
  WriteSave({"50", "4", "4", "4", "4", "Baby", "Normal"});
  StartProgram();
  Advance(4000);

  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, "養育不當,被法院判決取消監護權...");
  // The sequence goes on after the tick: the tick timer runs again beside the re-armed start-up timer.
  EXPECT_TRUE(Form1->Timer1.Enabled());
  EXPECT_TRUE(Form1->Timer2.Enabled());
  EXPECT_TRUE(BabyState.SoundOn);
  // The needs have been reset by the loss; a value left from the save would be 0.
  EXPECT_EQ(BabyState.Health, 60);

  // Queued only now, so that the first question was answered by resuming and this answer goes to
  // the second one.
  dialogs.answers.push_back(Cancel);
  Advance(4000);
  ASSERT_EQ(dialogs.boxes.size(), 3u);
  EXPECT_EQ(dialogs.boxes[2].text, kResumeQuestion);
  EXPECT_EQ(dialogs.modalShowings, 1);
  // 50 from the save plus the one tick on resuming. The loss leaves the age as it was, and the
  // question returns after 4 s, before a 15 s tick is due.
  EXPECT_EQ(BabyState.AgeTicks, 51) << "no tick between the loss and the new question";
}

// ---- failures end the sequence at the failing step

struct FailureCase {
  const char* label;
  std::vector<std::string> saveLines;  // empty: no save file
  // Removed after StartProgram, so the failure falls in the sequence and not in the program's
  // start.
  std::string missingAsset;            // removed from the working folder, or empty
  // With the sound off beforehand, soundOnAfter shows whether the sequence got as far as turning
  // it on. The missing-sound row keeps it on, because the greeting sound is not played otherwise.
  bool soundOffFirst;
  std::string error;  // "{work}" stands for the working folder
  bool dialogShown;
  // True only where the tick itself fails: the timer is started before the tick that resuming runs
  // at once.
  bool timer1Enabled;
  bool soundOnAfter;
  // Marks how far the greeting got. A missing picture fails before the banner changes; a missing
  // sound fails after it, so the greeting is already shown.
  std::string banner;  // UTF-8
};

const FailureCase kFailureCases[] = {
    {"ResumeBadNumber",
     {"9", "70", "x7", "70", "70", "Baby", "Normal"},
     "",
     true,
     "'x7' is not a valid integer value.",
     false,
     false,
     false,
     form1_text::kFirstBanner},
    {"ResumeShortFile",
     {"9", "70", "70", "70"},
     "",
     true,
     "Outline index not found.",
     false,
     false,
     false,
     form1_text::kFirstBanner},
    {"ResumeTickFails",
     {"9", "70", "70", "70", "70", "Baby", "Normal"},
     FileName(Picture::Smiling),
     true,
     "Cannot open file {work}/4004.bmp.",
     false,
     true,
     false,
     form1_text::kFirstBanner},
    {"GreetingPictureMissing",
     {},
     FileName(Picture::Newborn),
     true,
     "Cannot open file {work}/4014.bmp.",
     false,
     false,
     false,
     form1_text::kFirstBanner},
    {"GreetingSoundMissing",
     {},
     FileName(Sound::Birth),
     false,
     "Couldn't open {work}/1116.wav.",
     false,
     false,
     true,
     kGreeting},
};

class StartUpFailureTest : public StartUpTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartUpFailureTest, FailureEndsTheSequence) {
  const FailureCase& row = GetParam();
  // Rows without save lines get no question and go straight to the greeting.
  if (!row.saveLines.empty()) WriteSave(row.saveLines);
  StartProgram();
  if (!row.missingAsset.empty()) fs::remove(workDir / row.missingAsset);
  if (row.soundOffFirst) BabyState.SoundOn = false;
  Advance(4000);

  std::string error = row.error;
  // The working folder is known only at run time, so the table holds a placeholder; 6 is the
  // length of "{work}".
  if (auto at = error.find("{work}"); at != std::string::npos) error.replace(at, 6, workDir.string());
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{error});
  EXPECT_EQ(dialogs.modalShowings, row.dialogShown ? 1 : 0);
  EXPECT_NE(BabyState.LoadPending, Text("Yes"));
  EXPECT_EQ(Form1->Timer1.Enabled(), row.timer1Enabled);
  EXPECT_FALSE(Form1->Timer2.Enabled());
  EXPECT_EQ(BabyState.SoundOn, row.soundOnAfter);
  EXPECT_EQ(BannerText(), row.banner);

  // Nothing starts again by itself, except a tick timer that was already running.
  Advance(60000);
  // One error from the sequence plus one from each tick in the minute, 60000 / 15000 = 4, as the
  // missing picture fails every tick. With the timer stopped the first error stays the only one.
  EXPECT_EQ(dialogs.ErrorTexts().size(), row.timer1Enabled ? 5u : 1u);
  EXPECT_EQ(dialogs.modalShowings, row.dialogShown ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, StartUpFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The lines are stored one by one as they are converted. Age 9 and Health 70 are in place when
// "x7" fails, and Food keeps the 60 it had before the load.
TEST_F(StartUpTest, ResumeKeepsTheLinesReadBeforeTheBadOne) {
  WriteSave({"9", "70", "x7", "70", "70", "Baby", "Normal"});
  StartProgram();
  Advance(4000);
  EXPECT_EQ(BabyState.AgeTicks, 9);
  EXPECT_EQ(BabyState.Health, 70);
  EXPECT_EQ(BabyState.Food, 60);
}

TEST_F(StartUpTest, GreetingSoundIsSkippedWhenTheSoundIsOffAndTheSoundIsOnAfterwards) {
  StartProgram();
  BabyState.SoundOn = false;
  // Were the sound played after all, the missing file would raise an error box and end the
  // sequence before the dialog.
  fs::remove(workDir / FileName(Sound::Birth));  // not touched while the sound is off
  Advance(4000);

  EXPECT_TRUE(dialogs.ErrorTexts().empty());
  EXPECT_EQ(audio.played, std::vector<std::string>{FileName(Sound::MusicBox)});
  EXPECT_EQ(dialogs.modalShowings, 1);
  EXPECT_TRUE(BabyState.SoundOn);
}

// Closing the dialog by its close box writes the baby it shows only when there is no save file,
// so that the first tick has a baby to load; a save the player declined stays as it was and
// goes on living, speed line included.
TEST_F(StartUpTest, DialogClosedWithoutOkWritesItsBabyOnlyWhenThereIsNoSaveFile) {
  struct Case {
    const char* what;
    bool earlierSave;
    std::string fileAfterDialog;
    std::string name;
    // One tick at the speed in the file: 70 - 2 = 68 for Slow, 55 - 6 = 49 for Fast.
    int food;  // after the first tick: the speed read from line 7
  };
  const std::string declined = "900\r\n30\r\n70\r\n70\r\n70\r\nOld\r\nSlow\r\n";
  const Case cases[] = {
      {"a declined save", true, declined, "Old", 68},
      {"no save file", false, "1\r\n55\r\n55\r\n55\r\n55\r\nMei\r\nFast\r\n", "Mei", 49},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Each case needs a fresh start: BabyState is global and outlives the window, and a save left
    // by the first case would bring up the question in the second.
    EndProgram();
    BabyState = TBabyState{};
    fs::remove_all(dataHome / "TAVEN");
    if (test.earlierSave) {
      WriteSave({"900", "30", "70", "70", "70", "Old", "Slow"});
      dialogs.answers.push_back(Cancel);
    }
    dialogs.modalScripts.push_back([](TForm& form) {
      form.show();
      // Name and speed are changed from the defaults, so the file shows whether the dialog's
      // contents were written or the declined save was kept.
      Form2->Edit1->setText(QStringLiteral("Mei"));
      Form2->RadioButton1->click();
      form.close();  // by its close box
    });
    StartProgram();
    Advance(4000);
    ASSERT_EQ(dialogs.modalShowings, 1);
    // Set in both cases, so even the declined baby is loaded by the first tick. Unlike resuming,
    // that load reads the speed line.
    EXPECT_EQ(BabyState.LoadPending, Text("Yes"));
    EXPECT_EQ(ReadBytes(SaveFile()), test.fileAfterDialog);

    Advance(30000);
    EXPECT_TRUE(dialogs.ErrorTexts().empty());
    EXPECT_EQ(BabyState.BabyName, Text(test.name));
    EXPECT_EQ(BabyState.Food, test.food) << "the first tick reads the speed line";
    // The first tick only reads the file; it must not write the aged baby back.
    EXPECT_EQ(ReadBytes(SaveFile()), test.fileAfterDialog);
  }
}

}  // namespace
