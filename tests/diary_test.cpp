// The baby's diary, played as a player would on the manual clock: what the ticks, the care and the
// games leave in it once saved, a baby lost and a new one begun, the file under kills, write faults
// and damage, the chart drawn offscreen, and the menu and window that show it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "assets/Art.h"
#include "diary/BabyMenu.h"
#include "diary/Diary.h"
#include "diary/DaySummarise.h"
#include "diary/DiaryChart.h"
#include "diary/DiaryWindow.h"
#include "diary/Look.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "tests/Fixtures.h"
#include "files/PrivateFiles.h"

namespace fs = std::filesystem;
using namespace diary;

namespace {

// Expected times in the tests are this constant plus the seconds played: 4000 ms on the manual
// clock gives kStartSeconds + 4. Code that writes batches straight to a store, without the game,
// uses it as the save time.
constexpr std::int64_t kStartSeconds = 1766390000;  // the wall clock when the manual clock reads 0

// A record as the file holds it, without its checksum: what a test compares.
std::string Unsealed(const std::string& line) { return line.substr(0, line.size() - 10); }
// Entries are compared in the text form of EntryLine, whatever form the file packs them in, so one
// expected list of strings serves diaries of either form. Unsealed takes off the last ten
// characters: a space, eight hex digits of checksum and the newline.
std::vector<std::string> Described(const std::vector<Entry>& entries) {
  std::vector<std::string> lines;
  for (const Entry& entry : entries) lines.push_back(Unsealed(EntryLine(entry)));
  return lines;
}

// Scripted answers for message boxes. A test pushes them into dialogs.answers in the order the
// boxes appear: first the box that tells of the loss, then the question whether to take up the
// saved baby again, where Ok resumes and Cancel leads to the new-baby dialog.
ModalResult Cancel(const BoxRecord&) { return ModalResult::Cancel; }
ModalResult Ok(const BoxRecord&) { return ModalResult::Ok; }

// Plays the real game against a manual clock, a data folder of its own and the process-wide
// Recorder. As the Recorder is one object shared by the whole process, it is reset before and
// after each test; a Reset in mid-test stands for a new run of the program, which forgets what was
// held in memory only.
class DiaryTest : public GameTest {
 protected:
  // The base fixture comes first, because the lambda below reads its clock and folder is built
  // from its dataHome.
  void SetUp() override {
    GameTest::SetUp();
    Recorder::Instance().Reset();
    // A Reset in mid-test leaves this reporter in place, and tests that play several runs count on
    // that: they clear reports themselves and then expect the next run's sentence to arrive here
    // again.
    Recorder::Instance().SetReporter([this](const QString& text) { reports.push_back(text.toStdString()); });
    // The manual clock counts milliseconds and the division drops the rest, so the wall clock
    // moves only in whole seconds: after Advance(350) it may still show the second before.
    App().SetWallClock([this] { return QDateTime::fromSecsSinceEpoch(kStartSeconds + clock.Now() / 1000); });
    // With event 0 a tick takes exactly 4 off each need, which is why the expected figures run 70,
    // 66, 62, 58. A test that wants another event sets this hook again after the baby has been
    // resumed.
    DrawEventNumber = [] { return 0; };  // a smile: nothing changes, nothing is played
    folder = dataHome / "TAVEN";
  }
  void TearDown() override {
    // A window left open by a failed assertion would carry over into the next test, so it goes
    // before the game under it is torn down.
    if (DiaryWindow* window = OpenedDiaryWindow()) delete window;
    // The wall clock lambda holds a pointer to this fixture; it must be taken back while the
    // fixture still exists.
    App().SetWallClock(nullptr);
    Recorder::Instance().Reset();
    GameTest::TearDown();
  }

  fs::path DiaryFile() const { return folder / "Lumio.Diary"; }
  // Reads the file's bytes afresh, past the Recorder, so that a test sees what is on disk and not
  // what memory holds. By default the last baby's entries are kept and no days; keep = 0 keeps the
  // entries of the first baby instead, for tests where a second one has followed.
  DiaryRead Diary(int keep = DiaryReader::kKeepLast, int keepDays = DiaryReader::kKeepNone) const {
    return ReadDiary(ReadBytes(DiaryFile()), keep, keepDays);
  }
  // The buttons used here: 1 feeds, 2 changes the diaper, 5 saves, 6 hugs, 7 calls the doctor, 8
  // shows the status report, 9 plays the head-turn game and 10 opens or closes game mode. The
  // click is handled before Press returns, so its result can be checked on the next line.
  void Press(int button) { Form1->Button(button)->click(); }
  // The new-baby dialog, answered with this name and OK.
  void NameTheNewBaby(const std::string& name) {
    // The script runs later, when the dialog is shown, so it takes the name by value. The cast
    // holds only if the next modal form is the new-baby dialog; queue it just before the steps
    // that bring that dialog up.
    dialogs.modalScripts.push_back([name](TForm& form) {
      auto& dialog = static_cast<TForm2&>(form);
      dialog.Edit1->setText(QString::fromStdString(name));
      dialog.Button1->click();
    });
  }

  // Where the save file, the diary and anything set aside lie. Several tests wipe it between
  // cases.
  fs::path folder;
  // What the Recorder would have told the player, in order. Tests count these to see that trouble
  // is told once and not at each save.
  std::vector<std::string> reports;
};

// ---- what is recorded, and when

TEST_F(DiaryTest, TicksCareAndGamesReachTheDiaryOnlyWithTheSave) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");  // its first tick runs at once: age 101, needs 66
  Press(1);                                    // fed: food 86
  Press(8);                                    // the status report is no care: not recorded
  Advance(25000);                              // after the report's longer wait, age 102: 62 82 62 62
  EXPECT_FALSE(fs::exists(DiaryFile())) << "nothing reaches the diary before a save";

  // Food goes from 82 to 62 here, and this 62 is what the game's record shows; the entry into game
  // mode has no record of its own.
  Press(10);  // game mode: food 62
  Press(9);   // the head-turn game
  Advance(350);
  Press(9);  // the guess
  // The baby's side is not fixed by the test, so either outcome is accepted: from 62, a right
  // guess gives 72 and a wrong one 52. The later expectations are derived from which one it was.
  const bool won = BabyState.Satisfaction == 72;
  ASSERT_TRUE(won || BabyState.Satisfaction == 52);
  Press(10);  // game mode closes with a tick: age 103
  Press(2);   // comfort 58 < 85: the diaper is changed
  Press(5);   // save

  ASSERT_TRUE(dialogs.ErrorTexts().empty());
  // The diary comes beside the save file and must not change it: the save still begins with the
  // age, 103, on a line of its own.
  const std::string saved = ReadBytes(SaveFile());
  EXPECT_TRUE(saved.starts_with("103\r\n")) << "the save file is written as always";
  const DiaryRead diary = Diary();
  ASSERT_EQ(diary.state, DiaryRead::State::Whole);
  ASSERT_EQ(diary.babies.size(), 1u);
  const Baby& mei = diary.babies[0];
  EXPECT_EQ(mei.beginning.name, "Mei");
  EXPECT_FALSE(mei.beginning.born) << "its diary begins with the save it was resumed from";
  EXPECT_EQ(mei.beginning.age, 100);
  // The beginning holds the figures read from the save, before the resume tick took 4 off each;
  // that tick is the first entry.
  EXPECT_EQ(mei.beginning.needs, (NeedValues{70, 70, 70, 70}));
  const std::string game = won ? "GAME 102 62 62 62 72 headturn won" : "GAME 102 62 62 62 52 headturn lost";
  // The closing tick takes 4 from 72 or 52. The diaper change then adds 5 to health (58 to 63) and
  // to satisfaction, and sets comfort to 100, which is what the last CARE line shows.
  const int s = won ? 68 : 48;  // satisfaction after the closing tick
  EXPECT_EQ(
      Described(mei.entries),
      (std::vector<std::string>{"TICK 101 66 66 66 66 E0 0", "CARE 101 66 86 66 66 feed", "TICK 102 62 82 62 62 E0 0",
                                game, "TICK 103 58 58 58 " + std::to_string(s) + " E0 0",
                                "CARE 103 63 58 100 " + std::to_string(s + 5) + " diaper"}));
  EXPECT_EQ(mei.lastAge, 103);
  EXPECT_EQ(mei.lastNeeds, (NeedValues{63, 58, 100, static_cast<std::int16_t>(s + 5)}));
  EXPECT_EQ(mei.lastSaved, kStartSeconds + clock.Now() / 1000);
  EXPECT_EQ(mei.feeds, 1);
  EXPECT_EQ(mei.gamesWon, won ? 1 : 0) << "a game won counts as won, a lost one as lost";
  EXPECT_EQ(mei.gamesLost, won ? 0 : 1);

  // Ticks after the save are not in the diary until the next save, which only adds to the file.
  const std::string firstDiary = ReadBytes(DiaryFile());
  // One tick's time. It raises the age to 104 in memory only, so the file must be byte for byte as
  // before and exactly one record is waiting.
  Advance(15000);
  EXPECT_EQ(ReadBytes(DiaryFile()), firstDiary);
  EXPECT_EQ(Recorder::Instance().Unsaved(), 1u);
  Press(5);
  const std::string secondDiary = ReadBytes(DiaryFile());
  // The old bytes being a prefix of the new ones shows that a save adds to the diary and does not
  // rewrite it.
  EXPECT_TRUE(secondDiary.starts_with(firstDiary));
  // The ticks at ages 101, 102, 103 and 104.
  EXPECT_EQ(Diary().babies[0].ticks, 4);
  EXPECT_EQ(Recorder::Instance().Unsaved(), 0u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(DiaryTest, TheNewBabyDialogBeginsTheDiaryAndItsFirstTickFollows) {
  // The script has to be queued before the program starts, since with no save file the dialog
  // comes up by itself within the first four seconds.
  NameTheNewBaby("Lin");
  StartProgram();
  Advance(4000);
  ASSERT_EQ(dialogs.modalShowings, 1);
  DiaryRead diary = Diary();
  ASSERT_EQ(diary.babies.size(), 1u);
  EXPECT_TRUE(diary.babies[0].beginning.born);
  EXPECT_EQ(diary.babies[0].beginning.name, "Lin");
  EXPECT_EQ(diary.babies[0].beginning.speed, "Normal");
  EXPECT_EQ(diary.babies[0].beginning.age, 1);
  EXPECT_EQ(diary.babies[0].beginning.needs, (NeedValues{55, 55, 55, 55}));
  // The birth is stamped with the wall clock at the moment the dialog is answered, four seconds
  // into the run.
  EXPECT_EQ(diary.babies[0].beginning.time, kStartSeconds + 4);

  // Thirty seconds are two tick intervals, yet a single TICK is expected after them: age 2, with
  // 55 - 4 = 51 for each need.
  Advance(30000);  // the first tick loads the file
  Press(5);
  diary = Diary();
  ASSERT_EQ(diary.babies.size(), 1u) << "the same baby, saved again";
  // The birth and the later save must join into one baby: the second save finds Lin open in the
  // file and adds to it, without a second beginning.
  EXPECT_EQ(Described(diary.babies[0].entries), std::vector<std::string>{"TICK 2 51 51 51 51 E0 0"});
}

TEST_F(DiaryTest, ABabyTakenAwayKeepsItsDiaryAndTheNewOneBeginsItsOwn) {
  ResumeBaby({20, 20, 20, 20}, "Mei", "100");  // 101: 16 each, crying hard
  Press(5);
  // The answers are taken in order. With these two the lost baby is given up, and the dialog named
  // below begins another.
  dialogs.answers.push_back(Ok);      // the loss
  dialogs.answers.push_back(Cancel);  // not the saved baby again
  NameTheNewBaby("Lin");
  // From 16 at age 101 the needs go 12, 8, 4, 0 at ages 102 to 105, and the baby is taken away
  // when all four are gone.
  Advance(4 * 15000);  // 102 .. 105: taken away at 0
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, "養育不當,被法院判決取消監護權...");
  Advance(4000);
  ASSERT_EQ(dialogs.modalShowings, 1);

  // Entries are kept for the baby at index 0, Mei, since the default would keep those of the last
  // one, Lin.
  const DiaryRead diary = Diary(0);
  ASSERT_EQ(diary.babies.size(), 2u);
  const Baby& mei = diary.babies[0];
  EXPECT_EQ(mei.beginning.name, "Mei");
  EXPECT_TRUE(mei.ended);
  EXPECT_EQ(mei.endReason, EndReason::Lost);
  // Four seconds until the resume, four ticks of fifteen seconds, and four more until the dialog
  // was answered: the end is stamped when the next baby begins, not at the moment of the loss.
  EXPECT_EQ(mei.endedAt, kStartSeconds + 4 + 60 + 4);
  // What was not saved is not in the diary: the four ticks up to the loss.
  EXPECT_EQ(Described(mei.entries), std::vector<std::string>{"TICK 101 16 16 16 16 BIGCRY 0"});
  const Baby& lin = diary.babies[1];
  EXPECT_EQ(lin.beginning.name, "Lin");
  EXPECT_TRUE(lin.beginning.born);
  EXPECT_FALSE(lin.ended);
  EXPECT_TRUE(lin.entries.empty()) << "kept for the first baby only";
}

TEST_F(DiaryTest, ABabyTakenAwayAndResumedGoesOnFromItsSaveWithoutTheLostTicks) {
  ResumeBaby({20, 20, 20, 20}, "Mei", "100");
  Press(5);
  dialogs.answers.push_back(Ok);  // the loss
  dialogs.answers.push_back(Ok);  // the saved baby again
  // The lost ticks 102 to 105 were never saved, so they vanish with that run. The baby goes back
  // to 101 and the resume tick makes a new 102 with 12 each, the only 102 the diary may hold.
  Advance(4 * 15000 + 4000);      // lost at 105, resumed from 101: its tick makes 102
  ASSERT_EQ(dialogs.boxes.size(), 3u);
  Press(5);
  const DiaryRead diary = Diary();
  ASSERT_EQ(diary.babies.size(), 1u);
  EXPECT_FALSE(diary.babies[0].ended);
  // Neither the loss nor the ticks before it reached a save, so the diary shows a life that simply
  // goes on.
  EXPECT_FALSE(diary.babies[0].takenAway);
  EXPECT_EQ(Described(diary.babies[0].entries),
            (std::vector<std::string>{"TICK 101 16 16 16 16 BIGCRY 0", "TICK 102 12 12 12 12 BIGCRY 0"}));
}

TEST_F(DiaryTest, ASaveOfAnotherBabyEndsTheOpenDiaryAndBeginsOne) {
  // The diary's open baby is Mei; the save holds Bo, as written by a build without the diary.
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  Press(5);
  // Deleting both forms, setting the globals to null and resetting the Recorder stands for
  // quitting and starting the program again. The pointers must be nulled, as the next start and
  // the teardown look at them. The boxes are cleared so that later counts cover the new run alone.
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
  dialogs.boxes.clear();
  Recorder::Instance().Reset();
  // The save file now holds another baby, with a different name and an age of 300 that cannot
  // follow Mei's 101. The next save has to notice this against the open baby in the file.
  ResumeBaby({50, 50, 50, 50}, "Bo", "300");
  Press(5);
  const DiaryRead diary = Diary(0);
  ASSERT_EQ(diary.babies.size(), 2u);
  // Replaced, not Lost: nothing told the diary what became of Mei, only that another baby now has
  // the save.
  EXPECT_EQ(diary.babies[0].endReason, EndReason::Replaced);
  EXPECT_EQ(diary.babies[1].beginning.name, "Bo");
  EXPECT_EQ(diary.babies[1].beginning.age, 300);
  EXPECT_FALSE(diary.babies[1].beginning.born);
}

TEST_F(DiaryTest, AFailedSaveWritesNoDiaryAndKeepsWhatItWouldHaveWritten) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  Press(5);
  const std::string before = ReadBytes(DiaryFile());
  fs::remove(SaveFile());
  // A rename cannot put a file where a folder stands, which makes the save fail without touching
  // permissions; those would not stop a run as root.
  fs::create_directory(SaveFile());  // the save cannot replace a folder
  Advance(15000);
  Press(5);
  ASSERT_EQ(dialogs.ErrorTexts().size(), 1u);
  // The diary follows the save and never leads it. Had it been written here, it would hold a tick
  // that the save file does not know.
  EXPECT_EQ(ReadBytes(DiaryFile()), before);
  EXPECT_EQ(Recorder::Instance().Unsaved(), 1u);
  fs::remove(SaveFile());
  // The way is free again, so this save writes the tick held back by the failed one too: two ticks
  // in all, the resume tick and the later one.
  Press(5);
  EXPECT_EQ(Diary().babies[0].ticks, 2);
}

