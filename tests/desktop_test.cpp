#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "game/BabyState.h"
#include "app/Desktop.h"
#include "game/MainWindow.h"
#include "game/PlayerOutput.h"
#include "assets/Art.h"
#include "store/NewBabyDialog.h"
#include "game/SaveFile.h"
#include "tests/Fixtures.h"
#include "files/Errors.h"
#include "toolkit/FrameHints.h"
#include "files/PrivateFiles.h"
#include "toolkit/TBanner.h"

namespace fs = std::filesystem;

namespace {

// --- the folder of the pictures and sounds ---------------------------------------------------

class AssetFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lumio-assets-XXXXXX";
    root = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root); }
  void Picture(const fs::path& folder) {
    fs::create_directories(folder);
    WriteBytes(folder / FileName(Picture::Stork), "BM");
  }
  fs::path root;
};

TEST_F(AssetFolder, IsTheBuildFolderOrTheInstalledShareFolder) {
  Picture(root / "build");
  EXPECT_EQ(desktop::AssetFolderFor((root / "build").string()), (root / "build").string());

  // Installed: share/lumio beside bin, or wherever this build installs them (Debian:
  // share/games/lumio beside games).
  fs::create_directories(root / "usr" / "bin");
  const fs::path installed = (root / "usr" / "bin" / LUMIO_ASSETS_FROM_BIN).lexically_normal();
  Picture(installed);
  EXPECT_EQ(desktop::AssetFolderFor((root / "usr" / "bin").string()), installed.string());

  // A folder named 4013.bmp is no picture; neither place holding one gives no folder.
  fs::create_directories(root / "empty" / "bin");
  fs::create_directories(root / "empty" / "bin" / LUMIO_ASSETS_FROM_BIN / FileName(Picture::Stork));
  EXPECT_EQ(desktop::AssetFolderFor((root / "empty" / "bin").string()), "");
  EXPECT_EQ(desktop::AssetFolderFor(""), "");
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
  const fs::path folder = desktop::ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  // Holds only while the test program itself is built under the name desktop_test.
  EXPECT_TRUE(fs::exists(folder / "desktop_test"));
}

// --- one Lumio at a time ---------------------------------------------------------------------

using OneLumio = GameTest;
using DesktopWindows = GameTest;

// Two lock objects in one process shut each other out, so the lock belongs to the object and not
// to the process. The inner braces end both objects before the folder is locked again.
TEST_F(OneLumio, TheLockIsHeldOnceAndFreedWithItsHolder) {
  const std::string folder = (dataHome / "TAVEN").string();
  fs::create_directories(folder);
  {
    desktop::InstanceLock first(folder);
    EXPECT_EQ(first.Status(), desktop::InstanceLock::State::Held);
    desktop::InstanceLock second(folder);
    EXPECT_EQ(second.Status(), desktop::InstanceLock::State::HeldByAnother);
  }
  desktop::InstanceLock after(folder);
  EXPECT_EQ(after.Status(), desktop::InstanceLock::State::Held);
  EXPECT_TRUE(FilesIn(folder).empty()) << "the lock is the folder itself: nothing is made in it";

  // A missing folder has a state of its own, so callers can tell "nothing to lock" from "someone
  // else has it".
  desktop::InstanceLock nowhere((dataHome / "missing").string());
  EXPECT_EQ(nowhere.Status(), desktop::InstanceLock::State::Unavailable);
}

// The lock of a run that ended, crashed or killed, is gone with its process; while it runs, a
// second process is refused.
TEST_F(OneLumio, AnotherProcessHoldingTheLockKeepsASecondStartOut) {
  const std::string folder = (dataHome / "TAVEN").string();
  fs::create_directories(folder);
  // The child sends one byte through ready once it has tried the lock. Nothing is ever written to
  // release: the child waits on it until the parent closes its writing end.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Without this the child would keep a writing end open itself, its read below would never see
    // the end of the pipe, and waitpid would wait forever.
    close(release[1]);
    desktop::InstanceLock held(folder);
    const char state = held.Status() == desktop::InstanceLock::State::Held ? 'h' : 'x';
    [[maybe_unused]] ssize_t written = write(ready[1], &state, 1);
    char byte;
    [[maybe_unused]] ssize_t got = read(release[0], &byte, 1);
    _exit(0);  // as a crash would: no destructor frees the lock
  }
  char state = 0;
  // Blocks until the child has tried the lock, so no sleep is needed before the checks that
  // follow.
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'h');
  // The temporary lock ends with this statement, so it cannot be what refuses the start below.
  EXPECT_EQ(desktop::InstanceLock(folder).Status(), desktop::InstanceLock::State::HeldByAnother);
  std::optional<desktop::InstanceLock> second;
  EXPECT_FALSE(desktop::TakeInstanceLock(second));
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  // Closes the last writing end: the child's read returns and it exits. The lock may be tried
  // again only after waitpid, when the process is surely gone.
  close(release[1]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(desktop::InstanceLock(folder).Status(), desktop::InstanceLock::State::Held);
  for (int end : {ready[0], ready[1], release[0]}) close(end);
}

