#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <optional>

#include "app/BabyState.h"
#include "app/Desktop.h"
#include "app/MainWindow.h"
#include "assets/Art.h"
#include "store/NewBabyDialog.h"
#include "tests/Fixtures.h"
#include "toolkit/FrameHints.h"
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
    WriteBytes(folder / "4013.bmp", "BM");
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
  fs::create_directories(root / "empty" / "bin" / LUMIO_ASSETS_FROM_BIN / "4013.bmp");
  EXPECT_EQ(desktop::AssetFolderFor((root / "empty" / "bin").string()), "");
  EXPECT_EQ(desktop::AssetFolderFor(""), "");
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
  const fs::path folder = desktop::ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::exists(folder / "desktop_test"));
}

// --- one Lumio at a time ---------------------------------------------------------------------

using OneLumio = GameTest;
using DesktopWindows = GameTest;

TEST_F(OneLumio, TheLockIsHeldOnceAndFreedWithItsHolder) {
  const std::string folder = (dataHome / "TAVEN").string();
  fs::create_directories(folder);
  {
    desktop::InstanceLock first(folder);
    EXPECT_EQ(first.Status(), desktop::InstanceLock::State::Held);
    desktop::InstanceLock second(folder);
    EXPECT_EQ(second.Status(), desktop::InstanceLock::State::HeldByAnother);
  }
  // The file stays behind, as after a crash; it does not block.
  ASSERT_TRUE(fs::exists(fs::path(folder) / desktop::kLockFileName));
  desktop::InstanceLock after(folder);
  EXPECT_EQ(after.Status(), desktop::InstanceLock::State::Held);

  desktop::InstanceLock nowhere((dataHome / "missing").string());
  EXPECT_EQ(nowhere.Status(), desktop::InstanceLock::State::Unavailable);
}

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

TEST_F(OneLumio, TheFirstStartMakesTheDataFolderForItsLock) {
  std::optional<desktop::InstanceLock> lock;
  EXPECT_TRUE(desktop::TakeInstanceLock(lock));
  EXPECT_EQ(lock->Status(), desktop::InstanceLock::State::Held);
  EXPECT_TRUE(fs::exists(dataHome / "TAVEN" / desktop::kLockFileName));

  // A data folder that cannot be made is the window's to report; playing is not refused.
  fs::remove_all(dataHome / "TAVEN");
  WriteBytes(dataHome / "TAVEN", "in the way");
  std::optional<desktop::InstanceLock> blocked;
  lock.reset();
  EXPECT_TRUE(desktop::TakeInstanceLock(blocked));
  EXPECT_TRUE(dialogs.boxes.empty());
}

// --- Qt's own texts in Chinese ---------------------------------------------------------------

TEST(QtTranslation, BoxesAndContextMenusSpeakChinese) {
  desktop::LoadQtTranslation(*qApp);
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("確定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));

  QLineEdit field;
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  ASSERT_FALSE(texts.isEmpty());
  for (const QString& text : texts) {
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
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_GT(middle.red(), 200);
    EXPECT_GT(middle.red(), middle.blue());
  }
}

TEST_F(DesktopWindows, BothWindowsCarryTheIcon) {
  desktop::SetApplicationIcon();
  StartProgram();
  for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(48, 48)));
  }
  EXPECT_EQ(Form1->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
            art::DrawAppIcon(32).convertToFormat(QImage::Format_ARGB32));
}

// --- frame buttons ---------------------------------------------------------------------------

TEST_F(DesktopWindows, FixedWindowsOfferExactlyTheirFrameButtons) {
  using namespace motif;
  StartProgram();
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
    const MotifHints hints =
        MotifHintsFor(test.form->windowFlags(), test.form->minimumSize() != test.form->maximumSize());
    EXPECT_EQ(hints.flags, kHintFunctions | kHintDecorations);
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
  EXPECT_EQ(field->text(QAccessible::Value), "Baby");

  QAccessibleInterface* banner = QAccessible::queryAccessibleInterface(Form1->Banner1);
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->role(), QAccessible::StatusBar);
  EXPECT_EQ(banner->text(QAccessible::Name).toStdString(), "幸福的母親,正準備迎接新生命的來臨......    ");
  EXPECT_EQ(banner->text(QAccessible::Description).toStdString(), "音效開啟及關閉");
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
  for (const char* said : {"寶寶正在哭.....   ", "寶寶很高興.....   ", ""}) {
    SCOPED_TRACE(said);
    Say(Big5(said));
    EXPECT_EQ(banner->text(QAccessible::Name).toStdString(), said);
    const QString shown = QString::fromUtf8(said);
    EXPECT_EQ(banner->textInterface()->characterCount(), shown.size());
    EXPECT_EQ(banner->textInterface()->text(0, banner->textInterface()->characterCount()), shown);
  }
}

TEST_F(DesktopWindows, PressingTheBannerThroughAssistiveTechnologyClicksIt) {
  TBanner banner(nullptr);
  int clicks = 0;
  banner.OnClick = [&] { ++clicks; };
  QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(&banner)->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