// ---- the file under kills and write faults

// Appends batches of five ticks and a save, each following the last one the file holds.
Batch FiveTicks(const Baby* open) {
  // Called by the store with the baby left open in the file, or null when there is none. From null
  // it begins Mei at age 0 with ticks 1 to 5; from a baby last saved at 5 it makes 6 to 10. Times
  // and needs are fixed, so the same open baby gives the same bytes each time, and a test can
  // compare whole files.
  Batch batch;
  const int from = open ? open->lastAge : 0;
  if (!open) batch.begin = Beginning{kStartSeconds, true, 0, {55, 55, 55, 55}, "Mei", "Slow"};
  for (int age = from + 1; age <= from + 5; ++age) {
    batch.entries.push_back({Kind::Tick, 0, false, static_cast<std::int16_t>(age), {50, 50, 50, 50}});
  }
  batch.time = kStartSeconds;
  batch.age = static_cast<std::int16_t>(from + 5);
  batch.needs = {50, 50, 50, 50};
  return batch;
}

// The diary holds whole batches only, ticks 1 .. lastAge one after another.
::testing::AssertionResult WholeBatches(const DiaryRead& diary) {
  // Relies on FiveTicks: a whole batch moves the last age by five and adds five ticks, so an age
  // that is no multiple of five, or a tick count that differs from it, means part of a batch was
  // taken in or one was lost.
  if (diary.state == DiaryRead::State::Damaged) return ::testing::AssertionFailure() << "damaged: " << diary.why;
  // Killed before its first batch was whole, the file reads as begun and empty.
  if (diary.babies.empty()) return ::testing::AssertionSuccess();
  if (diary.babies.size() != 1) return ::testing::AssertionFailure() << diary.babies.size() << " babies";
  const Baby& baby = diary.babies[0];
  if (baby.lastAge % 5 != 0 || baby.ticks != baby.lastAge) {
    return ::testing::AssertionFailure() << baby.ticks << " ticks up to " << baby.lastAge;
  }
  // The entries must be there for this check, so the diary has to be read with the last baby's
  // entries kept, as Diary() does by default. Entry 0 is age 1, entry 1 is age 2, and so on.
  for (std::size_t i = 0; i < baby.entries.size(); ++i) {
    if (baby.entries[i].age != static_cast<int>(i) + 1) return ::testing::AssertionFailure() << "tick " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(DiaryTest, ABatchCutShortAtAnyByteIsLeftOutAndCutAwayByTheNextSave) {
  fs::create_directories(folder);
  // The last two arguments are the place in the file where the batch will stand and whether the
  // diary's first line goes before it. The second batch therefore gets the length of the first as
  // its place, and the open baby has to be read back from the first.
  const std::string first = BatchLines(FiveTicks(nullptr), nullptr, 0, true);
  const Baby afterFirst = ReadDiary(first).babies.at(0);
  const std::string second = BatchLines(FiveTicks(&afterFirst), &afterFirst, first.size(), false);
  // The first batch, with the diary's first line, and one after it.
  struct Case {
    const char* what;
    // whole is what earlier saves left in the file and must survive; next is the append that gets
    // cut.
    std::string whole, next;
  };
  for (const Case& test : {Case{"the first batch", "", first}, Case{"a later batch", first, second}}) {
    // A kill leaves the part written; a power cut may leave a block of zeros after it as well.
    for (std::size_t cut = 0; cut < 2 * test.next.size(); ++cut) {
      const bool zeros = cut >= test.next.size();
      SCOPED_TRACE(std::string(test.what) + " cut after " + std::to_string(cut % test.next.size()) + " bytes" +
                   (zeros ? ", then zeros" : ""));
      WriteBytes(DiaryFile(),
                 test.whole + test.next.substr(0, cut % test.next.size()) + (zeros ? std::string(4096, '\0') : ""));
      const DiaryRead read = ReadDiary(ReadBytes(DiaryFile()));
      ASSERT_TRUE(WholeBatches(read));
      // goodEnd is where the next append may start. It may not pass the end of the last whole
      // batch, or of the first line where there is no batch yet; otherwise the remains of the cut
      // one would stay in the file.
      EXPECT_LE(read.goodEnd, std::max(test.whole.size(), HeaderLine().size()));
      EXPECT_EQ(read.babies.empty() ? 0 : read.babies[0].lastAge, test.whole.empty() ? 0 : 5);
      DiaryStore later(DiaryFilePath());
      // FiveTicks sees the same open baby as before the cut, so after the store has cut the
      // remains away and written again, the file must equal the uncut one to the byte.
      ASSERT_TRUE(later.Append(FiveTicks, kStartSeconds).written);
      EXPECT_EQ(ReadBytes(DiaryFile()), test.whole + test.next);
    }
  }
}

TEST_F(DiaryTest, AKillInMidAppendNeverDamagesWhatEarlierSavesWrote) {
  fs::create_directories(folder);
  // A fixed seed repeats the same delays in each run, though where a kill lands still depends on
  // the machine. The folder is not wiped between attempts, so each child also has to go on from
  // what the earlier kills left.
  std::mt19937 random(21);
  for (int attempt = 0; attempt < 200; ++attempt) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The parent waits for one byte before it starts its delay, so that the time is spent in
    // appends and not in the start of the child. Each side closes the pipe end it does not use.
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      DiaryStore store(DiaryFilePath());
      const ssize_t ignored = write(ready[1], "r", 1);
      (void)ignored;
      // The child appends without end and is stopped only by SIGKILL, which cannot be caught. It
      // must not leave this loop, or a second copy of the test program would run on.
      for (;;) store.Append(FiveTicks, kStartSeconds);
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // A stretch of work as long as a few appends with their syncs, so that the kill lands anywhere
    // in them, also the first one's making of the file.
    volatile unsigned spin = 0;
    // The counter is volatile so that the compiler has to keep the loop; a plain one could be
    // optimised away and every kill would come at once.
    for (unsigned i = std::uniform_int_distribution<unsigned>(0, 8000000)(random); i > 0; --i) spin = spin + 1;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The kill came before the diary was made; there is nothing to check in this round.
    if (!fs::exists(DiaryFile())) continue;
    ASSERT_TRUE(WholeBatches(Diary())) << "after kill " << attempt;
  }
  // No temporary file and nothing set aside may remain: a batch cut short is no damage.
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Lumio.Diary"});
}

TEST_F(DiaryTest, AKillRightAfterTheSavesRenameLeavesAGapThatTheNextResumeMarks) {
  fs::create_directories(folder);
  std::mt19937 random(32);
  int behind = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    SCOPED_TRACE("kill " + std::to_string(attempt));
    // Unlike the test above, each attempt starts from an empty folder, so that the save file and
    // the diary begin together and their ages can be compared.
    fs::remove_all(folder);
    fs::create_directories(folder);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      DiaryStore store(DiaryFilePath());
      const ssize_t ignored = write(ready[1], "r", 1);
      (void)ignored;
      // Each save as the save button makes it: the save file replaced, then the diary appended.
      for (int age = 5;; age += 5) {
        // The save file's lines are the age, the four needs, the name and the speed. Its age goes
        // up by five with each round, as FiveTicks does, so with both steps done the two files
        // agree; a kill between them leaves the save five ahead.
        ReplaceFileWhole(SaveFile().string(), std::to_string(age) + "\r\n50\r\n50\r\n50\r\n50\r\nMei\r\nSlow\r\n");
        store.Append(FiveTicks, kStartSeconds);
      }
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Once the first save is there, a while of up to some ten saves.
    for (int wait = 0; wait < 2000 && !fs::exists(SaveFile()); ++wait) usleep(1000);
    volatile unsigned spin = 0;
    for (unsigned i = std::uniform_int_distribution<unsigned>(0, 3000000)(random); i > 0; --i) spin = spin + 1;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!fs::exists(SaveFile())) continue;
    // stoi stops at the end of the first line, which is the age.
    const int saved = std::stoi(ReadBytes(SaveFile()));
    const DiaryRead killed = Diary();
    ASSERT_TRUE(WholeBatches(killed));
    // True when the save is ahead of the diary: its batch is missing or cut short, or there is no
    // baby in it yet.
    const bool ahead = killed.babies.empty() || killed.babies[0].lastAge != saved;
    behind += ahead;

    // The next run resumes the save file's baby.
    delete Form2;
    // A new run on the files just as the kill left them. Form2 and Form1 are deleted and nulled
    // and the Recorder forgets, so all that is known comes from the disk.
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    dialogs.boxes.clear();
    Recorder::Instance().Reset();
    StartProgram();
    Advance(4000);
    Press(5);
    const DiaryRead diary = Diary();
    ASSERT_EQ(diary.state, DiaryRead::State::Whole) << diary.why;
    ASSERT_EQ(diary.babies.size(), 1u);
    const Baby& mei = diary.babies[0];
    // Say the save holds 25 and the diary ends at 20. The resume marks a gap that brings the diary
    // to 25, and the resume tick makes 26, in age and in life alike.
    EXPECT_EQ(mei.lastAge, saved + 1) << "the resume tick after the save file's age";
    EXPECT_EQ(mei.lastLife, saved + 1) << "the ticks of the gap counted";
    // With no baby in the diary there is nothing for a gap to follow: the baby is then begun from
    // the save's own figures and no gap is counted.
    EXPECT_EQ(mei.gaps, ahead && !killed.babies.empty() ? 1 : 0) << "a gap where the diary was behind, only there";
  }
  // Without at least one kill in that short stretch, the expectations about gaps would have passed
  // without being put to the test.
  EXPECT_GT(behind, 0) << "no kill fell between the save and the diary";
}

TEST_F(DiaryTest, ADiaryThatCannotBeWrittenKeepsItsEarlierBytesAndTriesAgainAtTheNextSave) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  Press(5);
  const std::string before = ReadBytes(DiaryFile());
  for (int tick = 0; tick < 3; ++tick) {
    // Each round adds one tick that cannot reach the file. The size limit is made after it and
    // ends with the round, so it holds for the save alone.
    Advance(15000);
    // Room for the save file, not for the diary's new records: the save works, the diary does not.
    FileSizeLimit limit(before.size() + 40);
    // The save file is short enough to fit under the limit, while the diary would have to grow by
    // more than the 40 bytes allowed.
    Press(5);
  }
  EXPECT_TRUE(dialogs.ErrorTexts().empty()) << "the save itself worked";
  EXPECT_EQ(ReadBytes(DiaryFile()), before);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"Lumio.Diary", "Lumio.Lst"}));
  ASSERT_EQ(reports.size(), 1u) << "told once, not at every save";
  EXPECT_NE(reports[0].find("寶寶日記 " + DiaryFile().string() + " 現在無法寫入"), std::string::npos) << reports[0];
  // Going past a file size limit raises SIGXFSZ. None may be left pending, or it would strike as
  // soon as the signal is unblocked.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGXFSZ));

  // The first save outside the limit writes all that was held back.
  Press(5);
  EXPECT_EQ(Diary().babies[0].ticks, 4) << "the resume tick and the three kept in memory";
}

TEST_F(DiaryTest, AFullDiskOrAReadOnlyFileSystemLeavesTheDiaryAsItWas) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  Press(5);
  Advance(15000);
  const std::string before = ReadBytes(DiaryFile());
  // Each round runs in a child forked from the same state, so the Recorder's count and the reports
  // begin alike in both.
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The mounts are made in a child with a mount namespace of its own and go away with it. A
    // gtest assertion failing there would not reach the parent, so the child sends its findings
    // back as text through the pipe.
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      std::string result;
      // Read before the mount, because the tmpfs then covers the folder and its files.
      const std::string saveBytes = ReadBytes(SaveFile());
      // Root needs only a new mount namespace; another user first needs a user namespace to be
      // allowed to mount. Making the tree private keeps the tmpfs from showing up outside. Where
      // the system permits none of this, the test is skipped.
      if (unshare(geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
        result = "skip";
      } else {
        WriteBytes(SaveFile(), saveBytes);
        WriteBytes(DiaryFile(), before);
        // The files are written while the file system still takes them; only then is it made
        // read-only or filled up.
        if (readOnly) {
          mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        } else {
          const int filler = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
          const std::string block(4096, 'f');
          // Whole blocks first, then single bytes until not even one more goes in, so that no
          // partly used block is left in the filler.
          while (write(filler, block.data(), block.size()) > 0) {
          }
          while (write(filler, block.data(), 1) > 0) {
          }
          close(filler);
        }
        // More than the room left in the file's last page, so that the disk's being full counts.
        for (int tick = 0; tick < 200; ++tick) Recorder::Instance().Tick(false, false);
        Recorder::Instance().Saved();  // as if the save had got through
        // Reports and waiting records are given along with the bytes: the diary has to be
        // unchanged, the player told once, and nothing dropped.
        result = ReadBytes(DiaryFile()) == before ? "unchanged" : "changed";
        result += " " + std::to_string(reports.size()) + " " + std::to_string(Recorder::Instance().Unsaved());
      }
      const ssize_t ignored = write(report[1], result.data(), result.size());
      (void)ignored;
      // _exit ends the child without running the destructors and exit handlers it has copied from
      // the parent, the test framework's among them.
      _exit(0);
    }
    // The parent has to close its own writing end first; while it is open, the read below would
    // never see the end of the pipe and would wait for good.
    close(report[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
    close(report[0]);
    waitpid(child, nullptr, 0);
    if (result == "skip") GTEST_SKIP() << "no mount namespace here";
    // 201 is the tick at age 102, made before the fork, plus the 200 recorded in the child. The
    // resume tick at 101 was saved at the start and does not count.
    EXPECT_EQ(result, "unchanged 1 201");
  }
}

// ---- what a player would meet if a recorded moment went wrong

TEST_F(DiaryTest, EachCareAndEventIsRecordedAsItself) {
  // Needs low enough for every care to do what it is for, not so low that the baby cries.
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  // Set after the resume, so the first tick still has event 0. The next one takes 4 as usual and
  // 10 more for the fall from health, comfort and satisfaction, but not from food: 66 becomes 52,
  // 62, 52, 52.
  DrawEventNumber = [] { return 12; };  // fallen out of bed: the last event there is
  Advance(15000);
  // The four cares follow with no tick between them, so each line can be worked out from the one
  // before: food +20, then health +5, comfort 100 and satisfaction +5, then satisfaction +20, then
  // health +30.
  Press(1);  // fed
  Press(2);  // changed
  Press(6);  // hugged
  Press(7);  // the doctor: health under 80
  Press(5);
  const DiaryRead diary = Diary();
  const Baby& mei = diary.babies.at(0);
  EXPECT_EQ(Described(mei.entries),
            (std::vector<std::string>{"TICK 101 66 66 66 66 E0 0", "TICK 102 52 62 52 52 E12 0",  // fell: -10
                                      "CARE 102 52 82 52 52 feed", "CARE 102 57 82 100 57 diaper",
                                      "CARE 102 57 82 100 77 hug", "CARE 102 87 82 100 77 doctor"}));
  ASSERT_EQ(mei.entries.size(), 6u);
  EXPECT_EQ(mei.entries[4].kind, Kind::Care);
  // what means something different for each kind, an event for a tick and a care for a care, so
  // kind is checked along with it.
  EXPECT_EQ(mei.entries[4].what, static_cast<std::uint8_t>(Care::Hug));
  EXPECT_EQ(mei.entries[5].what, static_cast<std::uint8_t>(Care::Doctor));
  EXPECT_EQ(mei.doctorVisits, 1);
  EXPECT_EQ(mei.feeds, 1);
}