// Whatever stands at the name the lock file of older builds had, and a folder that cannot be
// written, a second start is refused in the same words, and nothing is made anywhere.
TEST_F(OneLumio, NothingInTheFolderLetsASecondStartIn) {
  const fs::path folder = dataHome / "TAVEN";
  const fs::path elsewhere = workDir / "elsewhere";
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  // Each entry puts one obstacle in place. They run inside the loop, after both folders have been
  // made afresh, so no case sees what an earlier one left.
  const std::vector<Case> cases = {
      {"a folder", [&] { fs::create_directory(folder / "Lumio.lock"); }},
      {"a FIFO", [&] { mkfifo((folder / "Lumio.lock").c_str(), 0600); }},
      {"a link to a name elsewhere", [&] { fs::create_symlink(elsewhere / "made.lock", folder / "Lumio.lock"); }},
      {"a link to a file elsewhere",
       [&] {
         WriteBytes(elsewhere / "mine.txt", "mine");
         fs::create_symlink(elsewhere / "mine.txt", folder / "Lumio.lock");
       }},
      {"an unreadable file",
       [&] {
         WriteBytes(folder / "Lumio.lock", "");
         fs::permissions(folder / "Lumio.lock", fs::perms::none);
       }},
      {"a folder that cannot be written", [&] { fs::permissions(folder, fs::perms(0500)); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(folder);
    fs::remove_all(elsewhere);
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    test.make();
    // Listed after the obstacle is made, so the obstacle itself belongs to the expected contents.
    const std::vector<std::string> before = FilesIn(folder);
    const std::vector<std::string> beforeElsewhere = FilesIn(elsewhere);
    dialogs.boxes.clear();
    // Declared inside the loop so that both locks are gone before the next round removes the
    // folder.
    std::optional<desktop::InstanceLock> first;
    std::optional<desktop::InstanceLock> second;
    EXPECT_TRUE(desktop::TakeInstanceLock(first));
    EXPECT_FALSE(desktop::TakeInstanceLock(second));
    // The first start must show no box, so the only one here is the second's refusal.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, desktop::kAlreadyRunning);
    EXPECT_EQ(FilesIn(folder), before);
    EXPECT_EQ(FilesIn(elsewhere), beforeElsewhere);
    // Gives the owner writing back after the 0500 case; otherwise an ordinary user could not clear
    // the folder later.
    fs::permissions(folder, fs::perms(0700));
  }
}

// A data folder that stands there but cannot be opened could be opened later in the run, by
// this Lumio and a second one alike: it is not played on unlocked. A place with no folder at
// all keeps the player playing, with nothing saved (the window reports it).
TEST_F(OneLumio, AFolderThatCannotBeOpenedIsRefusedNotPlayedOnUnlocked) {
  constexpr uid_t kPlayer = 65534;  // the user the child turns into when the tests run as root
  const fs::path folder = dataHome / "TAVEN";
  struct Case {
    const char* what;
    fs::perms dataHomeRights;
    fs::perms folderRights;
    bool fileInItsPlace;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"a folder with no rights at all", fs::perms(0700), fs::perms::none, false, true},
      {"a folder that cannot be read", fs::perms(0700), fs::perms(0300), false, true},
      {"a folder on a way that cannot be searched", fs::perms::none, fs::perms(0700), false, true},
      {"a file in the folder's place", fs::perms(0700), fs::perms(0600), true, false},
  };
  fs::permissions(dataHome.parent_path(), fs::perms(0755));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::permissions(dataHome, fs::perms(0700));
    fs::remove_all(folder);
    if (test.fileInItsPlace) {
      WriteBytes(folder, "in the way");
    } else {
      fs::create_directory(folder);
    }
    if (geteuid() == 0) {
      ASSERT_EQ(lchown(dataHome.c_str(), kPlayer, kPlayer), 0);
      ASSERT_EQ(lchown(folder.c_str(), kPlayer, kPlayer), 0);
    }
    fs::permissions(folder, test.folderRights);
    fs::permissions(dataHome, test.dataHomeRights);
    dialogs.boxes.clear();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      // Root may open anything: the child becomes an ordinary user.
      char outcome = 'x';
      if (geteuid() != 0 || (setgid(kPlayer) == 0 && setuid(kPlayer) == 0)) {
        std::optional<desktop::InstanceLock> lock;
        const bool started = desktop::TakeInstanceLock(lock);
        const bool toldWhy =
            dialogs.boxes.size() == 1 && dialogs.boxes[0].text == desktop::CannotLockText(folder.string());
        outcome = started ? (dialogs.boxes.empty() ? 's' : '?') : (toldWhy ? 'r' : '!');
      }
      [[maybe_unused]] ssize_t written = write(report[1], &outcome, 1);
      _exit(0);
    }
    close(report[1]);
    char outcome = 0;
    EXPECT_EQ(read(report[0], &outcome, 1), 1);
    close(report[0]);
    waitpid(child, nullptr, 0);
    fs::permissions(dataHome, fs::perms(0700));
    if (!test.fileInItsPlace) fs::permissions(folder, fs::perms(0700));
    // s: started with no box; r: refused with the lock's text; others: anything else.
    EXPECT_EQ(outcome, test.refused ? 'r' : 's');
  }
}

