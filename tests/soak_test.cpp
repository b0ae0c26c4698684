// A long session on the manual clock: random presses of every button, banner clicks and keys,
// saves, resumes, losses, boxes answered either way and the new-baby dialog confirmed or closed.
// After every tick the needs are in range and the age has not fallen; every save reads back.
//
// 100,000 ticks, over 17 days of play; 40,000 under the address sanitizer, which
// makes every step a few times slower. LUMIO_SOAK_TICKS and LUMIO_SOAK_SEED run it longer or
// along another path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "game/SaveFile.h"
#include "store/NewBabyDialog.h"
#include "tests/Fixtures.h"

namespace {

long EnvironmentNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

std::string Describe(const TOutline& list) {
  std::ostringstream out;
  for (const TOutline::Item& item : list.Items()) out << item.depth << ":'" << Utf8(item.text) << "' ";
  return out.str();
}

bool SameItems(const TOutline& a, const TOutline& b) {
  if (a.Count() != b.Count()) return false;
  for (int k = 1; k <= a.Count(); ++k) {
    if (a.ItemAt(k).text != b.ItemAt(k).text || a.ItemAt(k).depth != b.ItemAt(k).depth) return false;
  }
  return true;
}

// Names a player might type: Latin, Chinese (some with a trail byte 0x5C or 0x7C), long, blank,
// one letter, characters with no Big5 form.
const char* const kNames[] = {
    "Baby", "Mei",           "", "A", "寶", "小明", "許功蓋", "  Leading", "Mei Mei ", "ABCDEFGHIJKLMNOP", "😀x",
    "a\tb", "日本語テキスト"};

class SoakTest : public GameTest, public Dialogs {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    App().SetDialogs(this);
    random.seed(static_cast<std::mt19937::result_type>(EnvironmentNumber("LUMIO_SOAK_SEED", 20261221)));
  }

  // ---- the player answering boxes and the dialog

  ModalResult MessageBox(const QString& text, const QString&, MsgButtons buttons, MsgIcon icon) override {
    ++boxes;
    if (icon == MsgIcon::Stop) lastError = text.toStdString();
    if (text.toStdString() == "養育不當,被法院判決取消監護權...") ++losses;
    // Now and then the player takes their time: the timers go on inside the box.
    if (depth < 2 && Chance(0.2)) Wait(Between(0, 20000));
    if (buttons == MsgButtons::Ok) return ModalResult::Ok;
    const bool ok = Chance(0.5);
    if (ok && text.toStdString() == kResumeQuestion) ++resumes;
    return ok ? ModalResult::Ok : ModalResult::Cancel;
  }

  void ShowModal(TForm& form) override {
    ++depth;
    if (&form == Form2) {
      form.show();
      if (depth < 3 && Chance(0.2)) Wait(Between(0, 20000));
      if (Chance(0.8)) {
        Form2->Edit1->setText(QString::fromUtf8(kNames[Between(0, std::size(kNames) - 1)]));
        QRadioButton* speeds[] = {Form2->RadioButton1, Form2->RadioButton2, Form2->RadioButton3};
        if (Chance(0.5)) QTest::mouseClick(speeds[Between(0, 2)], Qt::LeftButton);
        const int errorsBefore = boxes;
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
        if (!Form2->isVisible() && boxes == errorsBefore) {
          ++dialogSaves;
          ExpectReadsBack(Form2->Outline1, "the new-baby dialog's save");
        }
      }
    }
    // Closed in any other way: the system menu's Close.
    if (form.isVisible()) form.close();
    --depth;
  }

  // ---- what holds after every tick and every save

  void WatchTicks() {
    std::function<void()> tick = Form1->Timer1.OnTimer;
    Form1->Timer1.OnTimer = [this, tick] {
      ++depth;
      const std::int16_t ageBefore = BabyState.AgeTicks;
      const bool loadsNow = BabyState.LoadPending == Text("Yes");
      const int boxesBefore = boxes;
      lastError.clear();
      App().Dispatch(tick);
      ++ticks;
      // A tick that ended in an error report stopped part-way, before the needs were capped.
      if (boxes == boxesBefore || lastError.empty()) CheckTickEnd(ageBefore, loadsNow);
      lastError.clear();
      --depth;
    };
    std::function<void()> startUp = Form1->Timer2.OnTimer;
    Form1->Timer2.OnTimer = [this, startUp] {
      startUpSinceLastTick = true;
      // Ticks may run inside its question box, before its load.
      ++inStartUp;
      startUp();
      --inStartUp;
      // A tick inside it came before its load, and the new baby's load may come from a tick
      // that game mode's closing runs directly.
      startUpSinceLastTick = true;
    };
  }

  void CheckTickEnd(std::int16_t ageBefore, bool loadedInThisTick) {
    for (const std::int16_t need : {BabyState.Health, BabyState.Food, BabyState.Comfort, BabyState.Satisfaction}) {
      ASSERT_GE(need, 0) << "after tick " << ticks;
      ASSERT_LE(need, 100) << "after tick " << ticks;
    }
    // Only a load may set the age back: the first tick of a new baby, or a resume in the start-up
    // sequence (which also runs after a game or before this tick, when a load was still due).
    // Closing game mode runs a start-up sequence it held back, not through Timer2.
    const bool heldBackStartUpRan = startUpDueAtLastTick && !Form1->StartUpDue;
    const bool mayHaveLoaded =
        loadedInThisTick || loadPendingAtLastTick || startUpSinceLastTick || heldBackStartUpRan || inStartUp > 0;
    if (!mayHaveLoaded) {
      ASSERT_GE(BabyState.AgeTicks, ageAtLastTick) << "the age fell at tick " << ticks;
      ASSERT_EQ(BabyState.AgeTicks, std::min<int>(ageBefore + 1, INT16_MAX)) << "at tick " << ticks;
    }
    ageAtLastTick = BabyState.AgeTicks;
    loadPendingAtLastTick = BabyState.LoadPending == Text("Yes");
    startUpSinceLastTick = false;
    startUpDueAtLastTick = Form1->StartUpDue;
  }