TEST_F(DiaryTest, ATickIsRecordedWithItsNeedsFlooredAndTakenAwayOnlyWhenAllAreGone) {
  struct Case {
    const char* what;
    std::array<std::int16_t, 4> saved;  // the resume tick takes 4 off each, the next another 4
    std::string tick;                   // the second tick as the diary holds it
    bool lost;
  };
  const std::vector<Case> cases = {
      {"all four below zero, floored", {6, 7, 5, 6}, "TICK 102 0 0 0 0 BIGCRY 1", true},
      {"health alone below zero", {7, 58, 58, 58}, "TICK 102 0 50 50 45 BIGCRY 0", false},
      {"satisfaction alone left", {6, 6, 6, 13}, "TICK 102 0 0 0 5 BIGCRY 0", false},
  };
  // First row: 6, 7, 5, 6 become 2, 3, 1, 2 at the resume tick and would be -2, -1, -3, -2 at the
  // next; the diary holds 0 for each, and the baby is lost. Last row: 13 becomes 9 and then 5, and
  // that one need above zero keeps the baby.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The folder is emptied and the program started anew for each row, so that entry 0 is the
    // resume tick and entry 1 the tick in question.
    fs::remove_all(folder);
    Recorder::Instance().Reset();
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    dialogs.boxes.clear();
    ResumeBaby({test.saved[0], test.saved[1], test.saved[2], test.saved[3]}, "Mei", "100");
    Advance(15000);
    Recorder::Instance().Saved();  // as the save button would, had the loss let it
    const DiaryRead diary = Diary();
    const Baby& mei = diary.babies.at(0);
    ASSERT_EQ(mei.entries.size(), 2u);
    EXPECT_EQ(Unsealed(EntryLine(mei.entries[1])), test.tick);
    // The flag comes from the needs at the tick itself, not from any box the player answered.
    EXPECT_EQ(mei.takenAway, test.lost);
    dialogs.boxes.clear();
  }
}

TEST_F(DiaryTest, TheNewBabyDialogBeginsNoDiaryWhenItsSaveCannotBeWritten) {
  NameTheNewBaby("Lin");
  // Makes the data folder as well as the one that takes the save file's place.
  fs::create_directories(SaveFile());  // no file can replace a folder
  StartProgram();
  Advance(4000);
  ASSERT_EQ(dialogs.modalShowings, 1);
  ASSERT_FALSE(dialogs.ErrorTexts().empty()) << "the save failed";
  // The diary may begin only after the baby's save has got through.
  EXPECT_FALSE(fs::exists(DiaryFile())) << "a diary begun for a baby that was never saved";
}

TEST_F(DiaryTest, ASaveCutShortThenTheDiaryOpenedThenASaveKeepsEveryBaby) {
  ResumeBaby({20, 20, 20, 20}, "Mei", "100");
  Press(5);
  dialogs.answers.push_back(Ok);
  dialogs.answers.push_back(Cancel);
  NameTheNewBaby("Lin");
  // Four ticks to the loss, four seconds to the dialog, then thirty seconds that give Lin one
  // tick. The save after it makes the diary hold two babies, the second one open.
  Advance(4 * 15000 + 4000 + 30000);  // Mei lost, Lin born and ticked once
  Press(5);
  ASSERT_EQ(Diary().babies.size(), 2u);
  // A save of Lin's cut short by a kill: the first half of its batch.
  const std::string whole = ReadBytes(DiaryFile());
  const Baby lin = Diary().babies.at(1);
  // Built from Lin as read back and placed at the file's end, these are the bytes an append would
  // have started to write.
  const std::string next = BatchLines(FiveTicks(&lin), &lin, whole.size(), false);
  WriteBytes(DiaryFile(), whole + next.substr(0, next.size() / 2));
  // Opening the window reads the file through the program's own way, which also sets damaged
  // diaries aside. A batch cut short must not be taken for damage here, or both babies would
  // vanish from the diary.
  DiaryWindow* window = OpenDiaryWindow();
  EXPECT_EQ(window->Babies()->count(), 2);
  window->close();
  Advance(15000);
  Press(5);
  const DiaryRead diary = Diary();
  ASSERT_EQ(diary.state, DiaryRead::State::Whole) << diary.why;
  ASSERT_EQ(diary.babies.size(), 2u) << "every earlier baby still there";
  EXPECT_EQ(diary.babies[0].beginning.name, "Mei");
  // The tick before the cut and the one after it; nothing of the half batch counts.
  EXPECT_EQ(diary.babies[1].ticks, 2);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"Lumio.Diary", "Lumio.Lst"})) << "nothing set aside";
}

TEST_F(DiaryTest, AHeaderOnlyDiaryGetsItsFirstBatchAfterItsFirstLine) {
  fs::create_directories(folder);
  // A first line with nothing after it is a diary that is begun and empty. In the old form it must
  // end up as today's, so both files come out equal to the byte.
  for (const std::string& header : {HeaderLine(), OldHeaderLine()}) {
    SCOPED_TRACE(header);
    WriteBytes(DiaryFile(), header);
    DiaryStore store(DiaryFilePath());
    ASSERT_TRUE(store.Append(FiveTicks, kStartSeconds).written);
    EXPECT_EQ(ReadBytes(DiaryFile()),
              HeaderLine() + BatchLines(FiveTicks(nullptr), nullptr, HeaderLine().size(), false));
  }
}

// Counts the syncs of folders, and makes none fail.
class FolderSyncs : public FileCalls {
 public:
  // Puts itself in place of the file calls for as long as it lives; the destructor brings back the
  // usual ones. Two such objects must not be alive at once, since the first to go would undo the
  // other.
  FolderSyncs() { UseFileCalls(this); }
  ~FolderSyncs() override { UseFileCalls(nullptr); }
  int Sync(int fd) override {
    // The descriptor says whether it is a folder. Syncs of files are passed on uncounted, and the
    // real sync is made in either case.
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) ++folders;
    return FileCalls::Sync(fd);
  }
  int folders = 0;
};

TEST_F(DiaryTest, AnEarlierSetAsideOfTheSameSecondIsKeptAndTheFolderIsSyncedAfterEach) {
  fs::create_directories(folder);
  std::vector<std::string> asides;
  // Both rounds append with the same time. A name for the set-aside file made from the seconds
  // alone would be the same twice, and the second rename would wipe out the first file.
  for (const char* foreign : {"first foreign file\n", "second foreign file\n"}) {
    WriteBytes(DiaryFile(), foreign);
    DiaryStore store(DiaryFilePath());
    FolderSyncs syncs;
    const DiaryStore::Outcome outcome = store.Append(FiveTicks, kStartSeconds);  // both in the same second
    ASSERT_TRUE(outcome.written);
    asides.push_back(outcome.setAsideAs);
    // A rename or a new file is only lasting once the folder that names it is synced, so the count
    // is two where both happen.
    EXPECT_EQ(syncs.folders, 2) << "after the set-aside's rename, and after the new diary's making";
  }
  ASSERT_NE(asides[0], asides[1]);
  EXPECT_EQ(ReadBytes(asides[0]), "first foreign file\n");
  EXPECT_EQ(ReadBytes(asides[1]), "second foreign file\n");
  // With no file in the way there is nothing to set aside: one folder sync is left, for the new
  // name.
  fs::remove(DiaryFile());
  DiaryStore store(DiaryFilePath());
  FolderSyncs syncs;
  ASSERT_TRUE(store.Append(FiveTicks, kStartSeconds).written);
  EXPECT_EQ(syncs.folders, 1) << "a new diary's name lasts through a power cut";
}

// ---- a damaged or foreign diary

TEST_F(DiaryTest, ADamagedOrForeignDiaryIsSetAsideReportedOnceAndANewOneBegun) {
  const std::string babyLine = BeginningLine({kStartSeconds, true, 1, {55, 55, 55, 55}, "Mei", "Slow"});
  const std::string rest =
      EntryLine({Kind::Tick, 3, false, 2, {50, 50, 50, 50}}) + SaveLine(kStartSeconds, 2, {50, 50, 50, 50});
  // In the old form, and in today's.
  const std::string good = OldHeaderLine() + babyLine + rest;
  // The same small life as above in today's form: a birth, one tick with event 3 and one feed,
  // which today's writer packs into the save's own line.
  Batch batch;
  batch.begin = Beginning{kStartSeconds, true, 1, {55, 55, 55, 55}, "Mei", "Slow"};
  batch.entries = {{Kind::Tick, 3, false, 2, {50, 50, 50, 50}}, {Kind::Care, 0, false, 2, {50, 70, 50, 50}}};
  batch.time = kStartSeconds;
  batch.age = 2;
  batch.needs = {50, 70, 50, 50};
  const std::string today = BatchLines(batch, nullptr, 0, true);
  // The text to replace must occur in the bytes. If a change of the format made it disappear, find
  // would give npos and replace would throw, so a case cannot quietly turn into an undamaged file.
  auto replaced = [](std::string bytes, const std::string& from, const std::string& to) {
    return bytes.replace(bytes.find(from), from.size(), to);
  };
  // The last line's checksum made right again for its altered text.
  auto resealed = [](std::string bytes) {
    // end is the last newline, start the first byte of the last line, and the text stops nine
    // bytes before end, ahead of the space and eight digits. For "AB 12345678" and its newline,
    // end is 11 and the text is the first 11 - 9 = 2 bytes.
    const std::size_t end = bytes.size() - 1, start = bytes.rfind('\n', end - 1) + 1;
    const std::string text = bytes.substr(start, end - 9 - start);
    char crc[9];
    // With a checksum that fits, the reader can refuse the line only for what it says, which is
    // what these cases are about.
    std::snprintf(crc, sizeof crc, "%08x", Crc32(text));
    return bytes.substr(0, start) + text + " " + crc + "\n";
  };
  struct Case {
    const char* what;
    std::string bytes;
    // False for files that a broken-off write may leave behind: they are cut back and gone on
    // with, and the player is told nothing.
    bool setAside;
  };
  const std::vector<Case> cases = {
      {"another program's file", "[settings]\nvolume=3\n", true},
      {"binary bytes",
       std::string("\x7f"
                   "ELF\0\1\2\n\3",
                   9),
       true},
      {"a number altered", replaced(good, "TICK 2 50", "TICK 2 90"), true},
      {"its first record lost", OldHeaderLine() + rest, true},
      {"today's: its baby's line altered", replaced(today, "born 1 55", "born 1 95"), true},
      {"today's: a record no writer makes, sealed anew", resealed(replaced(today, "pBb", "pB|")), true},
      {"today's: a save that does not count its records", resealed(replaced(today, " 23 2 ", " 23 1 ")), true},
      {"today's: its baby lost", replaced(today, BeginningLine(*batch.begin), ""), true},
      {"today's: a batch cut short", today + BatchLines(batch, nullptr, today.size(), false).substr(0, 70), false},
      {"today's: the first line cut short", HeaderLine().substr(0, 9), false},
      {"a record in the middle cut", replaced(good, "E3 0", "E"), true},
      {"the first line cut short while begun", "LUMIO-DIA", false},
      {"empty", "", false},
      {"a batch cut short", good + "TICK 3 46 46", false},
  };
  // Each row is a run of its own, from an empty folder, with nothing told before.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(folder);
    reports.clear();
    dialogs.boxes.clear();
    Recorder::Instance().Reset();
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    ResumeBaby({70, 70, 70, 70}, "Mei", "100");
    // Written after the resume, so the bad file is first met when saving. The second save then
    // shows that the new diary is taken as good and nothing is reported again.
    WriteBytes(DiaryFile(), test.bytes);
    Press(5);
    Advance(15000);
    Press(5);

    EXPECT_TRUE(dialogs.ErrorTexts().empty()) << "the game goes on as always";
    EXPECT_TRUE(ReadBytes(SaveFile()).starts_with("102\r\n"));
    const DiaryRead diary = Diary();
    ASSERT_EQ(diary.state, DiaryRead::State::Whole) << diary.why;
    std::vector<std::string> files = FilesIn(folder);
    if (test.setAside) {
      // The diary, the file set aside and the save file, in the order of their names, which puts
      // the set-aside one in the middle.
      ASSERT_EQ(files.size(), 3u);
      const std::string aside = files[1];
      EXPECT_TRUE(aside.starts_with("Lumio.Diary.damaged-")) << aside;
      EXPECT_EQ(ReadBytes(folder / aside), test.bytes) << "kept as it was";
      EXPECT_EQ(reports, std::vector<std::string>{
                             SetAsideSentence(DiaryFile().string(), (folder / aside).string()).toStdString()});
      ASSERT_EQ(diary.babies.size(), 1u);
      // The new diary cannot know of the birth that the damaged one recorded, so the baby is begun
      // from its save.
      EXPECT_FALSE(diary.babies[0].beginning.born) << "begun anew for the baby there is";
    } else {
      EXPECT_EQ(files, (std::vector<std::string>{"Lumio.Diary", "Lumio.Lst"}));
      EXPECT_TRUE(reports.empty());
    }
    ASSERT_FALSE(diary.babies.empty());
    // The resume made 101 and the tick 102, whether the old diary was gone on with or a new one
    // begun.
    EXPECT_EQ(diary.babies.back().lastAge, 102);
  }
  const std::string sentence = SetAsideSentence("/d/Lumio.Diary", "/d/Lumio.Diary.damaged-1").toStdString();
  EXPECT_EQ(sentence,
            "寶寶日記 /d/Lumio.Diary 已損壞或不是 Lumio 的日記，已改名為 /d/Lumio.Diary.damaged-1 "
            "保留下來，並開始一本新的日記。");
}

TEST_F(DiaryTest, AnOldDamagedDiaryFoundAtResumeIsSetAsideAndTold) {
  fs::create_directories(folder);
  // Each line has a right checksum; the damage is in the order, a save without a baby before it.
  const std::string damaged = OldHeaderLine() + SaveLine(kStartSeconds, 1, {55, 55, 55, 55});  // no baby's
  WriteBytes(DiaryFile(), damaged);
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  // Told at the resume, before any save.
  ASSERT_EQ(reports.size(), 1u);
  const std::vector<std::string> files = FilesIn(folder);
  // The set-aside file and the save file; a new diary is not made until there is something to save
  // in it.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].starts_with("Lumio.Diary.damaged-")) << files[0];
  EXPECT_EQ(ReadBytes(folder / files[0]), damaged);
  Press(5);
  EXPECT_EQ(Diary().babies.size(), 1u) << "a new diary begun at the save";
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(DiaryTest, AFifoOrAFolderInTheDiarysPlaceIsLeftAloneAndNeverWaitedFor) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  // Opening a FIFO to read waits until someone writes to it. If the program opened it so, the save
  // button would hang here and the test would never end.
  ASSERT_EQ(mkfifo(DiaryFile().c_str(), 0600), 0);
  Press(5);
  Press(5);
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(DiaryFile())));
  // Two saves, one report.
  EXPECT_EQ(reports.size(), 1u);
  DiaryWindow* window = OpenDiaryWindow();
  EXPECT_EQ(window->Babies()->count(), 0);
  fs::remove(DiaryFile());
  // A folder in its place next. It too is neither read, moved away nor written, and the game goes
  // on.
  fs::create_directory(DiaryFile());
  Press(5);
  EXPECT_TRUE(fs::is_directory(DiaryFile()));
  // The one record is the resume tick, which none of the three saves could write.
  EXPECT_EQ(Recorder::Instance().Unsaved(), 1u) << "kept for a save that can write it";
}

// Another user, whom files can be given to when the tests run as root.
constexpr uid_t kSomeoneElse = 65534;
// lchown changes a link itself, not what it points to; the cases with a link of someone else's
// depend on that. False means it could not be done, which is the normal result when not run as
// root.
bool GiveAway(const fs::path& path) { return geteuid() == 0 && lchown(path.c_str(), kSomeoneElse, kSomeoneElse) == 0; }