// Two starts that found no folder to lock (a file in its place) both play. Once the player has
// cleared the way, the first save takes the lock, and a save of the other is refused while it
// is held: the file keeps the first's baby.
TEST_F(OneLumio, StartsWithoutAFolderToLockTakeTheLockAtTheirFirstSave) {
  // The hook keeps the address of a local variable of this test. A destructor clears it even when
  // an ASSERT leaves early, so that no later test saves through a dead address.
  struct NoHookAfter {
    ~NoHookAfter() { desktop::LockBeforeEverySave(nullptr); }
  } noHookAfter;
  const fs::path folder = dataHome / "TAVEN";
  fs::remove_all(folder);
  WriteBytes(folder, "in the way");
  std::optional<desktop::InstanceLock> first;
  std::optional<desktop::InstanceLock> second;
  // True means only that the game may start. With a file in the folder's place both variables stay
  // empty, and the lock has to be taken later.
  ASSERT_TRUE(desktop::TakeInstanceLock(first));
  ASSERT_TRUE(desktop::TakeInstanceLock(second));
  ASSERT_FALSE(first.has_value() || second.has_value()) << "nothing to lock yet";

  fs::remove(folder);
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms(0700));
  const TOutline firstBaby{"1", "55", "55", "55", "55", "Mei", "Normal"};
  const TOutline secondBaby{"9", "50", "50", "50", "50", "Lan", "Fast"};
  // From here a save tries to lock through first. Pointing the hook at second further down lets
  // one process play both starts in turn.
  desktop::LockBeforeEverySave(&first);
  WriteLines(firstBaby, SaveFilePath());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->Status(), desktop::InstanceLock::State::Held);

  desktop::LockBeforeEverySave(&second);
  // Stays empty if the save goes through, and then the comparison below fails.
  std::string refused;
  try {
    WriteLines(secondBaby, SaveFilePath());
  } catch (const Exception& error) {
    refused = error.Message();
  }
  EXPECT_EQ(refused, desktop::HeldByAnotherText(folder.string()));
  EXPECT_EQ(ReadBytes(SaveFile()), SaveBytes(firstBaby));

  // The first ends: the other's next save takes the lock and is written.
  first.reset();
  // The hook still points at second, so this save tries the lock again now that it is free.
  WriteLines(secondBaby, SaveFilePath());
  EXPECT_EQ(second->Status(), desktop::InstanceLock::State::Held);
  EXPECT_EQ(ReadBytes(SaveFile()), SaveBytes(secondBaby));

  // A folder that someone else put in the way is refused as the write refuses it, never locked.
  second.reset();
  // The rest needs to give the folder to another user, which only root can do.
  if (geteuid() != 0) return;
  ASSERT_EQ(lchown(folder.c_str(), 65534, 65534), 0);
  refused.clear();
  try {
    WriteLines(firstBaby, SaveFilePath());
  } catch (const EUnsafePlace& error) {
    refused = error.Message();
  }
  EXPECT_EQ(refused, NotYoursText(folder.string()));
  // The refusal must come before any lock is taken on the other user's folder.
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(ReadBytes(SaveFile()), SaveBytes(secondBaby));
}