  void ExpectReadsBack(const TOutline& written, const char* what) {
    TOutline readBack;
    LoadLines(readBack, SaveFilePath());
    ASSERT_TRUE(SameItems(readBack, written))
        << what << " wrote " << Describe(written) << "but reads back " << Describe(readBack);
  }

  // ---- the player at the window

  void PressButton(int number) {
    TBitBtn* button = Form1->Button(number);
    const int boxesBefore = boxes;
    const bool saving = number == 5 && button->isEnabled();
    // Before a baby is chosen, and while the dialog's baby waits for its first tick, the file stays.
    const bool writes = saving && Form1->BabyChosen && BabyState.LoadPending != Text("Yes");
    const bool hadFile = std::filesystem::exists(SaveFilePath());
    const std::string before = hadFile ? ReadBytes(SaveFilePath()) : std::string();
    QTest::mouseClick(button, Qt::LeftButton);
    if (writes && boxes == boxesBefore) {
      ++buttonSaves;
      ExpectReadsBack(Form1->Outline1, "the save button");
    } else if (saving && hadFile && boxes == boxesBefore) {
      ASSERT_EQ(ReadBytes(SaveFilePath()), before) << "a save with no baby to write changed the file";
    }
  }

  void PressKey() {
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    };
    static const Key keys[] = {
        {Qt::Key_F10, Qt::NoModifier},    {Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier},    {Qt::Key_Escape, Qt::NoModifier},
        {Qt::Key_A, Qt::NoModifier},      {Qt::Key_F4, Qt::AltModifier},    {Qt::Key_S, Qt::ControlModifier}};
    const Key& key = keys[Between(0, std::size(keys) - 1)];
    QTest::keyClick(KeyTarget(), key.key, key.modifiers);
  }

  // Keys go where the player's keys go: the focused control of the main window, else the window.
  static QWidget* KeyTarget() {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == Form1 ? focus : static_cast<QWidget*>(Form1);
  }

  void StartSession() {
    StartProgram();
    // The banner's 20 ms scroll changes nothing the session checks and would be most of the events.
    Form1->Banner1->SetScrollInterval(0);
    WatchTicks();
    startUpSinceLastTick = true;
    startUpDueAtLastTick = true;
  }

  // Quitting: closing the main window saves nothing.
  void EndSession() {
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    BabyState = TBabyState{};
  }

  void PlayOneStep() {
    const double what = std::uniform_real_distribution<double>(0, 1)(random);
    if (what < 0.45) {
      PressButton(static_cast<int>(Between(1, 11)));
    } else if (what < 0.50) {
      QTest::mouseClick(Form1->Banner1, Qt::LeftButton);
    } else if (what < 0.55) {
      PressKey();
    } else if (what < 0.5503) {
      PressExhibitionKey();
    } else if (what < 0.56) {
      Wait(Between(300000, 1800000));  // the player looks away: the baby may be lost
    } else {
      Wait(Between(0, 15000));
    }
  }

  void PressExhibitionKey() { QTest::keyClick(KeyTarget(), Qt::Key_F10, Qt::AltModifier); }

  void Wait(std::int64_t ms) { Advance(ms); }

  bool Chance(double p) { return std::bernoulli_distribution(p)(random); }
  std::size_t Between(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  }

  std::mt19937 random;
  long ticks = 0;
  int boxes = 0;
  int depth = 0;
  int losses = 0;
  int resumes = 0;
  int buttonSaves = 0;
  int dialogSaves = 0;
  std::string lastError;
  std::int16_t ageAtLastTick = 0;
  bool loadPendingAtLastTick = false;
  bool startUpSinceLastTick = false;
  bool startUpDueAtLastTick = true;
  int inStartUp = 0;
};

// The player starts the program, plays a while and quits, again and again; most lives end with
// the baby lost, some go on in exhibition mode.
TEST_F(SoakTest, ALongSessionKeepsItsInvariants) {
#ifdef __SANITIZE_ADDRESS__
  const long defaultTicks = 40000;
#else
  const long defaultTicks = 100000;
#endif
  const long targetTicks = EnvironmentNumber("LUMIO_SOAK_TICKS", defaultTicks);
  int starts = 0;
  while (ticks < targetTicks && !HasFatalFailure()) {
    StartSession();
    ++starts;
    const long sessionEnd = ticks + static_cast<long>(Between(500, 4000));
    long lastProgress = ticks;
    std::int64_t stalledSince = clock.Now();
    while (ticks < sessionEnd && ticks < targetTicks && !HasFatalFailure()) {
      PlayOneStep();
      if (ticks != lastProgress) {
        lastProgress = ticks;
        stalledSince = clock.Now();
      }
      // Nothing in the game stops the tick for good while the player goes on playing.
      ASSERT_LT(clock.Now() - stalledSince, 24 * 3600 * 1000LL) << "no tick for a day after tick " << ticks;
    }
    EndSession();
  }

  std::printf("soak: %ld ticks in %d starts, %d boxes, %d losses, %d resumes, %d saves by button, %d by the dialog\n",
              ticks, starts, boxes, losses, resumes, buttonSaves, dialogSaves);
  EXPECT_GE(ticks, targetTicks);
  // The session went through what it is meant to go through.
  EXPECT_GT(losses, 0);
  EXPECT_GT(resumes, 0);
  EXPECT_GT(buttonSaves, 0);
  EXPECT_GT(dialogSaves, 0);
}

}  // namespace