TEST_F(DiaryTest, TheDiaryIsReadAndWrittenOnlyWhereTheSaveWouldBe) {
  // The links of the cases below lead into this folder, which is made anew for each one.
  const fs::path elsewhere = workDir / "elsewhere";
  Batch first;
  first.begin = Beginning{kStartSeconds, true, 1, {55, 55, 55, 55}, "Mei", "Slow"};
  first.time = kStartSeconds;
  first.age = 1;
  first.needs = {55, 55, 55, 55};
  const std::string kept = BatchLines(first, nullptr, 0, true);
  struct Case {
    const char* what;
    std::function<bool()> make;  // false: it needs rights the test does not have
    std::function<std::string()> refusal;
    fs::path kept;  // the file that must stay as it was
  };
  const std::vector<Case> cases = {
      {"the diary is someone else's", [&] { return GiveAway(DiaryFile()); },
       [&] { return NotYoursText(DiaryFile().string()); }, DiaryFile()},
      {"the diary links into a folder open to all",
       [&] {
         // Mode 01777 is that of a shared temporary folder. Although the file in it is the
         // player's own, others can write to the folder, so the diary is refused and the text
         // names the folder.
         fs::permissions(elsewhere, fs::perms(01777));
         WriteBytes(elsewhere / "diary", kept);
         fs::remove(DiaryFile());
         fs::create_symlink(elsewhere / "diary", DiaryFile());
         return true;
       },
       [&] { return OthersMayWriteText(elsewhere.string()); }, elsewhere / "diary"},
      {"the diary links to someone else's file",
       [&] {
         WriteBytes(elsewhere / "diary", kept);
         fs::remove(DiaryFile());
         fs::create_symlink(elsewhere / "diary", DiaryFile());
         return GiveAway(elsewhere / "diary");
       },
       [&] { return NotYoursText((elsewhere / "diary").string()); }, elsewhere / "diary"},
      {"the diary links on through someone else's link in a folder open to all",
       [&] {
         // Two links in a row: the diary's own leads to one in a folder open to all, and that one
         // to a file of the player's. Only the link in the middle belongs to someone else, so
         // checking the first link and the final file is not enough.
         WriteBytes(elsewhere / "notes.txt", kept);
         fs::create_directories(elsewhere / "shared");
         fs::permissions(elsewhere / "shared", fs::perms(0777));
         fs::create_symlink(elsewhere / "notes.txt", elsewhere / "shared" / "diary");
         fs::remove(DiaryFile());
         fs::create_symlink(elsewhere / "shared" / "diary", DiaryFile());
         return GiveAway(elsewhere / "shared" / "diary");
       },
       [&] { return NotYoursText((elsewhere / "shared" / "diary").string()); }, elsewhere / "notes.txt"},
      {"the diary links on through the player's own link in a folder open to all",
       [&] {
         // The same chain with each link the player's own. It is still refused, now because of the
         // folder the second link lies in.
         WriteBytes(elsewhere / "notes.txt", kept);
         fs::create_directories(elsewhere / "shared");
         fs::permissions(elsewhere / "shared", fs::perms(0777));
         fs::create_symlink(elsewhere / "notes.txt", elsewhere / "shared" / "diary");
         fs::remove(DiaryFile());
         fs::create_symlink(elsewhere / "shared" / "diary", DiaryFile());
         return true;
       },
       [&] { return OthersMayWriteText((elsewhere / "shared").string()); }, elsewhere / "notes.txt"},
  };
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Recorder::Instance().Reset();  // each case a run of its own, told afresh
    reports.clear();
    // One tick after the Recorder's reset gives exactly one waiting record, whatever the cases
    // before it left.
    Advance(15000);
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    WriteBytes(DiaryFile(), kept);
    // A case that needs root is passed over; the others still run.
    if (!test.make()) continue;  // giving files to another user needs root
    Press(5);
    Press(5);
    EXPECT_TRUE(dialogs.ErrorTexts().empty()) << "the save itself is the player's";
    // The bytes are read where the links lead in the end. A diary written through them, or set
    // aside under another name, would show here.
    EXPECT_EQ(ReadBytes(test.kept), kept) << "neither written nor set aside";
    ASSERT_EQ(reports.size(), 1u) << "told once";
    EXPECT_NE(reports[0].find(test.refusal()), std::string::npos) << reports[0];
    // The window has to keep to the same rule as the save, or it would show a diary that the save
    // refuses to write.
    EXPECT_EQ(OpenDiaryWindow()->Babies()->count(), 0) << "nor read";
    delete OpenedDiaryWindow();
    EXPECT_EQ(Recorder::Instance().Unsaved(), 1u) << "kept for a save that can write it";
  }
}

// Makes the diary's writes or syncs fail; a write may first get half of its bytes through.
class FailingDiaryCalls : public FileCalls {
 public:
  // failing is one of the words "write", "half a write" or "sync"; anything else lets all calls
  // through. As with FolderSyncs, the calls are replaced only while the object lives.
  FailingDiaryCalls(fs::path diary, std::string failing) : diary_(std::move(diary)), failing_(std::move(failing)) {
    UseFileCalls(this);
  }
  ~FailingDiaryCalls() override { UseFileCalls(nullptr); }
  ssize_t Write(int fd, const void* bytes, std::size_t count) override {
    if (!IsDiary(fd)) return FileCalls::Write(fd, bytes, count);
    // The first write gets half of its bytes to the disk and says so, as a disk about to fill up
    // does; the writer then tries the rest and gets ENOSPC. This leaves a torn batch for the store
    // to cut away. A write of a single byte cannot be halved and fails at once.
    if (failing_ == "half a write" && count > 1 && !halfDone_) {
      halfDone_ = true;
      return FileCalls::Write(fd, bytes, count / 2);
    }
    if (failing_ == "write" || failing_ == "half a write") return errno = ENOSPC, -1;
    return FileCalls::Write(fd, bytes, count);
  }
  int Sync(int fd) override {
    // The bytes are already in the file when this fails, so the store must take back an append
    // that looks complete.
    if (failing_ == "sync" && IsDiary(fd)) return errno = EIO, -1;
    return FileCalls::Sync(fd);
  }

 private:
  // A write has only a descriptor, not a name. Device and inode together tell whether it is the
  // diary, so the save file's writes go through untouched. If the diary does not exist, nothing
  // counts as it.
  bool IsDiary(int fd) const {
    struct stat info {};
    struct stat diary {};
    return fstat(fd, &info) == 0 && stat(diary_.c_str(), &diary) == 0 && info.st_ino == diary.st_ino &&
           info.st_dev == diary.st_dev;
  }
  fs::path diary_;
  std::string failing_;
  // Makes the half write happen once; each later write to the diary fails outright.
  bool halfDone_ = false;
};

TEST_F(DiaryTest, AWriteOrSyncOfTheDiaryThatFailsCutsItBackAndKeepsTheRecordsForTheNextSave) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  Press(5);
  // The resume tick is saved before the loop. Each case adds one tick, so the saves that get
  // through must leave 2, 3 and 4.
  int ticks = 1;
  for (const char* failing : {"write", "half a write", "sync"}) {
    SCOPED_TRACE(failing);
    Recorder::Instance().Reset();  // each case a run of its own, told afresh
    reports.clear();
    const std::string before = ReadBytes(DiaryFile());
    {
      // In a block of its own, so that the usual calls are back before the last save of the round,
      // which has to succeed.
      FailingDiaryCalls calls(DiaryFile(), failing);
      Advance(15000);
      Press(5);
    }
    EXPECT_TRUE(dialogs.ErrorTexts().empty()) << "the save itself worked";
    // Equal bytes in all three cases, also after the failed sync, where the whole batch had been
    // written.
    EXPECT_EQ(ReadBytes(DiaryFile()), before);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("現在無法寫入"), std::string::npos) << reports[0];
    EXPECT_EQ(Recorder::Instance().Unsaved(), 1u);
    Press(5);
    const DiaryRead read = Diary();
    ASSERT_EQ(read.babies.size(), 1u);
    EXPECT_EQ(read.babies[0].ticks, ++ticks) << "with the tick kept in memory";
  }
}

TEST_F(DiaryTest, OpeningTheDiaryOnADamagedFileSetsItAsideToo) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  // Nothing has been saved yet in this run, so the window is the first to meet the bad file.
  WriteBytes(DiaryFile(), "not a diary\n");
  DiaryWindow* window = OpenDiaryWindow();
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(window->Babies()->count(), 0);
  // Moved away and not replaced: opening the window has no baby's records to write, so a new diary
  // waits for the next save.
  EXPECT_FALSE(fs::exists(DiaryFile()));
  window->Reload();
  EXPECT_EQ(reports.size(), 1u) << "reported once";
}

// ---- the days' summaries and the chart, drawn offscreen

Entry Tick(int age, NeedValues needs, std::uint8_t what = 0) {
  return {Kind::Tick, what, false, static_cast<std::int16_t>(age), needs};
}
Entry Cared(int age, Care care, NeedValues needs) {
  return {Kind::Care, static_cast<std::uint8_t>(care), false, static_cast<std::int16_t>(age), needs};
}
Entry Played(int age, bool won) { return {Kind::Game, 0, won, static_cast<std::int16_t>(age), {50, 50, 50, 50}}; }

TEST(DaySummaries, CountEachDaysKindsAndHoldTheNeedsAsTheGameShowsThem) {
  const std::vector<Entry> entries = {
      Tick(0, {80, 60, 40, 20}),
      Cared(0, Care::Feed, {80, 130, 40, 20}),  // a care before the tick caps it: not a need of the day
      Tick(1, {90, 100, 30, 10}, kCried),
      Tick(2, {-5, 105, 50, 0}, kCriedHard),  // out of range either way: shown as 0 and 100
      Cared(2, Care::Doctor, {120, 100, 50, 0}),
      Played(3, true),
      Played(4, false),
      Tick(16, {10, 20, 30, 40}),  // the second day
      Cared(17, Care::Hug, {10, 20, 30, 60}),
      Tick(40, {50, 50, 50, 50}),  // the third day, none between
      Tick(5, {70, 70, 70, 70}),   // a resumed baby gone back to its first day
  };
  // The entries are grouped by age / 16: ages 0 to 15 make day 0, 16 to 31 day 1 and 40 falls on
  // day 2. The last tick, age 5, goes back into day 0, which therefore has four ticks, and there
  // are three days and no fourth.
  const std::vector<DaySummary> days = SummariseDays(entries);
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0].day, 0);
  EXPECT_EQ(days[1].day, 1);
  EXPECT_EQ(days[2].day, 2);
  const DaySummary& first = days[0];
  EXPECT_EQ(first.ticks, 4);
  // The two kinds of crying are counted apart; a hard cry does not also count as a cry.
  EXPECT_EQ(first.cries, 1);
  EXPECT_EQ(first.hardCries, 1);
  EXPECT_EQ(first.feeds, 1);
  EXPECT_EQ(first.doctorVisits, 1);
  EXPECT_EQ(first.gamesWon, 1);
  EXPECT_EQ(first.gamesLost, 1);
  // Health over the ticks alone is 80, 90, 0 (for -5) and 70, a mean of 60; the doctor's 120 is
  // left out. Each value is brought into 0 to 100 before it is added, not the mean afterwards.
  EXPECT_EQ(first.needs[0], (NeedDay{0, 90, (80 + 90 + 0 + 70) / 4.0f}));
  // 60, 100, 100 (for 105) and 70 give 82.5. The 130 that the feed left does not count.
  EXPECT_EQ(first.needs[1], (NeedDay{60, 100, (60 + 100 + 100 + 70) / 4.0f}));
  EXPECT_EQ(first.needs[3], (NeedDay{0, 70, (20 + 10 + 0 + 70) / 4.0f}));
  EXPECT_EQ(days[1].ticks, 1);
  EXPECT_EQ(days[1].needs[3], (NeedDay{40, 40, 40}));
  for (const DaySummary& day : days) {
    for (const NeedDay& need : day.needs) {
      EXPECT_GE(need.min, 0);
      EXPECT_LE(need.max, 100);
      EXPECT_LE(need.mean, 100);
    }
  }
  EXPECT_TRUE(SummariseDays({}).empty());
  // A day of cares alone has no needs to show.
  const std::vector<DaySummary> caresOnly = SummariseDays({Cared(3, Care::Feed, {130, 130, 130, 130})});
  ASSERT_EQ(caresOnly.size(), 1u);
  EXPECT_EQ(caresOnly[0].ticks, 0);
  EXPECT_EQ(caresOnly[0].feeds, 1);
}

// A life of `count` days: every need between low and high within each day, means at mid; every
// third day a cry, a feed every day, the doctor and a game now and then.
std::vector<DaySummary> Days(int count, int low = 20, int high = 90) {
  // The counts follow from the day's number, so a test can pick a day with just the mark it wants:
  // day 0 has crying of both kinds, a doctor and a lost game, day 1 a won game and no crying, day
  // 5 a hard cry but no plain one.
  std::vector<DaySummary> days;
  for (int day = 0; day < count; ++day) {
    DaySummary summary;
    summary.day = day;
    summary.ticks = 16;
    for (NeedDay& need : summary.needs)
      need = {static_cast<std::int16_t>(low), static_cast<std::int16_t>(high), (low + high) / 2.0f};
    summary.cries = day % 3 == 0 ? 2 : 0;
    summary.hardCries = day % 5 == 0 ? 1 : 0;
    summary.feeds = 3;
    summary.doctorVisits = day % 4 == 0 ? 1 : 0;
    summary.gamesWon = day % 2;
    summary.gamesLost = day % 7 == 0 ? 1 : 0;
    days.push_back(summary);
  }
  return days;
}

// A long life as the diary reads it: `count` summaries of `each` days from day `first`.
std::vector<DaySummary> Stretches(int count, int each, int first = 0) {
  std::vector<DaySummary> days = Days(count);
  // Starts from Days() and spreads the summaries out: number i begins at first + i * each. Crying,
  // doctor and games keep a single day's counts.
  for (std::size_t i = 0; i < days.size(); ++i) {
    days[i].day = first + static_cast<int>(i) * each;
    days[i].days = each;
    // The counts are 16 bits wide. The limit of 60000 keeps a very long stretch from wrapping
    // round to a small number; with 128 days it is 2048 and well below it.
    days[i].ticks = static_cast<std::uint16_t>(std::min(16 * each, 60000));
    days[i].feeds = static_cast<std::uint16_t>(std::min(3 * each, 60000));
  }
  return days;
}

// Whether any pixel within one of the point (in widget pixels) has exactly this colour.
bool ColourNear(const QImage& image, QPointF at, QRgb colour, int reach = 1) {
  // The point is in widget pixels, the image in device pixels: at ratio 2, x = 10.5 becomes column
  // 21, and a reach of 1 looks at columns 20 to 22. Reach counts device pixels, so it covers half
  // as much of the widget at ratio 2.
  const qreal ratio = image.devicePixelRatio();
  const int cx = static_cast<int>(at.x() * ratio), cy = static_cast<int>(at.y() * ratio);
  for (int y = cy - reach; y <= cy + reach; ++y) {
    for (int x = cx - reach; x <= cx + reach; ++x) {
      // The top byte is set on both sides, so that only red, green and blue are compared.
      if (image.valid(x, y) && (image.pixel(x, y) | 0xff000000) == (colour | 0xff000000)) return true;
    }
  }
  return false;
}