// Lumio 1 holds the lock; its folder is moved away or deleted, a second Lumio makes a new one,
// locks it and saves its baby there. Lumio 1's next save is refused, saying why, and leaves the
// other's baby alone; once that Lumio is gone, Lumio 1 saves into the folder there now, locked.
TEST_F(OneLumio, TheLockFollowsTheFolderThePathNamesNow) {
  struct NoHookAfter {
    ~NoHookAfter() { desktop::LockBeforeEverySave(nullptr); }
  } noHookAfter;
  const fs::path folder = dataHome / "TAVEN";
  struct Case {
    const char* what;
    std::function<void()> takeAway;
  };
  const std::vector<Case> cases = {
      {"moved away", [&] { fs::rename(folder, dataHome / "TAVEN.restored"); }},
      {"deleted", [&] { fs::remove_all(folder); }},
  };
  const TOutline mei{"5000", "55", "55", "55", "55", "Mei", "Normal"};
  const TOutline bob{"1", "60", "60", "60", "60", "Bob", "Fast"};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    std::optional<desktop::InstanceLock> first;
    ASSERT_TRUE(desktop::TakeInstanceLock(first));
    ASSERT_EQ(first->Status(), desktop::InstanceLock::State::Held);
    desktop::LockBeforeEverySave(&first);
    WriteLines(mei, SaveFilePath());

    test.takeAway();
    std::optional<desktop::InstanceLock> second;
    ASSERT_TRUE(desktop::TakeInstanceLock(second));
    ASSERT_EQ(second->Status(), desktop::InstanceLock::State::Held) << "the new folder is free to lock";
    WriteBytes(SaveFile(), SaveBytes(bob));
    EXPECT_FALSE(first->IsOn(folder.string()));

    std::string refused;
    try {
      WriteLines(mei, SaveFilePath());
    } catch (const Exception& error) {
      refused = error.Message();
    }
    EXPECT_EQ(refused, desktop::FolderReplacedText(folder.string()));
    EXPECT_EQ(ReadBytes(SaveFile()), SaveBytes(bob)) << "the other baby is kept";

    second.reset();
    WriteLines(mei, SaveFilePath());
    EXPECT_EQ(ReadBytes(SaveFile()), SaveBytes(mei));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->IsOn(folder.string()));
    EXPECT_EQ(desktop::InstanceLock(folder.string()).Status(), desktop::InstanceLock::State::HeldByAnother)
        << "a third start is kept out of the folder in use";
  }
}

// A lock call that fails on a folder that can be used (a file system without locks) does not
// stop the start: the game plays, and every save takes the lock first, as a start without a
// folder does. Only a folder that cannot be opened at all is refused at start.
TEST_F(OneLumio, AFailingLockCallOnAUsableFolderPlaysOnAndLocksAtEachSave) {
  struct NoHookAfter {
    ~NoHookAfter() { desktop::LockBeforeEverySave(nullptr); }
  } noHookAfter;
  struct NoLocks : FileCalls {
    NoLocks() { UseFileCalls(this); }
    ~NoLocks() override { UseFileCalls(nullptr); }
    int Lock(int fd, int operation) override { return failing ? (errno = ENOLCK, -1) : FileCalls::Lock(fd, operation); }
    bool failing = true;
  } noLocks;
  const fs::path folder = dataHome / "TAVEN";
  std::optional<desktop::InstanceLock> lock;
  EXPECT_TRUE(desktop::TakeInstanceLock(lock));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(lock.has_value());
  EXPECT_TRUE(fs::is_directory(folder));
  desktop::LockBeforeEverySave(&lock);

  const TOutline mei{"40", "55", "55", "55", "55", "Mei", "Normal"};
  WriteLines(mei, SaveFilePath());
  EXPECT_EQ(ReadBytes(SaveFile()), SaveBytes(mei)) << "saved while locks fail";
  ASSERT_TRUE(lock.has_value());
  EXPECT_EQ(lock->Status(), desktop::InstanceLock::State::LockFailed);

  noLocks.failing = false;
  WriteLines(mei, SaveFilePath());
  EXPECT_EQ(lock->Status(), desktop::InstanceLock::State::Held) << "taken at the next save";
  std::optional<desktop::InstanceLock> second;
  EXPECT_FALSE(desktop::TakeInstanceLock(second));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, desktop::kAlreadyRunning);
}