QImage Rendered(DiaryChart& chart, qreal ratio) {
  // The image has size times ratio pixels and is told its ratio, so the chart draws in widget
  // units as on a screen of that density.
  QImage image(chart.size() * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  chart.render(&image);
  return image;
}

TEST_F(DiaryTest, TheChartDrawsEachDaysMeansAndCountsWhereTheyBelongAtOneAndTwoTimes) {
  // A week: wide days, their counts written out.
  std::vector<DaySummary> week = Days(7, 40, 80);
  // One mean that is neither the other days' 60 nor the middle of its own band. A line drawn
  // through the middle, or through another need's figures, would miss it.
  week[2].needs[1] = {30, 70, 35};
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    DiaryChart chart;
    chart.resize(600, 340);
    chart.SetDays(week);
    const QImage image = Rendered(chart, ratio);
    for (int need = 0; need < 4; ++need) {
      for (int day : {0, 3, 6}) {
        EXPECT_TRUE(ColourNear(image, chart.PointAt(need, day + 0.5, 60), NeedColor(need).rgb()))
            << NeedName(need).toStdString() << " on day " << day;
      }
      // The line is the mean, not the ends of the day's band.
      EXPECT_FALSE(ColourNear(image, chart.PointAt(need, 3.5, 78), NeedColor(need).rgb()));
    }
    EXPECT_TRUE(ColourNear(image, chart.PointAt(1, 2.5, 35), NeedColor(1).rgb())) << "day 2's own mean";
    // The needs lie one above the other, each within its own part of the plot.
    for (int need = 1; need < 4; ++need) EXPECT_LT(chart.NeedArea(need - 1).bottom(), chart.NeedArea(need).top());
    // The middle of a day's column in one row of marks. The reach given with it allows for a mark
    // or a figure that does not cover the exact centre.
    const auto middle = [&](int day, int row) {
      return QPointF(chart.PointAt(0, day + 0.5, 0).x(), chart.MarkRow(row).center().y());
    };
    EXPECT_TRUE(ColourNear(image, middle(1, DiaryChart::kFeeds), kFeedColor, 4));
    EXPECT_TRUE(ColourNear(image, middle(0, DiaryChart::kCrying), kCryColor, 6));
    EXPECT_FALSE(ColourNear(image, middle(1, DiaryChart::kCrying), kCryColor, 6)) << "no cry on day 1";
    // Day 5 has a hard cry only (5 is a multiple of 5, not of 3), so its mark must have the colour
    // of that kind.
    EXPECT_TRUE(ColourNear(image, middle(5, DiaryChart::kCrying), kHardCryColor, 4));
    EXPECT_TRUE(ColourNear(image, middle(4, DiaryChart::kDoctor), kDoctorColor, 4));
    EXPECT_FALSE(ColourNear(image, middle(5, DiaryChart::kDoctor), kDoctorColor, 6));
    EXPECT_TRUE(ColourNear(image, middle(1, DiaryChart::kGames), kWonColor, 4));
    EXPECT_TRUE(ColourNear(image, middle(0, DiaryChart::kGames), kLostColor, 4));
    // The days span the plot.
    EXPECT_DOUBLE_EQ(chart.PointAt(0, 0, 0).x(), chart.PlotArea().left());
    EXPECT_DOUBLE_EQ(chart.PointAt(0, 7, 0).x(), chart.PlotArea().right());
    // DayAt is PointAt backwards: a point anywhere within a day gives that summary's index, and
    // one left of the plot gives -1.
    EXPECT_EQ(chart.DayAt(chart.PointAt(0, 4.2, 0).x()), 4);
    EXPECT_EQ(chart.DayAt(chart.PlotArea().left() - 2), -1);
  }

  // Hovering tells the day's figures from its summary.
  DiaryChart chart;
  chart.resize(600, 340);
  chart.SetDays(week);
  chart.show();
  // A help event is sent by hand, since a real tooltip would need the mouse to rest on the chart.
  const QPoint at = chart.PointAt(0, 3.5, 60).toPoint();
  QHelpEvent hover(QEvent::ToolTip, at, chart.mapToGlobal(at));
  QApplication::sendEvent(&chart, &hover);
  EXPECT_TRUE(QToolTip::text().contains(chart.DayText(3).toHtmlEscaped())) << QToolTip::text().toStdString();
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("DejaVu Sans"))) << "the digits in the diary's Latin face";
  // Days are shown counted from 1, so index 3 is the fourth. Counts of zero are left out: day 3
  // has two cries, three feeds and a won game, but no hard cry, no doctor and no lost game.
  EXPECT_EQ(chart.DayText(3).toStdString(),
            "第4天\n健康 60%（最低 40%，最高 80%）\n食物 60%（最低 40%，最高 80%）\n"
            "舒服 60%（最低 40%，最高 80%）\n滿意 60%（最低 40%，最高 80%）\n"
            "餵奶 3 次、哭了 2 次、遊戲贏了 1 次");
  QToolTip::hideText();
}

TEST_F(DiaryTest, AYearReadsAsWellAsAWeek) {
  // 365 days of needs between 45 and 80 %: the range fits them, every day is marked once in each
  // row by a bar as high as its count, and the needs are drawn by their days' means.
  std::vector<DaySummary> year = Days(365, 45, 80);
  // Day 100 has no plain cry by the rule in Days(), but one hard cry; with nine more it has ten,
  // the most of the year, and sets the scale of its row.
  year[100].cries = 9;
  DiaryChart chart;
  chart.resize(600, 340);
  chart.SetDays(year);
  const QImage image = Rendered(chart, 1);
  EXPECT_LE(chart.Lowest(), 45);
  EXPECT_GE(chart.Highest(), 80);
  EXPECT_LE(chart.Highest() - chart.Lowest(), 50) << "0-40 % is not left empty";
  // Fifteen days are looked at, from 10 to 360 in steps of 25. Each hit adds one, so the sums say
  // on how many days the line was found at the mean of 62.5, and how often at an end of the band.
  int atMean = 0, atEnds = 0;
  for (int day = 10; day < 365; day += 25) {
    atMean += ColourNear(image, chart.PointAt(1, day + 0.5, 62.5), NeedColor(1).rgb());
    atEnds += ColourNear(image, chart.PointAt(1, day + 0.5, 45), NeedColor(1).rgb()) +
              ColourNear(image, chart.PointAt(1, day + 0.5, 80), NeedColor(1).rgb());
  }
  EXPECT_EQ(atMean, 15);
  EXPECT_EQ(atEnds, 0) << "the band is faint, never the line's colour";
  // The most crying day's bar fills its row; a day of two cries a fraction of it; a day without, none.
  const QRectF row = chart.MarkRow(DiaryChart::kCrying);
  // Counts the pixels of either crying colour in one column at the day's left edge. A year gives
  // each day less than two pixels of width, so there is no middle to aim at.
  const auto bar = [&](int day) {
    const int x = static_cast<int>(std::floor(chart.PointAt(0, day, 0).x()));
    int height = 0;
    for (int y = static_cast<int>(row.top()); y < static_cast<int>(row.bottom()); ++y) {
      const QRgb pixel = image.pixel(x, y) | 0xff000000;
      height += pixel == (kCryColor | 0xff000000) || pixel == (kHardCryColor | 0xff000000);
    }
    return height;
  };
  EXPECT_GE(bar(100), row.height() - 1);
  EXPECT_GT(bar(99), 0);
  // Day 99 has two cries against the ten of day 100, about a fifth of the height; less than half
  // leaves room for rounding. Day 101 has neither kind and must show nothing.
  EXPECT_LT(bar(99), bar(100) / 2);
  EXPECT_EQ(bar(101), 0);
}

TEST_F(DiaryTest, TheChartsLabelsNeverMeetAndStayInside) {
  struct Case {
    int days;  // summaries
    QSize size;
    int each = 1;  // days a summary
    int first = 0;
  };
  // Three years of play run to some 394,000 days of life (six digits), held as 3,080 stretches of
  // 128 days; a diary begun late starts far into them.
  for (const Case& c :
       {Case{1, {600, 340}}, Case{7, {600, 340}}, Case{7, {380, 280}}, Case{30, {600, 340}}, Case{119, {600, 340}},
        Case{119, {380, 280}}, Case{365, {600, 340}}, Case{400, {380, 280}}, Case{400, {1200, 700}},
        Case{2100, {600, 340}}, Case{3080, {600, 340}, 128}, Case{3080, {380, 280}, 128}, Case{3080, {1200, 700}, 128},
        Case{3080, {700, 640}, 128}, Case{1000, {600, 340}, 64, 333000}, Case{7, {380, 280}, 1, 333000},
        Case{1, {600, 340}, 1, 394200}}) {
    SCOPED_TRACE(std::to_string(c.days) + " summaries of " + std::to_string(c.each) + " days from day " +
                 std::to_string(c.first) + " at " + std::to_string(c.size.width()) + "x" +
                 std::to_string(c.size.height()));
    DiaryChart chart;
    chart.resize(c.size);
    // Stretches with each = 1 gives plain days, so one call serves the short lives and the long
    // ones.
    chart.SetDays(Stretches(c.days, c.each, c.first));
    const std::vector<DiaryChart::Label> labels = chart.Labels();
    int dayLabels = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // Each label must lie wholly within the widget, and each pair is compared once.
      EXPECT_TRUE(QRectF(chart.rect()).contains(labels[i].rect)) << labels[i].text.toStdString();
      dayLabels += labels[i].text.startsWith(QString::fromUtf8("第"));
      for (std::size_t j = i + 1; j < labels.size(); ++j) {
        EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect))
            << labels[i].text.toStdString() << " meets " << labels[j].text.toStdString();
      }
    }
    std::string named;
    for (const DiaryChart::Label& label : labels) {
      if (label.text.startsWith(QString::fromUtf8("第"))) {
        named += label.text.toStdString() + " at " + std::to_string(label.rect.left()) + "-" +
                 std::to_string(label.rect.right()) + "; ";
      }
    }
    // Three names on the axis are asked for, or as many as there are days when the life is
    // shorter: a life of one day needs one.
    EXPECT_GE(dayLabels, std::min(c.days * c.each, 3)) << "the day axis is named: " << named;
    // A label's text fits its rectangle.
    for (const DiaryChart::Label& label : labels) {
      // The width is measured in the font the labels are expected in: the diary's face at 12
      // pixels, bold for labels with a colour of their own. If the chart's drawing changes its
      // font, this has to change with it.
      QFont font = DiaryFont(chart.font());
      font.setPixelSize(12);
      font.setBold(label.colour != 0);
      EXPECT_LE(QFontMetricsF(font).horizontalAdvance(label.text), label.rect.width() + 0.5)
          << label.text.toStdString();
    }
  }
}

TEST_F(DiaryTest, AStretchSpansItsDaysAndNoLineJoinsAcrossMissingDaysOrAGap) {
  // Four days a summary: days 0-3 and 4-7, none for 8-11, 12-15, then 16-19 after a gap. Every
  // mean at 60, so that a line joined across would pass through 60 between them.
  std::vector<DaySummary> days = Stretches(4, 4);
  // Summary 2 moves from day 8 to 12, which leaves four days without any. Summary 3 follows it
  // directly but carries a gap, so the line must break there although no day is missing.
  days[2].day = 12;
  days[3].day = 16;
  days[3].gaps = 1;
  for (DaySummary& day : days) {
    for (NeedDay& need : day.needs) need = {40, 80, 60};
  }
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    DiaryChart chart;
    chart.resize(600, 340);
    chart.SetDays(days);
    const QImage image = Rendered(chart, ratio);
    EXPECT_DOUBLE_EQ(chart.PointAt(0, 0, 0).x(), chart.PlotArea().left());
    // Twenty days of width: the last summary begins on day 16 and covers four.
    EXPECT_DOUBLE_EQ(chart.PointAt(0, 20, 0).x(), chart.PlotArea().right()) << "the last stretch's four days";
    EXPECT_EQ(chart.DayAt(chart.PointAt(0, 0.5, 0).x()), 0);
    // DayAt gives the index of the summary, not the day: day 7 belongs to the second stretch, days
    // 4 to 7.
    EXPECT_EQ(chart.DayAt(chart.PointAt(0, 7.5, 0).x()), 1) << "a stretch's last day";
    EXPECT_EQ(chart.DayAt(chart.PointAt(0, 9.5, 0).x()), -1) << "days the diary never got";
    EXPECT_EQ(chart.DayAt(chart.PointAt(0, 12.2, 0).x()), 2);
    EXPECT_EQ(chart.DayAt(chart.PointAt(0, 19.5, 0).x()), 3);
    for (int need = 0; need < 4; ++need) {
      SCOPED_TRACE(NeedName(need).toStdString());
      // Each stretch's mean at its middle; joined from the first to the second.
      for (qreal middle : {2.0, 6.0, 14.0, 18.0}) {
        EXPECT_TRUE(ColourNear(image, chart.PointAt(need, middle, 60), NeedColor(need).rgb())) << "day " << middle;
      }
      // Day 4 is the border between the first two stretches. Only a line from the middle at 2 to
      // the middle at 6 passes through 60 there.
      EXPECT_TRUE(ColourNear(image, chart.PointAt(need, 4, 60), NeedColor(need).rgb())) << "joined 0-3 to 4-7";
      EXPECT_FALSE(ColourNear(image, chart.PointAt(need, 10, 60), NeedColor(need).rgb(), 2)) << "across missing days";
      EXPECT_FALSE(ColourNear(image, chart.PointAt(need, 16, 60), NeedColor(need).rgb(), 2)) << "across the gap";
    }
    // A stretch's counts stand at its middle.
    const auto middle = [&](qreal day, int row) {
      return QPointF(chart.PointAt(0, day, 0).x(), chart.MarkRow(row).center().y());
    };
    EXPECT_TRUE(ColourNear(image, middle(6, DiaryChart::kFeeds), kFeedColor, 4));
    EXPECT_FALSE(ColourNear(image, middle(10, DiaryChart::kFeeds), kFeedColor, 6)) << "no day there";
  }
  DiaryChart chart;
  chart.resize(600, 340);
  chart.SetDays(days);
  // Days 4 to 7 are shown as the fifth to the eighth. The feeds are three a day for four days, and
  // the game won comes from the summary's own index, 1.
  EXPECT_EQ(chart.DayText(1).toStdString(),
            "第5–8天\n健康 60%（最低 40%，最高 80%）\n食物 60%（最低 40%，最高 80%）\n"
            "舒服 60%（最低 40%，最高 80%）\n滿意 60%（最低 40%，最高 80%）\n"
            "餵奶 12 次、遊戲贏了 1 次");
  EXPECT_TRUE(chart.DayText(3).endsWith(QString::fromUtf8("\n之前有 1 段日子沒記到")))
      << chart.DayText(3).toStdString();
}

TEST_F(DiaryTest, TheTableHoldsTheChartsFigures) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  Press(1);
  Press(5);
  DiaryWindow* window = OpenDiaryWindow();
  const QAbstractItemModel* table = window->Table()->model();
  // The resume tick and the feed fall on one day. Age 101 is in day 101 / 16 = 6, shown as the
  // seventh.
  ASSERT_EQ(table->rowCount(), 1) << "a row a day";
  ASSERT_EQ(table->columnCount(), 6);
  auto cell = [&](int row, int column) { return table->index(row, column).data().toString().toStdString(); };
  EXPECT_EQ(table->headerData(1, Qt::Horizontal).toString().toStdString(), "健康");
  EXPECT_EQ(cell(0, 0), "第7天");
  // The feed lifted food to 86, but a day's needs come from its ticks, so the one tick's 66
  // stands.
  EXPECT_EQ(cell(0, 2), "66%") << "the mean of the day's ticks";
  EXPECT_EQ(cell(0, 5), "餵奶 1 次");
  EXPECT_EQ(window->Summary().toStdString(),
            "Mei 出生第 7 天，餵了 1 次奶，遊戲贏了 0 次、輸了 0 次；哭了 0 次，哭得很厲害 0 次，看了 0 次醫生。"
            "日記從出生第 7 天才開始記。");
  // The figures repeat the sentence's numbers in short form, with won and lost, and the two kinds
  // of crying, put together in pairs.
  EXPECT_EQ(window->Figures(), (std::vector<QString>{QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("0 / 0"),
                                                     QStringLiteral("0 / 0"), QStringLiteral("0")}));
}

// ---- the file's form

TEST_F(DiaryTest, TheChecksumIsTheStandardCrc32) {
  // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. Diaries already on
  // disk carry this sum on each line, so a faster way to compute it has to give the same results.
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32(std::string(1000, 'a')), 0x9A38DA03u) << "past the eight-byte steps";
  // The first line as exact bytes: a change here would make every diary written so far look
  // foreign.
  EXPECT_EQ(HeaderLine(), "LUMIO-DIARY 2 320a5c1e\n");
}

// A batch of these entries after `open`, written and read back.
DiaryRead WrittenAndRead(const std::vector<Batch>& batches) {
  // Works as the store does: each batch is written against the baby that is open in the bytes so
  // far, at the place where those bytes end. Each round reads everything again, so a batch that
  // cannot be read back shows in the next one.
  std::string bytes = HeaderLine();
  std::optional<Baby> open;
  for (const Batch& batch : batches) {
    bytes += BatchLines(batch, open ? &*open : nullptr, bytes.size(), false);
    const DiaryRead read = ReadDiary(bytes, DiaryReader::kKeepNone);
    // A copy, since the baby belongs to a result that ends with this round. If nothing is open,
    // the value of the round before stays.
    if (const Baby* baby = read.OpenBaby()) open = *baby;
  }
  return ReadDiary(bytes, DiaryReader::kKeepAll);
}

TEST_F(DiaryTest, TheWriterAndTheReaderAgreeOnEveryValueTheWriterCanWrite) {
  constexpr std::int16_t kMost = INT16_MAX, kLeast = INT16_MIN;
  struct Case {
    const char* what;
    std::int64_t time;
    Beginning begin;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"a clock before 1970",
       -18446394,
       {-18446394, true, 1, {55, 55, 55, 55}, "Mei", "Slow"},
       {{Kind::Tick, 0, false, 2, {51, 51, 51, 51}}}},
      {"the earliest and the latest time", INT64_MIN, {INT64_MAX, false, 0, {0, 0, 0, 0}, "AB", ""}, {}},
      {"needs at their ends and changes of every size",
       1766390000,
       {1766390000,
        true,
        1,
        {0, 0, 0, 0},
        "\xC4\x5F\xC4\x5F"
        "ABCD",
        "Normal"},
       {{Kind::Tick, 1, false, 2, {kMost, kLeast, -1, 100}},
        {Kind::Tick, 2, false, 3, {kLeast, kMost, 45, 55}},
        {Kind::Tick, 3, false, 4, {static_cast<std::int16_t>(kLeast + 45), kMost, 0, 101}},
        {Kind::Tick, 4, false, 5, {static_cast<std::int16_t>(kLeast + 45), kMost, -45, 55}},
        {Kind::Care, 5, false, 5, {-46, 46, -45, 45}},
        {Kind::Game, 1, true, 5, {-46, 46, -45, 45}},
        {Kind::Game, 0, false, 5, {0, 0, 0, 0}}}},
      {"every event, both cries, taken away, every care and game",
       100,
       {100, true, 10, {50, 50, 50, 50}, "Mei", "Fast"},
       [] {
         std::vector<Entry> all;
         std::int16_t age = 10;
         // Each event number up to the hard cry, twice: once with the taken-away flag on each
         // third and once without it, so that flag and event are seen not to disturb each other.
         for (std::uint8_t what = 0; what <= kCriedHard; ++what) {
           all.push_back({Kind::Tick, what, what % 3 == 0, ++age, {50, 50, 50, 50}});
           all.push_back({Kind::Tick, what, false, ++age, {50, 50, 50, 50}});
         }
         // The cares 0 to 5 and both games, won and lost, all at the age of the last tick, as care
         // and games do not move the age.
         for (std::uint8_t care = 0; care <= 5; ++care) all.push_back({Kind::Care, care, false, age, {60, 50, 50, 50}});
         for (std::uint8_t game = 0; game <= 1; ++game) {
           all.push_back({Kind::Game, game, true, age, {60, 50, 50, 60}});
           all.push_back({Kind::Game, game, false, age, {60, 50, 50, 50}});
         }
         return all;
       }()},
      {"ages up to the ceiling and any jump",
       100,
       {100, false, 32765, {50, 50, 50, 50}, "Mei", ""},
       {{Kind::Tick, 0, false, 32766, {50, 50, 50, 50}},
        {Kind::Tick, 0, false, 32767, {50, 50, 50, 50}},
        {Kind::Tick, 0, false, 32767, {50, 50, 50, 50}},
        {Kind::Care, 0, false, 32767, {50, 70, 50, 50}},
        {Kind::Tick, 0, false, kLeast, {50, 70, 50, 50}},
        {Kind::Care, 0, false, -5, {50, 70, 50, 50}},
        {Kind::Tick, 0, false, 12, {50, 70, 50, 50}}}},
      {"a batch longer than a line",
       100,
       {100, true, 1, {50, 50, 50, 50}, "Mei", ""},
       [] {
         std::vector<Entry> many;
         // 5000 ticks are far more than one line of records takes. The needs vary with different
         // periods (101 and 7), so that one record lost or moved would show in those after it.
         for (int i = 0; i < 5000; ++i) {
           many.push_back({Kind::Tick,
                           static_cast<std::uint8_t>(i % 15),
                           false,
                           static_cast<std::int16_t>(2 + i),
                           {static_cast<std::int16_t>(i % 101), 50, static_cast<std::int16_t>(i % 7), 50}});
         }
         return many;
       }()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The first batch only begins the baby and the second brings the entries, so the entries are
    // written against a baby read back from the file, which is the usual case.
    Batch first;
    first.begin = test.begin;
    first.time = test.time;
    first.age = test.begin.age;
    first.needs = test.begin.needs;
    Batch second;
    second.entries = test.entries;
    second.time = test.time;
    second.age = test.entries.empty() ? test.begin.age : test.entries.back().age;
    second.needs = {kLeast, kMost, 7, -7};  // a save's figures may differ from its last record's
    const DiaryRead read = WrittenAndRead({first, second});
    ASSERT_EQ(read.state, DiaryRead::State::Whole) << read.why;
    ASSERT_EQ(read.babies.size(), 1u);
    const Baby& baby = read.babies[0];
    EXPECT_EQ(baby.beginning, test.begin);
    EXPECT_EQ(baby.lastSaved, test.time);
    EXPECT_EQ(baby.lastAge, second.age);
    EXPECT_EQ(baby.lastNeeds, second.needs);
    ASSERT_EQ(baby.entries.size(), test.entries.size());
    // Life starts at the beginning's age and goes up by one with each tick, whatever the age does.
    // From 32765, ticks at 32766, 32767 and 32767 give lives of 32766, 32767 and 32768. A care or
    // a game has the life of the tick before it.
    std::int64_t life = test.begin.age;
    for (std::size_t i = 0; i < test.entries.size(); ++i) {
      Entry expected = test.entries[i];
      life += expected.kind == Kind::Tick;
      expected.life = life;
      EXPECT_EQ(baby.entries[i], expected) << "entry " << i << ": " << Unsealed(EntryLine(test.entries[i]));
    }
    EXPECT_EQ(baby.lastLife, life);
  }
}

TEST_F(DiaryTest, ARecordNoWriterOfOursMakesIsDamage) {
  const std::string old = OldHeaderLine() + BeginningLine({100, true, 1, {55, 55, 55, 55}, "Mei", "Slow"});
  // Gives a hand-made line a right checksum, so that the reader has to judge its contents.
  auto sealed = [](const std::string& text) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(text));
    return text + " " + crc + "\n";
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool damaged;
  };
  // Many rows come in pairs on either side of a limit, such as event 12 and 13 or names of 8 and 9
  // bytes. In today's SAVE lines the life stands before the age, and 23 is the length of the first
  // line, where the BABY line begins; the row with 0 there points to another place and is damage.
  const std::vector<Case> cases = {
      {"event 12", old + sealed("TICK 2 50 50 50 50 E12 0") + sealed("SAVE 100 2 50 50 50 50"), false},
      {"event 13", old + sealed("TICK 2 50 50 50 50 E13 0") + sealed("SAVE 100 2 50 50 50 50"), true},
      {"a care word of no care", old + sealed("CARE 2 50 50 50 50 bath") + sealed("SAVE 100 2 50 50 50 50"), true},
      {"a name of 8 bytes",
       OldHeaderLine() + sealed("BABY 100 born 1 55 55 55 55 4142434445464748 -") + sealed("SAVE 100 1 55 55 55 55"),
       false},
      {"a name of 9 bytes",
       OldHeaderLine() + sealed("BABY 100 born 1 55 55 55 55 414243444546474849 -") + sealed("SAVE 100 1 55 55 55 55"),
       true},
      {"a number with a leading zero", old + sealed("SAVE 100 02 55 55 55 55"), true},
      {"minus zero", old + sealed("SAVE -0 2 55 55 55 55"), true},
      {"today's: a tick with no tick before to repeat",
       HeaderLine() + sealed("BABY 100 born 1 55 55 55 55 4D6569 -") + sealed("SAVE 100 2 2 55 55 55 55 23 1 a"), true},
      {"today's: a save whose life its ticks do not make",
       HeaderLine() + sealed("BABY 100 born 1 55 55 55 55 4D6569 -") + sealed("SAVE 100 3 2 55 55 55 55 23 1 A@"),
       true},
      {"today's: a save of another baby's line",
       HeaderLine() + sealed("BABY 100 born 1 55 55 55 55 4D6569 -") + sealed("SAVE 100 2 2 55 55 55 55 0 1 A@"), true},
      {"today's: a tick",
       HeaderLine() + sealed("BABY 100 born 1 55 55 55 55 4D6569 -") + sealed("SAVE 100 2 2 55 55 55 55 23 1 A@"),
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const DiaryRead read = ReadDiary(test.bytes);
    EXPECT_EQ(read.state, test.damaged ? DiaryRead::State::Damaged : DiaryRead::State::Whole) << read.why;
  }
  // A name comes back shortened to eight bytes, and "A" comes back as four other bytes. The
  // program has to compare names in this form, or a baby would not be known again after its save
  // is read.
  EXPECT_EQ(NameAsReadBack("ABCDEFGHIJ"), "ABCDEFGH");
  EXPECT_EQ(NameAsReadBack("A"), "\xC4\x5F\xC4\x5F");
}

// A baby played long past its age's ceiling, saved every 30 ticks, through the store.
DiaryRead PlayedLong(int batches, int keepDays, DiaryStore::Depth depth) {
  // Called again with batches = 0 it adds nothing and only reads the file of the call before, with
  // another depth.
  DiaryStore store(DiaryFilePath());
  for (int b = 0; b < batches; ++b) {
    store.Append(
        [&](const Baby* open) {
          Batch batch;
          if (!open) batch.begin = Beginning{kStartSeconds, true, 32700, {55, 55, 55, 55}, "Mei", "Slow"};
          // The age starts at 32700 and reaches its ceiling of 32767 after 67 ticks, in the third
          // batch; from then on only the life tells the ticks apart.
          std::int16_t age = open ? open->lastAge : 32700;
          for (int t = 0; t < 30; ++t) {
            age = age < INT16_MAX ? static_cast<std::int16_t>(age + 1) : age;
            const auto value = static_cast<std::int16_t>((b * 30 + t) % 150);  // over 100 at times
            batch.entries.push_back({Kind::Tick, static_cast<std::uint8_t>(t % 15), false, age, {value, 50, 50, 50}});
            // One feed a batch, so the number of feeds equals the number of batches.
            if (t == 3)
              batch.entries.push_back(
                  {Kind::Care, static_cast<std::uint8_t>(Care::Feed), false, age, {value, 70, 50, 50}});
          }
          batch.time = kStartSeconds + b;
          batch.age = age;
          batch.needs = batch.entries.back().needs;
          return batch;
        },
        kStartSeconds);
  }
  DiaryStore::Outcome outcome;
  return store.Read(DiaryReader::kKeepNone, keepDays, outcome, kStartSeconds, depth);
}

TEST_F(DiaryTest, TheReadersDaysOfAShortLifeAreItsEntriesDays) {
  // What the window is fed, read from the file, against the days made from the same entries one
  // by one: a born baby whose ages follow, so that its life and its age agree.
  fs::create_directories(folder);
  DiaryStore store(DiaryFilePath());
  for (int b = 0; b < 6; ++b) {
    store.Append(
        [&](const Baby* open) {
          Batch batch;
          if (!open) batch.begin = Beginning{kStartSeconds, true, 0, {55, 55, 55, 55}, "Mei", "Slow"};
          auto age = static_cast<std::int16_t>(open ? open->lastAge : 0);
          for (int t = 0; t < 13; ++t) {
            ++age;
            const int i = b * 13 + t;
            // Values run from -10 to 119, each need with its own step, so the days must bring them
            // into 0 to 100 at both ends. The same i gives the same value each time.
            const auto value = [&](int k) { return static_cast<std::int16_t>((i * (7 + k) + 11 * k) % 130 - 10); };
            const std::uint8_t what = i % 5 == 0 ? kCried : i % 7 == 0 ? kCriedHard : static_cast<std::uint8_t>(i % 13);
            batch.entries.push_back({Kind::Tick, what, false, age, {value(0), value(1), value(2), value(3)}});
            if (i % 3 == 0)
              batch.entries.push_back({Kind::Care, static_cast<std::uint8_t>(i % 6), false, age, {120, 110, 50, 50}});
            if (i % 4 == 1)
              batch.entries.push_back(
                  {Kind::Game, static_cast<std::uint8_t>(i % 2), i % 8 == 1, age, {50, 50, 50, 50}});
          }
          batch.time = kStartSeconds + b;
          batch.age = age;
          batch.needs = batch.entries.back().needs;
          return batch;
        },
        kStartSeconds);
  }
  DiaryStore::Outcome outcome;
  const DiaryRead read = store.Read(0, 0, outcome, kStartSeconds);
  ASSERT_EQ(read.state, DiaryRead::State::Whole) << read.why;
  const Baby& baby = read.babies.at(0);
  // 78 ticks, a care at each i divisible by 3 (26 of them) and a game at 1, 5 and so on up to 77
  // (20 of them).
  ASSERT_EQ(baby.entries.size(), 6u * 13 + 26 + 20);
  // Two ways to the same days: the reader made its own while reading the file, and SummariseDays
  // makes them here from the entries. Ages 1 to 78 fall on days 0 to 4.
  const std::vector<DaySummary> expected = SummariseDays(baby.entries);
  ASSERT_EQ(expected.size(), 5u) << "78 ticks from age 1";
  ASSERT_EQ(baby.days.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("day " + std::to_string(expected[i].day));
    EXPECT_EQ(baby.days[i].day, expected[i].day);
    EXPECT_EQ(baby.days[i].days, 1);
    EXPECT_EQ(baby.days[i].gaps, 0);
    EXPECT_EQ(baby.days[i].ticks, expected[i].ticks);
    EXPECT_EQ(baby.days[i].cries, expected[i].cries);
    EXPECT_EQ(baby.days[i].hardCries, expected[i].hardCries);
    EXPECT_EQ(baby.days[i].feeds, expected[i].feeds);
    EXPECT_EQ(baby.days[i].doctorVisits, expected[i].doctorVisits);
    EXPECT_EQ(baby.days[i].gamesWon, expected[i].gamesWon);
    EXPECT_EQ(baby.days[i].gamesLost, expected[i].gamesLost);
    for (std::size_t need = 0; need < 4; ++need) {
      EXPECT_EQ(baby.days[i].needs[need].min, expected[i].needs[need].min) << need;
      EXPECT_EQ(baby.days[i].needs[need].max, expected[i].needs[need].max) << need;
      EXPECT_FLOAT_EQ(baby.days[i].needs[need].mean, expected[i].needs[need].mean) << need;
    }
  }
}