// The save is written before either start, so the refused one has something it could spoil; the
// file is then compared byte for byte.
TEST_F(OneLumio, ASecondStartSaysSoInChineseAndLeavesTheSaveFileAlone) {
  WriteSave({"40", "50", "50", "50", "50", "Mei", "Slow"});
  const std::string saved = ReadBytes(SaveFile());
  std::optional<desktop::InstanceLock> running;
  ASSERT_TRUE(desktop::TakeInstanceLock(running));
  EXPECT_TRUE(dialogs.boxes.empty());

  std::optional<desktop::InstanceLock> second;
  EXPECT_FALSE(desktop::TakeInstanceLock(second));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, desktop::kAlreadyRunning);
  EXPECT_EQ(dialogs.boxes[0].caption, "Lumio");
  EXPECT_EQ(dialogs.boxes[0].icon, MsgIcon::Information);
  EXPECT_EQ(ReadBytes(SaveFile()), saved);
}

// The test makes no data folder itself, so the one whose rights are checked comes from
// TakeInstanceLock.
TEST_F(OneLumio, TheFirstStartMakesAPrivateDataFolderForItsLock) {
  std::optional<desktop::InstanceLock> lock;
  EXPECT_TRUE(desktop::TakeInstanceLock(lock));
  EXPECT_EQ(lock->Status(), desktop::InstanceLock::State::Held);
  EXPECT_EQ(fs::status(dataHome / "TAVEN").permissions(), fs::perms(0700));

  // A data folder that cannot be made is the window's to report; playing is not refused.
  fs::remove_all(dataHome / "TAVEN");
  WriteBytes(dataHome / "TAVEN", "in the way");
  std::optional<desktop::InstanceLock> blocked;
  // Lets go of the lock on the removed folder, so the start below meets nothing but the file in
  // its way.
  lock.reset();
  // Here true does not promise a lock, so blocked must not be read as if it held one.
  EXPECT_TRUE(desktop::TakeInstanceLock(blocked));
  EXPECT_TRUE(dialogs.boxes.empty());
}

// --- Qt's own texts in Chinese ---------------------------------------------------------------

TEST(QtTranslation, BoxesAndContextMenusSpeakChinese) {
  // Loaded before any widget is made, because the button and menu texts are looked up as those are
  // built.
  desktop::LoadQtTranslation(*qApp);
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("確定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));

  QLineEdit field;
  // Qt leaves this menu to the caller to delete.
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  ASSERT_FALSE(texts.isEmpty());
  for (const QString& text : texts) {
    // One character from U+4E00 on, where the main block of Chinese characters begins, is enough:
    // a menu text may also carry Latin letters, such as those of a shortcut.
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00; }))
        << text.toStdString();
  }
}

// --- the icon --------------------------------------------------------------------------------

TEST(AppIcon, EverySizeIsARoundFaceOnAClearCorner) {
  for (int size : art::IconSizes()) {
    SCOPED_TRACE(size);
    const QImage icon = art::DrawAppIcon(size).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(size, size));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0);
    // The face fills the middle: skin-coloured, opaque.
    const QColor middle = icon.pixelColor(size / 2, size * 5 / 8);
    // At size 48 the sampled point is (24, 30), a little below the centre.
    EXPECT_EQ(middle.alpha(), 255);
    // These bounds ask for a warm, light tone and not one exact colour, so the shade may change a
    // little without breaking the test.
    EXPECT_GT(middle.red(), 200);
    EXPECT_GT(middle.red(), middle.blue());
  }
}

TEST_F(DesktopWindows, BothWindowsCarryTheIcon) {
  // Neither window is given an icon here: a Qt window without one of its own shows the
  // application's.
  desktop::SetApplicationIcon();
  StartProgram();
  for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(48, 48)));
  }
  // Equal pixels at 32 show that this size is drawn for itself and not scaled from another. Both
  // sides are converted so that they are compared in one format.
  EXPECT_EQ(Form1->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
            art::DrawAppIcon(32).convertToFormat(QImage::Format_ARGB32));
}

// --- frame buttons ---------------------------------------------------------------------------