TEST_F(DiaryTest, AGapIsMarkedOnItsDayAtEveryDepthOfReading) {
  // 2,970 ticks, and 160 the diary never got after the 40th save: a long life's DAYS lines cover it.
  fs::create_directories(folder);
  DiaryStore store(DiaryFilePath());
  for (int b = 0; b < 100; ++b) {
    store.Append(
        [&](const Baby* open) {
          Batch batch;
          if (!open) batch.begin = Beginning{kStartSeconds, true, 0, {55, 55, 55, 55}, "Mei", "Slow"};
          auto age = static_cast<std::int16_t>(open ? open->lastAge : 0);
          batch.time = kStartSeconds + b;
          // The batch at 40 follows 1200 ticks and moves the age to 1360 without an entry. The
          // early return leaves it empty; the batches after it go on from 1360, as the open baby's
          // last age says.
          if (b == 40) {
            // As at a resume: the save file's figures, with nothing recorded since.
            batch.gap = true;
            batch.age = static_cast<std::int16_t>(age + 160);
            batch.needs = {40, 40, 40, 40};
            return batch;
          }
          for (int t = 0; t < 30; ++t) {
            ++age;
            batch.entries.push_back({Kind::Tick, 0, false, age, {50, 50, 50, 50}});
          }
          batch.time = kStartSeconds + b;
          batch.age = age;
          batch.needs = batch.entries.back().needs;
          return batch;
        },
        kStartSeconds);
  }
  // 40 * 30 + 160 = 1360, and 1360 / 16 puts the gap on day 85.
  const std::int32_t gapDay = DayOfLife(40 * 30 + 160);  // the GAP's own life
  for (const auto depth : {DiaryStore::Depth::Whole, DiaryStore::Depth::Coarse, DiaryStore::Depth::CoarseButKept}) {
    SCOPED_TRACE(static_cast<int>(depth));
    DiaryStore::Outcome outcome;
    const DiaryRead read = store.Read(DiaryReader::kKeepNone, 0, outcome, kStartSeconds, depth);
    ASSERT_EQ(read.state, DiaryRead::State::Whole) << read.why;
    const Baby& baby = read.babies.at(0);
    EXPECT_EQ(baby.gaps, 1);
    // 99 batches of 30 ticks and the 160 that were only counted.
    EXPECT_EQ(baby.lastLife, 2970 + 160);
    int gaps = 0;
    for (std::size_t i = 0; i < baby.days.size(); ++i) {
      const DaySummary& day = baby.days[i];
      // A summary stands for the days its ticks fall on (a DAYS line's stretch ends where the next
      // begins, on the day its next tick falls on), and no two claim the same day.
      EXPECT_LE(day.ticks, kTicksPerDay * (day.days + 1)) << day.day << "+" << day.days;
      if (i > 0) {
        // Each summary may begin no sooner than the one before it ends, so that no day is drawn
        // twice.
        EXPECT_GE(day.day, baby.days[i - 1].day + baby.days[i - 1].days) << day.day;
      }
      gaps += day.gaps;
      if (day.gaps > 0) {
        // At the coarser depths a summary covers many days; it is enough that the gap's day is
        // among them.
        EXPECT_TRUE(day.day <= gapDay && gapDay < day.day + day.days) << day.day;
      }
    }
    EXPECT_EQ(gaps, 1) << "the chart must know where its lines stop";
  }
}

TEST_F(DiaryTest, ALongLifeGoesOnPastTheAgesCeilingAndReadsTheSameFromItsDaysLines) {
  fs::create_directories(folder);
  const DiaryRead whole = PlayedLong(200, 0, DiaryStore::Depth::Whole);  // 6,000 ticks
  ASSERT_EQ(whole.state, DiaryRead::State::Whole) << whole.why;
  const Baby& baby = whole.babies.at(0);
  EXPECT_EQ(baby.lastAge, INT16_MAX) << "the save's age stops at its ceiling";
  EXPECT_EQ(baby.lastLife, 32700 + 6000) << "the diary's life goes on";
  EXPECT_EQ(baby.ticks, 6000);
  EXPECT_EQ(baby.feeds, 200);
  ASSERT_FALSE(baby.days.empty());
  // The first tick has life 32701, so the first day is 2043; the last has 38700, day 2418. Counted
  // by age, everything after the ceiling would fall on one day.
  EXPECT_EQ(baby.days.front().day, 32701 / 16);
  EXPECT_EQ(baby.days.back().day, 38700 / 16) << "the days do not pile up at the ceiling";
  int ticks = 0;
  for (const DaySummary& day : baby.days) {
    ticks += day.ticks;
    for (const NeedDay& need : day.needs) {
      EXPECT_LE(need.max, 100);
      EXPECT_LE(need.mean, 100.0f) << "a need shows as the game shows it";
      EXPECT_GE(need.min, 0);
    }
  }
  EXPECT_EQ(ticks, 6000);
  const std::string bytes = ReadBytes(DiaryFile());
  int daysLines = 0;
  // Lines are counted by their first word after a newline. 6000 ticks hold five stretches of 1024,
  // and what is left over is too short for a sixth.
  for (std::size_t at = bytes.find("\nDAYS "); at != std::string::npos; at = bytes.find("\nDAYS ", at + 1)) ++daysLines;
  EXPECT_EQ(daysLines, 5) << "one a stretch of 1024 ticks or more";

  // From the DAYS lines and the records after the last: the same figures, coarser days.
  for (const auto depth : {DiaryStore::Depth::Coarse, DiaryStore::Depth::CoarseButKept}) {
    // The same file read again, with no batch added, now by way of its DAYS lines.
    const DiaryRead coarse = PlayedLong(0, 0, depth);
    ASSERT_EQ(coarse.state, DiaryRead::State::Whole) << coarse.why;
    const Baby& again = coarse.babies.at(0);
    EXPECT_EQ(again.ticks, baby.ticks);
    EXPECT_EQ(again.feeds, baby.feeds);
    EXPECT_EQ(again.cries, baby.cries);
    EXPECT_EQ(again.hardCries, baby.hardCries);
    EXPECT_EQ(again.lastLife, baby.lastLife);
    int coarseTicks = 0;
    for (const DaySummary& day : again.days) coarseTicks += day.ticks;
    EXPECT_EQ(coarseTicks, 6000);
  }
  // A DAYS line that its records do not make is damage.
  std::string altered = bytes;
  const std::size_t days = altered.find("\nDAYS ") + 1;
  const std::size_t end = altered.find('\n', days);
  // The text without its checksum: the space and eight digits make nine bytes. find(' ', 5) below
  // is the space after the first figure, as "DAYS " takes up five, so the digit goes in front of
  // the next one.
  std::string text = altered.substr(days, end - days - 9);
  text.replace(text.find(' ', 5) + 1, 0, "1");  // its first life figure made larger
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(text));
  // Sealed anew, so only a comparison with the records it sums up can show that the line is wrong.
  altered.replace(days, end - days, text + " " + crc);
  EXPECT_EQ(ReadDiary(altered).state, DiaryRead::State::Damaged);
}

TEST_F(DiaryTest, ASaveFileAheadOfTheDiaryIsNoticedAtResumeAndItsGapMarked) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  Press(5);
  // Killed right after the save's rename: the save file holds three more ticks and a feed, the
  // diary never got them.
  {
    // The save file is written and the diary is not, which leaves on disk what a kill between the
    // two would.
    FailingDiaryCalls calls(DiaryFile(), "write");
    Advance(3 * 15000);
    Press(1);
    Press(5);
  }
  ASSERT_TRUE(ReadBytes(SaveFile()).starts_with("104\r\n"));
  // The save says 104 and the diary 101: three ticks are missing from it, and with them the feed.
  ASSERT_EQ(Diary().babies.at(0).lastAge, 101);
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
  dialogs.boxes.clear();
  Recorder::Instance().Reset();  // the run that was killed had it in memory only
  reports.clear();
  StartProgram();
  Advance(4000);  // resumed at 104, its tick makes 105
  // Read before any new save: the gap is marked at the resume itself, with the save file's
  // figures, so the diary already stands at 104 while the tick to 105 is in memory only.
  DiaryRead diary = Diary(DiaryReader::kKeepAll, DiaryReader::kKeepLast);
  ASSERT_EQ(diary.state, DiaryRead::State::Whole) << diary.why;
  Baby mei = diary.babies.at(0);
  EXPECT_EQ(mei.gaps, 1);
  EXPECT_EQ(mei.lastAge, 104) << "the diary's last save is the save file's";
  EXPECT_EQ(mei.lastLife, 104);
  Press(5);
  mei = Diary(DiaryReader::kKeepAll, DiaryReader::kKeepLast).babies.at(0);
  // At 104 the needs were 54 and food 74 after the feed. The resume tick takes 4 off each, so the
  // record follows the save file and not the diary's own last entry.
  EXPECT_EQ(Described(mei.entries),
            (std::vector<std::string>{"TICK 101 66 66 66 66 E0 0", "TICK 105 50 70 50 50 E0 0"}));
  EXPECT_EQ(mei.entries[1].life, 105) << "the gap's ticks counted in the baby's life";
  // Lives 101 and 105 both fall on day 6. Its ticks are the two recorded ones; the three in the
  // gap are counted in the life but not in the day.
  ASSERT_EQ(mei.days.size(), 1u);
  EXPECT_EQ(mei.days[0].gaps, 1) << "the day shows where the gap is";
  EXPECT_EQ(mei.days[0].ticks, 2);
  // Resumed again with nothing lost: no gap more.
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
  dialogs.boxes.clear();
  Recorder::Instance().Reset();
  StartProgram();
  Advance(4000);
  // The save before this resume left both files at 105, so nothing is marked.
  EXPECT_EQ(Diary().babies.at(0).gaps, 1);
  DiaryWindow* window = OpenDiaryWindow();
  EXPECT_NE(window->Summary().indexOf(QString::fromUtf8("有 1 段日子沒記到")), -1) << window->Summary().toStdString();
  EXPECT_TRUE(reports.empty());
}

TEST_F(DiaryTest, AnOldDiaryIsReadOnceAndWrittenAnewInTodaysForm) {
  const std::string old =
      OldHeaderLine() + BeginningLine({kStartSeconds - 900, true, 1, {55, 55, 55, 55}, "Bo", "Fast"}) +
      EntryLine({Kind::Tick, kCriedHard, false, 2, {10, 10, 10, 10}}) +
      SaveLine(kStartSeconds - 800, 2, {10, 10, 10, 10}) + EntryLine({Kind::Tick, 0, true, 3, {0, 0, 0, 0}}) +
      SaveLine(kStartSeconds - 700, 3, {0, 0, 0, 0}) + EndLine(kStartSeconds - 600, EndReason::Lost) +
      BeginningLine({kStartSeconds - 600, true, 1, {55, 55, 55, 55}, "Mei", "Slow"}) +
      EntryLine({Kind::Tick, 5, false, 2, {51, 51, 51, 51}}) + EntryLine({Kind::Care, 0, false, 2, {51, 71, 51, 51}}) +
      EntryLine({Kind::Game, 1, true, 2, {51, 71, 51, 61}}) + SaveLine(kStartSeconds - 500, 2, {51, 71, 51, 61}) +
      EntryLine({Kind::Tick, 0, false, 3, {47, 67, 47, 57}});  // a batch cut short: it never counted
  // How the old form reads is the measure for both conversions below.
  const DiaryRead before = ReadDiary(old, DiaryReader::kKeepAll);
  ASSERT_EQ(before.state, DiaryRead::State::Whole);
  // Either way of meeting the old file has to convert it: the window by reading alone, a save by
  // adding an empty batch.
  for (const bool byTheWindow : {true, false}) {
    SCOPED_TRACE(byTheWindow ? "opened by the window" : "appended to by a save");
    fs::create_directories(folder);
    WriteBytes(DiaryFile(), old);
    DiaryStore store(DiaryFilePath());
    if (byTheWindow) {
      DiaryStore::Outcome outcome;
      EXPECT_EQ(store.Read(DiaryReader::kKeepAll, DiaryReader::kKeepNone, outcome, kStartSeconds).babies.size(), 2u);
    } else {
      ASSERT_TRUE(store
                      .Append(
                          [](const Baby* open) {
                            Batch batch;
                            // open can be used without a check for null here, because the old
                            // file's last baby, Mei, has no end.
                            batch.time = kStartSeconds;
                            batch.age = open->lastAge;
                            batch.needs = open->lastNeeds;
                            return batch;
                          },
                          kStartSeconds)
                      .written);
    }
    const std::string now = ReadBytes(DiaryFile());
    EXPECT_TRUE(now.starts_with(HeaderLine()));
    const DiaryRead after = ReadDiary(now, DiaryReader::kKeepAll);
    ASSERT_EQ(after.state, DiaryRead::State::Whole) << after.why;
    ASSERT_EQ(after.babies.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(after.babies[i].beginning, before.babies[i].beginning);
      // Equal entries mean the same kinds, flags, needs and lives. The tick after the last save is
      // in neither list, since it never counted.
      EXPECT_EQ(after.babies[i].entries, before.babies[i].entries);
      EXPECT_EQ(after.babies[i].ended, before.babies[i].ended);
      EXPECT_EQ(after.babies[i].endedAt, before.babies[i].endedAt);
      EXPECT_EQ(after.babies[i].lastNeeds, before.babies[i].lastNeeds);
      EXPECT_EQ(after.babies[i].takenAway, before.babies[i].takenAway);
    }
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Lumio.Diary"}) << "converted in place, nothing left over";
    fs::remove_all(folder);
  }

  // A long old life gets its DAYS lines as it is written anew, so that it reads at once after.
  std::string longer = OldHeaderLine() + BeginningLine({kStartSeconds, true, 1, {55, 55, 55, 55}, "Mei", "Slow"});
  // 3000 ticks, from age 2 to 3001, with a save at each age that ends in 1, so the last tick is
  // saved as well.
  for (int age = 2; age <= 3001; ++age) {
    longer += EntryLine({Kind::Tick, 0, false, static_cast<std::int16_t>(age), {50, 50, 50, 50}});
    if (age % 10 == 1) longer += SaveLine(kStartSeconds + age, static_cast<std::int16_t>(age), {50, 50, 50, 50});
  }
  fs::create_directories(folder);
  WriteBytes(DiaryFile(), longer);
  DiaryStore store(DiaryFilePath());
  DiaryStore::Outcome outcome;
  store.Read(DiaryReader::kKeepNone, DiaryReader::kKeepNone, outcome, kStartSeconds);
  const std::string now = ReadBytes(DiaryFile());
  int daysLines = 0;
  // Two whole stretches of 1024 fit into 3000 ticks; the 952 left over get no line.
  for (std::size_t at = now.find("\nDAYS "); at != std::string::npos; at = now.find("\nDAYS ", at + 1)) ++daysLines;
  EXPECT_EQ(daysLines, 2) << "after 1024 and 2048 ticks";
  const DiaryRead after = ReadDiary(now, DiaryReader::kKeepNone);
  ASSERT_EQ(after.state, DiaryRead::State::Whole) << after.why << " (each DAYS line checked against its records)";
  EXPECT_EQ(after.babies.at(0).ticks, 3000);
}

TEST_F(DiaryTest, ANewbornsChartIsADayWide) {
  DaySummary day;
  day.day = 0;
  day.ticks = 1;
  for (int n = 0; n < 4; ++n) {
    // 20, 40, 60 and 80 for the four needs, each with the lowest, the highest and the mean alike,
    // as a single tick gives them: a band without height still has to be drawn in its place.
    const auto value = static_cast<std::int16_t>(20 + 20 * n);
    day.needs[static_cast<std::size_t>(n)] = {value, value, static_cast<float>(value)};
  }
  DiaryChart chart;
  chart.resize(560, 320);
  chart.SetDays({day});
  // A day's width is the distance from 0 to 1 on the axis, so a life of one tick must fill the
  // plot and not shrink to a point.
  const qreal left = chart.PointAt(0, 0, 50).x(), right = chart.PointAt(0, 1, 50).x();
  EXPECT_DOUBLE_EQ(left, chart.PlotArea().left());
  EXPECT_DOUBLE_EQ(right, chart.PlotArea().right()) << "one day fills the width, no less";
  QImage image(560, 320, QImage::Format_RGB32);
  chart.render(&image);
  for (int n = 0; n < 4; ++n) {
    EXPECT_TRUE(ColourNear(image, chart.PointAt(n, 0.5, 20 + 20 * n), NeedColor(n).rgb())) << "its one day drawn";
  }
}