TEST_F(DesktopWindows, FixedWindowsOfferExactlyTheirFrameButtons) {
  using namespace motif;
  StartProgram();
  // Functions are what the window manager may do with the window, decorations what it draws around
  // it.
  struct Case {
    const char* window;
    QWidget* form;
    std::uint32_t functions;
    std::uint32_t decorations;
  };
  const std::vector<Case> cases = {
      {"main window: minimise and close", Form1, kFuncMove | kFuncMinimize | kFuncClose,
       kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize},
      {"new-baby dialog: close", Form2, kFuncMove | kFuncClose, kDecorBorder | kDecorTitle | kDecorMenu},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.window);
    // The second argument says whether the window can change size, which is so when its smallest
    // and largest sizes differ.
    const MotifHints hints =
        MotifHintsFor(test.form->windowFlags(), test.form->minimumSize() != test.form->maximumSize());
    EXPECT_EQ(hints.flags, kHintFunctions | kHintDecorations);
    // The whole masks are compared, so one function too many fails just as a missing one does.
    EXPECT_EQ(hints.functions, test.functions);
    EXPECT_EQ(hints.decorations, test.decorations);
  }
  // A maximise button needs a window that can change its size.
  EXPECT_EQ(MotifHintsFor(Qt::WindowMaximizeButtonHint, false).functions & kFuncMaximize, 0u);
  EXPECT_NE(MotifHintsFor(Qt::WindowMaximizeButtonHint, true).functions & kFuncMaximize, 0u);
}

// --- screen readers --------------------------------------------------------------------------

TEST_F(DesktopWindows, ButtonsBannerAndNameFieldHaveNames) {
  StartProgram();
  for (int n = 1; n <= 11; ++n) {
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Form1->Button(n));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), Form1->Button(n)->Hint()) << "BitBtn" << n;
    EXPECT_FALSE(button->text(QAccessible::Name).isEmpty());
  }
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Form2->Edit1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(QAccessible::Name), QString::fromUtf8("寶寶的乳名"));
  EXPECT_EQ(field->text(QAccessible::Value), QStringLiteral("Baby"));

  QAccessibleInterface* banner = QAccessible::queryAccessibleInterface(Form1->Banner1);
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->role(), QAccessible::StatusBar);
  EXPECT_EQ(banner->text(QAccessible::Name).toStdString(), "幸福的母親,正準備迎接新生命的來臨......    ");
  EXPECT_EQ(banner->text(QAccessible::Description).toStdString(), "音效開啟及關閉, 音效開啟") << "and whether it is on";
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Form1->Animated1)->text(QAccessible::Name),
            Form1->Animated1->toolTip());
}

TEST_F(DesktopWindows, TheMainWindowIsAFrameAndTheNewBabyDialogADialog) {
  StartProgram();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Form1)->role(), QAccessible::Window);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Form2)->role(), QAccessible::Dialog);
}

// The events themselves reach only a listening screen reader (Qt's offscreen platform has no
// accessibility bridge): a11y_test.py hears them through AT-SPI.
TEST_F(DesktopWindows, TheBannerIsAStatusBarWhoseNameAndTextAreTheTextItShowsNow) {
  StartProgram();
  QAccessibleInterface* banner = QAccessible::queryAccessibleInterface(Form1->Banner1);
  ASSERT_NE(banner->textInterface(), nullptr);
  // The same interface is asked in each round, so it has to read the banner's present text and not
  // a copy. The empty text comes last to show that the name is cleared too.
  for (const char* said : {"寶寶正在哭.....   ", "寶寶很高興.....   ", ""}) {
    SCOPED_TRACE(said);
    // Say takes Big5 bytes, while the name comes back as Unicode, so the comparison also covers
    // the conversion.
    Say(Big5(said));
    EXPECT_EQ(banner->text(QAccessible::Name).toStdString(), said);
    const QString shown = QString::fromUtf8(said);
    // Counted in QString units, not bytes: the first text has 5 Chinese characters, 5 dots and 3
    // spaces, so 13, though it takes 23 bytes in UTF-8.
    EXPECT_EQ(banner->textInterface()->characterCount(), shown.size());
    EXPECT_EQ(banner->textInterface()->text(0, banner->textInterface()->characterCount()), shown);
  }
}

TEST_F(DesktopWindows, PressingTheBannerThroughAssistiveTechnologyClicksIt) {
  // A banner of its own, so the click handler can be replaced without touching the one in the main
  // window.
  TBanner banner(nullptr);
  int clicks = 0;
  banner.OnClick = [&] { ++clicks; };
  QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(&banner)->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // The count is read straight afterwards, so the press has to call OnClick at once and not
  // through a queued event.
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