TEST_F(DiaryTest, TheTableAndTheChartShowTheNeedsAsTheGameDoes) {
  // A feed lifts food above 100 until the next tick caps it: the diary records it so, and shows 100.
  ResumeBaby({70, 85, 70, 70}, "Mei", "100");
  // 85 - 4 = 81 after the resume tick and 101 after the feed, just over the top.
  Press(1);
  Press(5);
  const DiaryRead read = Diary();
  ASSERT_EQ(read.babies.size(), 1u);
  ASSERT_FALSE(read.babies[0].entries.empty());
  ASSERT_GT(read.babies[0].entries.back().needs.food, 100) << "the record keeps what the care left";
  DiaryWindow* window = OpenDiaryWindow();
  const QAbstractItemModel* table = window->Table()->model();
  // A row a day, as the chart has them.
  ASSERT_EQ(table->rowCount(), static_cast<int>(window->Chart()->Days().size()));
  ASSERT_EQ(table->rowCount(), 1);
  for (int row = 0; row < table->rowCount(); ++row) {
    for (int column = 1; column <= 4; ++column) {
      const QString cell = table->index(row, column).data().toString();
      ASSERT_TRUE(cell.endsWith(u'%')) << cell.toStdString();
      const int value = cell.chopped(1).toInt();
      EXPECT_GE(value, 0);
      EXPECT_LE(value, 100) << "row " << row << " column " << column;
    }
  }
  // The care's figures are no need of the day: only its ticks are.
  EXPECT_LT(window->Chart()->Days().back().needs[1].max, 100);
  for (const DaySummary& day : window->Chart()->Days()) {
    for (const NeedDay& need : day.needs) EXPECT_LE(need.max, 100);
  }

  // Ticks recorded above 100 (as a diary may hold them): their days read 100 %, never more.
  window->close();
  fs::remove(DiaryFile());
  // 300 ticks with health running twice from 0 to 149, over at least ten days. The fifty ticks
  // from 100 to 149 are enough to fill whole days of 16, and those must read exactly 100.
  PlayedLong(10, 0, DiaryStore::Depth::Whole);
  window->Reload();
  ASSERT_GE(table->rowCount(), 10);
  int full = 0;
  for (int row = 0; row < table->rowCount(); ++row) {
    for (int column = 1; column <= 4; ++column) {
      const QString cell = table->index(row, column).data().toString();
      ASSERT_TRUE(cell.endsWith(u'%')) << cell.toStdString();
      EXPECT_LE(cell.chopped(1).toInt(), 100) << "row " << row << " column " << column;
    }
    full += table->index(row, 1).data().toString() == QStringLiteral("100%");
  }
  EXPECT_GE(full, 1) << "a day of ticks at 100 to 149";
  // The highest value over all days has to be 100 itself: it is reached, and not passed.
  int most = 0;
  for (const DaySummary& day : window->Chart()->Days()) {
    for (const NeedDay& need : day.needs) {
      EXPECT_LE(need.max, 100);
      EXPECT_LE(need.mean, 100.0f);
      most = std::max<int>(most, need.max);
    }
  }
  EXPECT_EQ(most, 100);
}

TEST(DiaryLook, LargeCountsAreWrittenInTenThousandsWhereTheyHaveNoRoom) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c :
       {Case{"0 / 0", "0 / 0"}, Case{"9999", "9999"}, Case{"10000", "1萬"}, Case{"10050", "1萬"},
        Case{"15000", "1.5萬"}, Case{"83901 / 8398", "8.4萬 / 8398"}, Case{"332837 / 30345", "33.3萬 / 3萬"},
        Case{"474100", "47.4萬"}, Case{"99960", "10萬"}, Case{"2147483647", "214748.4萬"}}) {
    // From 10000 on, each number is shown in ten thousands with one digit after the point,
    // rounded, and a zero there is dropped: 83901 gives 8.4, 30345 gives 3 and 99960 gives 10.
    // Below that it stays as written, and the two halves of a pair are treated one by one.
    EXPECT_EQ(InTenThousands(QString::fromUtf8(c.text)).toStdString(), c.shown) << c.text;
  }
}

TEST(DiaryLook, DatesAreChineseWhateverTheLocale) {
  // The default locale belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const QLocale before;
  for (const char* name : {"C", "en_US", "zh_TW", "de_DE"}) {
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    EXPECT_EQ(ChineseDate(QDate(2027, 1, 2)).toStdString(), "2027年1月2日") << name;
    EXPECT_EQ(ChineseDate(QDate(2026, 12, 31)).toStdString(), "2026年12月31日") << name;
    // Noon in local time: the date made from the seconds must be the local one.
    const std::int64_t noon = QDateTime(QDate(2027, 1, 2), QTime(12, 0)).toSecsSinceEpoch();
    EXPECT_EQ(ChineseDate(noon).toStdString(), "2027年1月2日") << name;
  }
  QLocale::setDefault(before);
}

// The height in pixels of what the text's ink covers, drawn in that font.
int InkHeight(const QFont& font, const char* text) {
  QImage image(400, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(5, 50, QString::fromUtf8(text));
  painter.end();
  int top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Only pixels darker than the middle grey count, so the faint edges of smoothed letters do
      // not add to the height.
      if (qGray(image.pixel(x, y)) < 128) top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  // Both rows count, hence the + 1. The text has to leave some ink: with none the result would be
  // negative.
  return bottom - top + 1;
}

TEST(DiaryLook, DigitsAndLatinLettersStandAsTallAsTheHanzi) {
  // The Ming face's own digits are a thin face well short of its hanzi: the diary's font takes
  // them from a face of the hanzi's height instead, and keeps the hanzi in the Ming face.
  for (int pixels : {12, 16}) {
    SCOPED_TRACE(std::to_string(pixels) + " px");
    QFont ming;
    ming.setFamilies({QStringLiteral("AR PL UMing TW")});
    ming.setPixelSize(pixels);
    // QFontInfo names the face that is really used. When the Ming face is missing another takes
    // its place and the heights would say nothing, so the test is skipped.
    if (!QFontInfo(ming).family().startsWith(QStringLiteral("AR PL UMing")))
      GTEST_SKIP() << "the Ming face is not installed";
    const QFont diary = DiaryFont(ming);
    // The digits' height as a share of the hanzi's, first in the Ming face alone and then in the
    // diary's font.
    const double before = double(InkHeight(ming, "0123456789")) / InkHeight(ming, "日");
    const double after = double(InkHeight(diary, "0123456789")) / InkHeight(diary, "日");
    EXPECT_LT(before, 0.85) << "what is mended";
    EXPECT_GE(after, 0.9);
    EXPECT_LE(after, 1.15);
    EXPECT_EQ(InkHeight(diary, "日"), InkHeight(ming, "日")) << "the hanzi still in the Ming face";
    EXPECT_TRUE(diary.families().contains(QStringLiteral("AR PL UMing TW")));
    // Full-width punctuation is the Ming face's: the Latin face has none to take it.
    QFont latin(QFontInfo(diary).family());
    // U+FF0C is the full-width comma. The Latin face comes first in the font, so any sign it had
    // would be taken from it; lacking this one, it leaves it to the Ming face.
    EXPECT_FALSE(QRawFont::fromFont(latin).supportsCharacter(0xFF0C));
  }
}

// ---- the menu and the window

TEST_F(DiaryTest, TheBabysMenuOpensTheDiaryWhichIsNotModalAndClosesWithEscape) {
  ResumeBaby({70, 70, 70, 70}, "Mei", "100");
  Press(5);
  EXPECT_EQ(BabyMenu(), nullptr) << "made when first asked for";

  // A right click on a button is no way to the menu.
  QContextMenuEvent onButton(QContextMenuEvent::Mouse, QPoint(5, 5), Form1->BitBtn1->mapToGlobal(QPoint(5, 5)));
  // The event goes straight to the button, as a right click on it would. The menu belongs to the
  // baby's picture and may not appear.
  QApplication::sendEvent(Form1->BitBtn1, &onButton);
  EXPECT_TRUE(BabyMenu() == nullptr || !BabyMenu()->isVisible());

  QContextMenuEvent onBaby(QContextMenuEvent::Mouse, QPoint(50, 50), Form1->Animated1->mapToGlobal(QPoint(50, 50)));
  QApplication::sendEvent(Form1->Animated1, &onBaby);
  QMenu* menu = BabyMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  ASSERT_GE(menu->actions().size(), 2) << "the diary's two come first; the babysitter's follow";
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "寶寶日記");
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), "關於 Lumio");
  menu->hide();

  // The menu key, while a button of the window has the focus.
  const std::string banner = BannerText();
  // The key goes to the window's handle and so through the focus, as from a keyboard. The focused
  // button must let it pass without acting on it, which the unchanged banner shows.
  QApplication::setActiveWindow(Form1);
  Form1->BitBtn3->setFocus();
  QTest::keyClick(Form1->windowHandle(), Qt::Key_Menu);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(BannerText(), banner) << "the focused button was not pressed";
  menu->actions()[0]->trigger();
  menu->hide();

  DiaryWindow* window = OpenedDiaryWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "寶寶日記");
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  EXPECT_EQ(window->Babies()->count(), 1);
  EXPECT_TRUE(window->Babies()->itemText(0).startsWith(QStringLiteral("Mei")));

  // The game goes on while it is open.
  const std::int16_t age = BabyState.AgeTicks;
  Advance(15000);
  EXPECT_EQ(BabyState.AgeTicks, age + 1);
  Press(1);
  // The tick and the feed made while the window was open; the save before it had emptied the list.
  EXPECT_EQ(Recorder::Instance().Unsaved(), 2u);

  QTest::keyClick(window, Qt::Key_Escape);
  // The closed window is deleted by a deferred event, and no event loop runs here to deliver it,
  // so it is sent by hand before looking.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenedDiaryWindow(), nullptr) << "let go when closed";
  EXPECT_TRUE(dialogs.ErrorTexts().empty());

  // The About text says where the files are and how to reach the manual.
  const std::string about = AboutText().toStdString();
  EXPECT_NE(about.find("GPL-3.0-or-later"), std::string::npos);
  EXPECT_NE(about.find(SaveFile().string()), std::string::npos);
  EXPECT_NE(about.find(DiaryFile().string()), std::string::npos);
  EXPECT_NE(about.find("man 6 Lumio"), std::string::npos);
  EXPECT_EQ(about.find(": "), std::string::npos) << "full-width colons in the Chinese lines";

  // The About box carries Lumio's own icon (hidpi_test: drawn afresh at 2x) under the banner's blue.
  AboutBox* box = ShowAbout(Form1);
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(box->Text()->text(), AboutText());
  QImage whole(box->size(), QImage::Format_RGB32);
  box->render(&whole);
  // A pixel near the top right corner, four in from each edge, is expected in the plain blue of
  // the banner.
  EXPECT_EQ(whole.pixel(box->width() - 4, 4), kBannerBlue);
  box->close();
}

TEST_F(DiaryTest, TheWindowListsEarlierBabiesByNameAndDates) {
  ResumeBaby({20, 20, 20, 20}, "Mei", "100");
  Press(5);
  dialogs.answers.push_back(Ok);
  dialogs.answers.push_back(Cancel);
  NameTheNewBaby("Lin");
  Advance(4 * 15000 + 4000);
  DiaryWindow* window = OpenDiaryWindow();
  ASSERT_EQ(window->Babies()->count(), 2);
  // The date is worked out in the local time zone, as the list shows it, so the test holds in any
  // zone.
  const QDate day = QDateTime::fromSecsSinceEpoch(kStartSeconds).date();
  const QString date = QString::fromUtf8("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
  // The list shows the baby there is now first, while the file holds the babies in the order they
  // were begun.
  EXPECT_TRUE(window->Babies()->itemText(0).startsWith(QStringLiteral("Lin"))) << "the baby there is now first";
  EXPECT_TRUE(window->Babies()->itemText(0).endsWith(QString::fromUtf8("（現在的寶寶）")));
  EXPECT_TRUE(window->Babies()->itemText(1).startsWith(QStringLiteral("Mei")));
  EXPECT_TRUE(window->Babies()->itemText(1).endsWith(QString::fromUtf8("（被帶走了）")));
  EXPECT_NE(window->Babies()->itemText(1).indexOf(date), -1) << window->Babies()->itemText(1).toStdString();
  // Choosing the other entry has to change the table and the sentence along with it.
  window->Babies()->setCurrentIndex(1);
  EXPECT_EQ(window->Table()->model()->rowCount(), 1) << "Mei's one saved tick";
  EXPECT_EQ(window->Summary().toStdString(),
            "Mei 活到出生第 7 天，餵了 0 次奶，遊戲贏了 0 次、輸了 0 次；哭了 0 次，哭得很厲害 1 次，看了 0 次醫生。"
            "後來被帶走了。日記從出生第 7 天才開始記。");
  window->Babies()->setCurrentIndex(0);
  EXPECT_TRUE(window->Summary().startsWith(QString::fromUtf8("Lin 出生第 1 天"))) << window->Summary().toStdString();
}

TEST_F(DiaryTest, AnEmptyDiarySaysHowItFillsAndTheWindowFitsTheScreen) {
  DiaryWindow* window = OpenDiaryWindow();
  EXPECT_EQ(window->Babies()->count(), 0);
  EXPECT_TRUE(window->Figures().empty());
  EXPECT_EQ(window->Summary().toStdString(), "日記裡還沒有記下什麼：按存檔後，寶寶的生活就會記在這裡。");
  // Measured against the room the screen leaves free, without panels, so that the whole window can
  // be reached on a small screen.
  const QSize room = window->screen()->availableGeometry().size();
  EXPECT_LE(window->width(), room.width());
  EXPECT_LE(window->height(), room.height());
}

}  // namespace

// The fuzz target's seeds are diaries of every kind the reader must tell apart; each is read here
// with the outcome it stands for, so a seed that no longer means what its name says fails a test.
TEST(DiarySeeds, EachSeedReadsAsItsNameSays) {
  struct Case {
    const char* seed;
    DiaryRead::State state;
    // Compared only when the file is not damaged.
    std::size_t babies;
  };
  // header-cut and header-only differ in their state: a first line that is not yet whole reads as
  // Fresh, a whole one with nothing after it as Whole without babies. In cut-batch and zeros-after
  // the remains of an append count for nothing.
  const Case cases[] = {
      {"altered", DiaryRead::State::Damaged, 0},   {"cut-batch", DiaryRead::State::Whole, 1},
      {"days", DiaryRead::State::Whole, 1},        {"foreign", DiaryRead::State::Damaged, 0},
      {"gap-in-days", DiaryRead::State::Whole, 1}, {"header-cut", DiaryRead::State::Fresh, 0},
      {"header-only", DiaryRead::State::Whole, 0}, {"one-baby", DiaryRead::State::Whole, 1},
      {"today", DiaryRead::State::Whole, 1},       {"two-babies", DiaryRead::State::Whole, 2},
      {"zeros-after", DiaryRead::State::Whole, 1},
  };
  std::size_t seeds = 0;
  // Counting the files catches a seed added without a row here; a row whose file is gone fails
  // further down when it is opened.
  for (const auto& entry : std::filesystem::directory_iterator(LUMIO_DIARY_SEEDS)) seeds += entry.is_regular_file();
  EXPECT_EQ(seeds, std::size(cases)) << "a seed without its outcome here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    std::ifstream file(std::filesystem::path(LUMIO_DIARY_SEEDS) / c.seed, std::ios::binary);
    ASSERT_TRUE(file) << "the seed is missing";
    // Read in binary, as seeds may hold zeros and other bytes that are no text. The brackets round
    // the first argument keep the line from being taken for the declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const DiaryRead read = ReadDiary(bytes, DiaryReader::kKeepNone);
    EXPECT_EQ(read.state, c.state) << read.why;
    if (c.state != DiaryRead::State::Damaged) {
      EXPECT_EQ(read.babies.size(), c.babies);
    }
  }
}
