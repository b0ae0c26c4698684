// Around the game for the player's day: the babysitter holding time still, the screen lock
// bringing her, the remembered choices, and the call of a baby that cannot be seen. Runs on a
// private session bus (dbus-run-session), which also stands in for the system bus; the fakes of
// the notification service, logind and the screen saver are on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QTest>
#include <QVariantMap>
#include <cstdlib>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "day/BabyCalls.h"
#include "day/Babysitter.h"
#include "day/PlayersDay.h"
#include "day/ScreenLock.h"
#include "day/Settings.h"
#include "diary/BabyMenu.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "tests/Fixtures.h"
#include "toolkit/SessionBus.h"

namespace fs = std::filesystem;

namespace {

// The system bus is the private session bus too, so that a fake logind can sit on it.
const bool systemBusIsPrivate = [] {
  // Runs as a static initialiser, before main, so the address is set before QtDBus first opens the
  // system bus. With the session address unset or empty, the system bus address stays as it was.
  if (const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS"); session && *session) {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
  }
  return true;
}();

// Serves Qt's events (the bus's messages come as events) until done holds; at most 10 s of real
// time, since what is awaited is another connection's answer, not the game's clock.
bool ServeBusUntil(const std::function<bool()>& done) {
  // The condition is tested before the deadline, so a done that already holds returns true without
  // serving a single event.
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // With nothing pending this returns at once, so the loop polls. The 20 ms only cap one pass
    // when events keep coming, so that done is tested again.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Lets a round trip through the bus complete: a ping of the bus daemon on the game's own
// connection, answered after everything sent before it.
void LetBusSettle() {
  // Without a session bus there is nobody to ping, and a test that needs no bus can still call
  // this.
  if (!SessionBusNamed()) return;
  // The blocking ping makes the daemon answer, but signals that have arrived reach their handlers
  // only through processEvents. More than one round is run because a handler may itself send a
  // message whose answer has to come back.
  for (int i = 0; i < 3; ++i) {
    QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

}  // namespace

// The desktop's notification service, as far as Lumio uses it.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  // What the tests compare of one Notify call. The replaced id, the hints and the timeout are left
  // unnamed in Notify and dropped.
  struct Sent {
    QString appName;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
  };
  std::vector<Sent> sent;

 public slots:
  uint Notify(const QString& appName, uint, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap&, int) {
    sent.push_back({appName, icon, summary, body, actions});
    // The size is taken after the push, so the first notification gets id 41 and the second 42.
    // The tests that send ActionInvoked rely on these numbers, and an id such as 7 is never given
    // out.
    return static_cast<uint>(sent.size()) + 40;
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

// logind's manager, enough to name this process's session.
class FakeLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public slots:
  // Whatever process is asked about, the answer is session _31. The screen lock test sends its
  // Lock and Unlock from this path, and uses _32 as a session that is not the game's.
  QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath("/org/freedesktop/login1/session/_31"); }
};

// Adds to GameTest what the day needs: a count of the requests for attention, fake services on a
// second bus connection, and the baby's menu driven by its texts. The fakes are offered only by
// the tests that ask for them, and before the program starts.
class DayTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    calls = 0;
    // Replaces the real request to the desktop by a count. The window passed in is ignored.
    day::SetAttentionRequest([this](QWidget*) { ++calls; });
  }
  void TearDown() override {
    day::FollowScreenLock({});
    // The hook is kept outside the fixture and its lambda holds this, so it must be emptied before
    // the fixture is destroyed.
    day::SetAttentionRequest({});
    // Only a test that used Fake() has a connection to clear. If it offered just one of the two
    // services, unregistering the other finds nothing and merely returns.
    if (fake_) {
      fake_->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
      fake_->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
      fake_->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
      fake_->unregisterService(QStringLiteral("org.freedesktop.login1"));
      // Gives the name "fake" free again, so that the next test's connectToBus opens a new
      // connection instead of finding this one.
      QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    }
    GameTest::TearDown();
  }

  // Another connection on the bus, for the fakes and the signals they send.
  QDBusConnection& Fake() {
    // Connected at the first use, so tests without fakes open no second connection. It is apart
    // from sessionBus(), which makes the fakes another peer to the game, as the real services are.
    if (!fake_) fake_.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake")));
    return *fake_;
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The failure is recorded,
  // but the test's next lines still run. The same holds for the other void helpers here.
  void OfferNotifications() {
    ASSERT_TRUE(Fake().registerService(QStringLiteral("org.freedesktop.Notifications")));
    // ExportAllSlots puts the public slots on the bus under the interface named in Q_CLASSINFO,
    // which is the one callers have to address.
    ASSERT_TRUE(Fake().registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                      QDBusConnection::ExportAllSlots));
  }
  void OfferLogind() {
    ASSERT_TRUE(Fake().registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(
        Fake().registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots));
  }
  void Signal(const char* path, const char* interface, const char* name, const QVariantList& arguments = {}) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(path), QLatin1String(interface), QLatin1String(name));
    // Empty for logind's Lock and Unlock, which carry nothing; the screen savers' ActiveChanged
    // carries one bool.
    signal.setArguments(arguments);
    ASSERT_TRUE(Fake().send(signal));
  }

  // The baby's menu as the player opens it: a right click on the baby.
  QAction* MenuEntry(const char* text) {
    QContextMenuEvent onBaby(QContextMenuEvent::Mouse, QPoint(50, 50), Form1->Animated1->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(Form1->Animated1, &onBaby);
    QMenu* menu = diary::BabyMenu();
    if (!menu) return nullptr;
    // Hidden at once, so that no popup stays open over the window while the test goes on. The
    // actions can still be read and triggered.
    menu->hide();
    for (QAction* action : menu->actions()) {
      if (action->text() == QString::fromUtf8(text)) return action;
      if (!action->menu()) continue;
      for (QAction* inner : action->menu()->actions()) {
        if (inner->text() == QString::fromUtf8(text)) return inner;
      }
    }
    return nullptr;
  }
  bool Offered(const char* text) {
    QAction* action = MenuEntry(text);
    // False both for an entry that is missing and for one that is there but hidden.
    return action && action->isVisible();
  }
  void Choose(const char* text) {
    QAction* action = MenuEntry(text);
    ASSERT_NE(action, nullptr) << text;
    // An entry the player could not see fails the test here instead of being triggered behind the
    // menu's back.
    ASSERT_TRUE(action->isVisible()) << text;
    action->trigger();
  }

  // ResumeBaby with the window on screen first: the platform tells it so through its events.
  void ResumeSeenBaby(Needs saved, const std::string& name) {
    WriteSave({"100", std::to_string(saved.health), std::to_string(saved.food), std::to_string(saved.comfort),
               std::to_string(saved.satisfaction), name, "Normal"});
    StartProgram();
    // Serves the platform's real events until the window is exposed. The game's own clock stands
    // still meanwhile, so the 4 s below still start from zero.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    Advance(4000);
    // The one box is the question whether to resume, which comes at the end of the 4 s start-up.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
  }

  // Index 0 is BitBtn1, so in the lists the tests compare with, the save button BitBtn5 is at
  // index 4.
  std::vector<bool> ButtonsEnabled() const {
    std::vector<bool> enabled;
    for (int number = 1; number <= 11; ++number) enabled.push_back(Form1->Button(number)->isEnabled());
    return enabled;
  }

  // The needs that make every tick cry hard: food 20 or less after the decay.
  static constexpr Needs kHungry{90, 22, 90, 90};

  int calls = 0;
  FakeNotifications notifications;
  FakeLogind logind;

 private:
  std::optional<QDBusConnection> fake_;
};

// ---- the babysitter

TEST_F(DayTest, TheBabysitterHoldsTimeStillAndTheBabyGoesOnWhereItStopped) {
  // A fixed draw takes chance out of the ticks, so the needs, the sounds and the strip can be
  // compared exactly.
  DrawEventNumber = [] { return 7; };
  ResumeBaby({80, 80, 80, 80}, "Mei");  // ticked at once at 4 s; the next tick is due at 19 s
  Advance(5000);
  // Everything noted from here on is taken just before the babysitter comes, at 9 s, and is
  // compared while she is there or after she has gone.
  const std::int16_t age = BabyState.AgeTicks;
  const Needs needs = NeedsNow();
  const std::string banner = BannerText();
  const Picture strip = ShownStrip();
  const std::size_t sounds = audio.played.size();
  const std::vector<bool> buttons = ButtonsEnabled();

  ASSERT_TRUE(Offered(day::kCallBabysitter));
  EXPECT_FALSE(Offered(day::kBackAgain));
  Choose(day::kCallBabysitter);
  ASSERT_TRUE(day::WithBabysitter());
  EXPECT_EQ(BannerText(), std::string("Mei") + day::kWithBabysitterText);
  // The baby sound asleep, with the babysitter's white badge on the blanket of every frame.
  const QImage sitter = Form1->Animated1->BitMap();
  // Four frames of 105 pixels side by side.
  ASSERT_EQ(sitter.size(), QSize(420, 105));
  const QImage asleep =
      QImage(QString::fromStdString((workDir / "4008.bmp").string())).convertToFormat(QImage::Format_RGB32);
  for (int frame = 0; frame < 4; ++frame) {
    // In each frame (6, 82) lies on the badge and (60, 40) beside it. For the last frame these are
    // x 321 and 375. The second point must equal the sleeping picture's own pixel, which shows
    // that the badge is drawn over that picture.
    EXPECT_EQ(sitter.pixel(frame * 105 + 6, 82), qRgb(255, 255, 255)) << "frame " << frame;
    EXPECT_EQ(sitter.pixel(frame * 105 + 60, 40), asleep.pixel(frame * 105 + 60, 40)) << "frame " << frame;
  }
  EXPECT_TRUE(Form1->Animated1->Play());
  // Only the save button is left to press.
  EXPECT_EQ(ButtonsEnabled(),
            (std::vector<bool>{false, false, false, false, true, false, false, false, false, false, false}));

  // At a tick every 15 s this would be 1920 ticks, so even a rare slip of the held clock would
  // show.
  Advance(8 * 3600 * 1000);  // a working day
  EXPECT_EQ(BabyState.AgeTicks, age) << "no tick";
  EXPECT_EQ(NeedsNow(), needs) << "no decay";
  EXPECT_EQ(audio.played.size(), sounds) << "no event";
  // Still just the question asked at the start.
  EXPECT_EQ(dialogs.boxes.size(), 1u);

  EXPECT_FALSE(Offered(day::kCallBabysitter));
  Choose(day::kBackAgain);
  EXPECT_FALSE(day::WithBabysitter());
  EXPECT_EQ(BannerText(), banner);
  EXPECT_EQ(ShownStrip(), strip);
  EXPECT_EQ(ButtonsEnabled(), buttons);

  // 10 s were left of the tick's 15 s when she came.
  Advance(9999);
  // One millisecond short of the remaining 10 s, so a timer that started over or lost its rest
  // would be caught on one side or the other.
  EXPECT_EQ(BabyState.AgeTicks, age);
  Advance(1);
  EXPECT_EQ(BabyState.AgeTicks, age + 1);
  // Two ticks of 4 each: 80 to 76 when the baby was resumed, and 76 to 72 now.
  EXPECT_EQ(NeedsNow(), (Needs{72, 72, 72, 72}));
  // The shortened wait must be used once only. A timer left at 10 s would tick within this
  // stretch.
  Advance(14999);
  EXPECT_EQ(BabyState.AgeTicks, age + 1) << "and then the period as before";
  Advance(1);
  EXPECT_EQ(BabyState.AgeTicks, age + 2);
}

TEST_F(DayTest, AClickOnTheBabyBringsItBackAndOtherClicksDoNot) {
  ResumeBaby({80, 80, 80, 80});
  Choose(day::kCallBabysitter);
  QTest::mouseClick(Form1->Animated1, Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_TRUE(day::WithBabysitter());
  QTest::mouseClick(Form1->Banner1, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(day::WithBabysitter()) << "the banner switches the sound only";
  QTest::mouseClick(Form1->Animated1, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_FALSE(day::WithBabysitter());
}

TEST_F(DayTest, ABabySavedWhileTheBabysitterHasItIsSavedAsItIs) {
  DrawEventNumber = [] { return 7; };
  ResumeBaby({80, 70, 60, 55}, "Mei", "100");
  Choose(day::kCallBabysitter);
  Advance(60000);
  Form1->BitBtn5->click();
  // One tick ran at the resume: the age went from 100 to 101 and each need fell by 4, as 80 to 76
  // and 55 to 51. The 60 s with the babysitter would have been four more ticks, and none of them
  // is in the file.
  EXPECT_EQ(ReadBytes(SaveFile()), "101\r\n76\r\n66\r\n56\r\n51\r\nMei\r\nNormal\r\n");
  EXPECT_TRUE(day::WithBabysitter());
}

TEST_F(DayTest, InGameModeTheBabysitterKeepsTheGameAsItWas) {
  ResumeBaby({80, 80, 80, 80});
  Form1->BitBtn10->click();  // game mode: both timers stopped
  Form1->BitBtn9->click();   // the head-turn game runs
  ASSERT_EQ(BabyState.GameState, GameStage::HeadTurnGame);
  // Noted with the head-turn game running, since that state, not the ordinary one, has to come
  // back.
  const std::vector<bool> buttons = ButtonsEnabled();
  const std::int16_t age = BabyState.AgeTicks;
  Choose(day::kCallBabysitter);
  EXPECT_EQ(ButtonsEnabled(),
            (std::vector<bool>{false, false, false, false, false, false, false, false, false, false, false}))
      << "the save button too is at rest in game mode";
  Advance(3600 * 1000);
  Choose(day::kBackAgain);
  EXPECT_EQ(ButtonsEnabled(), buttons);
  // The game's strip, its interval and its running state come back together. While she is there,
  // the sleeping strip takes their place.
  EXPECT_EQ(ShownStrip(), Picture::LookingAround);
  EXPECT_EQ(Form1->Animated1->Interval(), 50);
  EXPECT_TRUE(Form1->Animated1->Play());
  // Sending her away must restart only what ran when she came. Here the tick was already stopped,
  // so a full hour passes without one.
  Advance(3600 * 1000);
  EXPECT_EQ(BabyState.AgeTicks, age) << "game mode still holds the tick";
  Form1->BitBtn9->click();
  EXPECT_EQ(BabyState.GameState, GameStage::Choosing) << "the guess is taken";
}

TEST_F(DayTest, BeforeTheStartUpSequenceTheBabysitterHoldsItToo) {
  WriteSave({"100", "80", "80", "80", "80", "Mei", "Normal"});
  StartProgram();
  // One of the 4 s before the question has passed. The other 3 s must be left over after the hour,
  // which the 2999 and the 1 below check to the millisecond.
  Advance(1000);
  Choose(day::kCallBabysitter);
  Advance(3600 * 1000);
  EXPECT_TRUE(dialogs.boxes.empty());
  Choose(day::kBackAgain);
  Advance(2999);
  EXPECT_TRUE(dialogs.boxes.empty());
  Advance(1);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, kResumeQuestion);
}

// ---- the screen lock and the remembered choice

TEST_F(DayTest, WithTheChoiceTheScreenLockBringsTheBabysitterAndTheUnlockSendsHerAway) {
  OfferLogind();
  ResumeBaby({80, 80, 80, 80});
  EXPECT_FALSE(day::FollowingScreenLock()) << "no connection while the choice is off";
  Signal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
  // Where nothing is expected to happen there is no condition to wait for, so the bus is first
  // given time to deliver the signal. Without this the check could pass merely because it came too
  // early.
  LetBusSettle();
  EXPECT_FALSE(day::WithBabysitter());

  QAction* choice = MenuEntry(day::kBabysitterWhileLocked);
  ASSERT_NE(choice, nullptr);
  EXPECT_FALSE(choice->isChecked());
  choice->trigger();
  ASSERT_TRUE(day::FollowingScreenLock());
  EXPECT_TRUE(day::ReadChoices().babysitterWhileLocked) << "remembered at once";

  // One way a desktop reports its lock: where the signal comes from, its name for locking and for
  // unlocking, and the arguments of each.
  struct Lock {
    const char* what;
    const char* path;
    const char* interface;
    const char* locked;
    const char* unlocked;
    QVariantList lockArguments;
    QVariantList unlockArguments;
  };
  const Lock locks[] = {
      {"the screen saver",
       "/org/freedesktop/ScreenSaver",
       "org.freedesktop.ScreenSaver",
       "ActiveChanged",
       "ActiveChanged",
       {true},
       {false}},
      {"GNOME's screen saver",
       "/org/gnome/ScreenSaver",
       "org.gnome.ScreenSaver",
       "ActiveChanged",
       "ActiveChanged",
       {true},
       {false}},
      {"logind", "/org/freedesktop/login1/session/_31", "org.freedesktop.login1.Session", "Lock", "Unlock", {}, {}},
  };
  for (const Lock& lock : locks) {
    SCOPED_TRACE(lock.what);
    // Read anew in each round, because every round ends with one more tick.
    const std::int16_t age = BabyState.AgeTicks;
    Signal(lock.path, lock.interface, lock.locked, lock.lockArguments);
    ASSERT_TRUE(ServeBusUntil([] { return day::WithBabysitter(); }));
    // Forty ticks' worth of time, all of it held.
    Advance(600 * 1000);
    EXPECT_EQ(BabyState.AgeTicks, age);
    Signal(lock.path, lock.interface, lock.unlocked, lock.unlockArguments);
    ASSERT_TRUE(ServeBusUntil([] { return !day::WithBabysitter(); }));
    // The baby was resumed right on a tick, so the first lock finds the full 15 s left. Each round
    // ends on a tick again, so the next one starts the same way.
    Advance(15000);
    EXPECT_EQ(BabyState.AgeTicks, age + 1);
  }

  // Another session's lock is not this one's.
  Signal("/org/freedesktop/login1/session/_32", "org.freedesktop.login1.Session", "Lock");
  LetBusSettle();
  EXPECT_FALSE(day::WithBabysitter());

  // She stays when the player called her: the unlock does not send her away.
  Choose(day::kCallBabysitter);
  Signal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false});
  LetBusSettle();
  EXPECT_TRUE(day::WithBabysitter());
  Choose(day::kBackAgain);

  // Off again: the lock brings no one.
  MenuEntry(day::kBabysitterWhileLocked)->trigger();
  EXPECT_FALSE(day::FollowingScreenLock());
  EXPECT_FALSE(day::ReadChoices().babysitterWhileLocked);
  Signal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
  LetBusSettle();
  EXPECT_FALSE(day::WithBabysitter());
}

TEST_F(DayTest, TheChoiceIsKeptAcrossAStartInTheConfigurationFolderAndNotInTheSave) {
  ResumeBaby({80, 80, 80, 80}, "Mei", "100");
  MenuEntry(day::kBabysitterWhileLocked)->trigger();
  Form1->BitBtn5->click();
  // Kept to be compared after the restart: neither the choice nor the new start may change a byte
  // of the save.
  const std::string save = ReadBytes(SaveFile());
  EXPECT_EQ(day::SettingsPath().toStdString(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/lumio/lumio.conf");
  EXPECT_TRUE(fs::is_regular_file(day::SettingsPath().toStdString()));
  // Nothing else, such as a temporary file, may stay beside the settings.
  EXPECT_EQ(FilesIn(fs::path(day::SettingsPath().toStdString()).parent_path()),
            (std::vector<std::string>{"lumio.conf"}));

  // A restart within one process: both windows go and their globals are cleared before
  // StartProgram makes new ones.
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
  // The following outlives the windows. It is ended here so that the check after the start proves
  // it was taken up again from the file.
  day::FollowScreenLock({});
  StartProgram();
  EXPECT_TRUE(day::FollowingScreenLock());
  EXPECT_TRUE(MenuEntry(day::kBabysitterWhileLocked)->isChecked());
  EXPECT_EQ(ReadBytes(SaveFile()), save);
}

TEST_F(DayTest, ADamagedOrStrangeSettingsFileMeansTheDefaultsAndNoWord) {
  struct Case {
    const char* what;
    // A std::string with its length given, since the noise begins with a zero byte and a plain C
    // string would end there as an empty one.
    std::string bytes;
  };
  const Case cases[] = {
      {"binary noise", std::string("\x00\xff\xfe[\x01=\x02\n\x80\x81", 10)},
      {"a section cut off", "[babysitter\nwhileLocked=true"},
      {"values of no known kind", "[window]\nsize=7x\n[babysitter]\nwhileLocked=maybe\n"},
      {"empty", ""},
  };
  const fs::path file = day::SettingsPath().toStdString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(file.parent_path());
    WriteBytes(file, c.bytes);
    const day::Choices choices = day::ReadChoices();
    EXPECT_EQ(choices.scale, day::WindowScale::Single);
    EXPECT_FALSE(choices.babysitterWhileLocked);
  }
  // A folder where the file should be: the same.
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_FALSE(day::ReadChoices().babysitterWhileLocked);
  // The whole program is started as well, to show that the unreadable settings neither stop it nor
  // bring up a box.
  StartProgram();
  EXPECT_FALSE(day::FollowingScreenLock());
  EXPECT_TRUE(dialogs.boxes.empty());
  fs::remove(file);

  // Once damaged, a new choice is still remembered.
  WriteBytes(file, "[babysitter\nwhileLocked=true");
  // The broken section must not swallow what is written now: both values are read back from the
  // same file.
  day::KeepChoices({day::WindowScale::Double, true});
  EXPECT_EQ(day::ReadChoices().scale, day::WindowScale::Double);
  EXPECT_TRUE(day::ReadChoices().babysitterWhileLocked);
}

// ---- the window's size

// Whether every 2 x 2 block of pixels is one colour, as when a picture is only doubled.
bool PixelDoubled(const QImage& image) {
  // Blocks are counted from the top left corner, and an odd last row or column is left out. The
  // answer says something only about a widget shown at 2x.
  for (int y = 0; y + 1 < image.height(); y += 2) {
    for (int x = 0; x + 1 < image.width(); x += 2) {
      const QRgb p = image.pixel(x, y);
      if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p) return false;
    }
  }
  return true;
}

// RGB32 has no transparency, so the blocks are compared by colour alone.
QImage Grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(DayTest, EachSizeZoomsTheWholeWindowAtOnceInItsCornerAndIsKeptForTheNextStart) {
  DrawEventNumber = [] { return 7; };
  ResumeBaby({80, 80, 80, 80}, "Mei");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    qreal zoom;
  };
  // Goes down step by step and back up, so each size is reached from another one. It ends at 2x
  // because the checks of the drawing and of the restart below need that size.
  const Case cases[] = {{"2x", 2}, {"1.5x", 1.5}, {"1x", 1}, {"2x", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QAction* size = MenuEntry(c.name);
    ASSERT_NE(size, nullptr);
    size->trigger();
    // Every length is rounded by itself from the layout's value. At 1.5x the width is 262.5, so
    // 263, and the height 240; button 11 starts at 158 and is 53 wide.
    EXPECT_EQ(Form1->size(), QSize(qRound(175 * c.zoom), qRound(160 * c.zoom)));
    EXPECT_EQ(Form1->BitBtn11->geometry(), QRect(qRound(105 * c.zoom), 0, qRound(35 * c.zoom), qRound(35 * c.zoom)));
    EXPECT_EQ(Form1->Animated1->geometry(),
              QRect(qRound(35 * c.zoom), qRound(35 * c.zoom), qRound(105 * c.zoom), qRound(105 * c.zoom)));
    EXPECT_EQ(Form1->Banner1->geometry().top(), qRound(140 * c.zoom));
    // The game's own lengths stay those of its layout.
    EXPECT_EQ(Form1->Animated1->Width(), 105);
    EXPECT_EQ(Form1->Animated1->Height(), 105);
    // The right edge and the top stay where they are, so the window grows to the left and down.
    EXPECT_EQ(Form1->frameGeometry().right(), area.right() - TForm1::kCornerGap);
    EXPECT_EQ(Form1->frameGeometry().top(), area.top());
    EXPECT_EQ(Form1->StayOnTop(), false);
  }
  // Drawn at the new resolution, not doubled: the baby, a button and the banner's text.
  EXPECT_FALSE(PixelDoubled(Grab(Form1->Animated1)));
  EXPECT_FALSE(PixelDoubled(Grab(Form1->BitBtn1)));
  Form1->Banner1->SetScrollText(Big5("幸福的母親,正準備迎接新生命的來臨......    "));
  Advance(3000);
  EXPECT_FALSE(PixelDoubled(Grab(Form1->Banner1)));
  // In 3 s the text moves 150 of the layout's pixels, from 177 to 27, although the window is shown
  // at 2x.
  EXPECT_EQ(Form1->Banner1->TextLeft(), 177 - 150) << "the band scrolls in the layout's pixels, 50 a second";

  // The game goes on as before: the tick comes when it was due.
  const std::int16_t age = BabyState.AgeTicks;
  // The resume's tick was 3 s ago, so the next comes after 12 s and the one after it only after 27
  // s: exactly one falls in these 15 s.
  Advance(15000);
  EXPECT_EQ(BabyState.AgeTicks, age + 1);

  EXPECT_EQ(day::ReadChoices().scale, day::WindowScale::Double);
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
  StartProgram();
  // 175 x 160 doubled, from the file alone, as no size has been chosen since the start.
  EXPECT_EQ(Form1->size(), QSize(350, 320));
  EXPECT_EQ(Form1->frameGeometry().right(), area.right() - TForm1::kCornerGap);
  EXPECT_TRUE(MenuEntry("2x")->isChecked());
  EXPECT_FALSE(MenuEntry("1x")->isChecked());
}

TEST_F(DayTest, WithNoChoiceTheWindowIsWhereAndAsLargeAsEver) {
  StartProgram();
  EXPECT_EQ(Form1->size(), QSize(175, 160));
  EXPECT_EQ(Form1->Left(), Form1->ScreenWidth() - Form1->frameGeometry().width() - TForm1::kCornerGap);
  EXPECT_TRUE(MenuEntry("1x")->isChecked());
  EXPECT_FALSE(fs::exists(day::SettingsPath().toStdString())) << "nothing written while nothing is chosen";
}

// ---- for a player with a screen reader

TEST_F(DayTest, TheBannerIsReachedWithTabAndSpaceOnItSwitchesTheSound) {
  ResumeBaby({80, 80, 80, 80});
  // The next stop of Tab after the last button.
  QWidget* next = Form1->BitBtn11->nextInFocusChain();
  while (next != Form1->BitBtn11 && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  EXPECT_EQ(next, Form1->Banner1);
  const bool before = BabyState.SoundOn;
  QTest::keyClick(Form1->Banner1, Qt::Key_Space);
  EXPECT_EQ(BabyState.SoundOn, !before);
  // Neither Space with Shift nor another key may switch. Two wrong switches would cancel out, so
  // this check catches a single one.
  QTest::keyClick(Form1->Banner1, Qt::Key_Space, Qt::ShiftModifier);
  QTest::keyClick(Form1->Banner1, Qt::Key_A);
  EXPECT_EQ(BabyState.SoundOn, !before) << "only a plain Space";
  QTest::keyClick(Form1->Banner1, Qt::Key_Space);
  EXPECT_EQ(BabyState.SoundOn, before);
}

TEST_F(DayTest, ThePlayButtonIsNamedStopWhileItShowsTheStopSign) {
  ResumeBaby({80, 80, 80, 80});
  EXPECT_EQ(Form1->BitBtn10->accessibleName().toStdString(), "玩遊戲");
  Form1->BitBtn10->click();
  Form1->BitBtn11->click();  // the picture game: play stops it
  EXPECT_EQ(Form1->BitBtn10->accessibleName().toStdString(), "停止");
  EXPECT_EQ(Form1->BitBtn10->Hint().toStdString(), "玩遊戲") << "the hint stays";
  Form1->BitBtn10->click();
  EXPECT_EQ(Form1->BitBtn10->accessibleName().toStdString(), "玩遊戲");
}

TEST_F(DayTest, TheBabysMenuOpenedFromTheKeyboardTakesTheFirstReturn) {
  ResumeBaby({80, 80, 80, 80});
  QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(50, 50), Form1->Animated1->mapToGlobal(QPoint(50, 50)));
  QApplication::sendEvent(Form1->Animated1, &byKey);
  ASSERT_NE(diary::BabyMenu(), nullptr);
  // With an entry already active, Return chooses it without an arrow key first.
  EXPECT_EQ(diary::BabyMenu()->activeAction(), diary::BabyMenu()->actions().value(0));
  diary::BabyMenu()->hide();
  QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(50, 50), Form1->Animated1->mapToGlobal(QPoint(50, 50)));
  QApplication::sendEvent(Form1->Animated1, &byMouse);
  EXPECT_EQ(diary::BabyMenu()->activeAction(), nullptr) << "a mouse chooses for itself";
  diary::BabyMenu()->hide();
}

// ---- the call of a baby that cannot be seen

TEST_F(DayTest, AHiddenBabyCryingHardCallsOncePerSpellAndAVisibleOneNever) {
  DrawEventNumber = [] { return 7; };
  OfferNotifications();
  ResumeSeenBaby(kHungry, "Mei");
  ASSERT_EQ(ShownStrip(), Picture::CryingHard);
  EXPECT_EQ(calls, 0) << "the window was there to see";
  // The check that nothing was sent is worth something only once a message on its way would have
  // arrived.
  LetBusSettle();
  EXPECT_TRUE(notifications.sent.empty());

  Form1->showMinimized();
  Advance(15000);  // still crying hard: the same spell goes on, now out of sight
  ASSERT_TRUE(ServeBusUntil([this] { return !notifications.sent.empty(); }));
  EXPECT_EQ(calls, 1);
  // A reference into the vector, valid only until the next Notify adds to it; it is not used after
  // the checks that follow.
  const FakeNotifications::Sent& sent = notifications.sent[0];
  EXPECT_EQ(sent.appName.toStdString(), "Lumio");
  EXPECT_EQ(sent.icon.toStdString(), "lumio");
  EXPECT_EQ(sent.summary, day::CallSummary());
  EXPECT_EQ(sent.body.toStdString(), "Mei哭得很厲害,快回來照顧!");
  // The list alternates keys and labels, and the key "default" stands for a click on the
  // notification itself. ActionInvoked later sends this key back.
  EXPECT_EQ(sent.actions.value(0).toStdString(), "default");

  Advance(15000);
  Advance(15000);
  LetBusSettle();
  EXPECT_EQ(notifications.sent.size(), 1u) << "one per spell";
  EXPECT_EQ(calls, 1);

  // Fed, the spell ends; when it cries hard again, a new call.
  Form1->showNormal();
  Form1->BitBtn1->click();
  Advance(15000);
  ASSERT_NE(ShownStrip(), Picture::CryingHard);
  // The next tick takes 4 off, leaving 18, which is within the 20 at which the baby cries hard.
  BabyState.Food = 22;
  Form1->showMinimized();
  Advance(15000);
  ASSERT_EQ(ShownStrip(), Picture::CryingHard);
  ASSERT_TRUE(ServeBusUntil([this] { return notifications.sent.size() == 2; }));
  EXPECT_EQ(calls, 2);

  // A click on the notification shows the window.
  Signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
         {uint(42), QStringLiteral("default")});
  ASSERT_TRUE(ServeBusUntil([] { return !Form1->isMinimized(); }));
  EXPECT_TRUE(Form1->isVisible());
  EXPECT_TRUE(dialogs.boxes.size() == 1u) << "nothing but the start's question";
}

TEST_F(DayTest, AClickOnAnOlderOrOtherNotificationDoesNothing) {
  OfferNotifications();
  ResumeSeenBaby(kHungry, "Mei");
  Form1->showMinimized();
  Advance(15000);
  ASSERT_TRUE(ServeBusUntil([this] { return !notifications.sent.empty(); }));
  // Lets the answer to Notify reach the game, so that it knows its notification is 41. Otherwise
  // the signals below could be ignored merely because no id was known yet.
  LetBusSettle();
  // First an id that was never given out, with the right action; then the right id with an action
  // that is not the default one.
  Signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
         {uint(7), QStringLiteral("default")});
  Signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
         {uint(41), QStringLiteral("other")});
  LetBusSettle();
  EXPECT_TRUE(Form1->isMinimized());
}

TEST_F(DayTest, WithoutANotificationServiceTheBabyOnlyAsksForAttentionAndNothingIsReported) {
  ResumeSeenBaby(kHungry, "Mei");
  Form1->showMinimized();
  Advance(15000);
  LetBusSettle();
  // The two ways of calling are independent: the request to the window goes out although no one
  // owns the notification service's name.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

TEST_F(DayTest, TheBabyWithTheBabysitterDoesNotCry) {
  OfferNotifications();
  ResumeSeenBaby(kHungry, "Mei");
  // The baby is already crying hard from the resume's tick when she comes, so this also covers a
  // spell that has begun.
  Choose(day::kCallBabysitter);
  Form1->showMinimized();
  // 240 ticks' worth of time out of sight, where a single tick with the baby still hungry would
  // have called.
  Advance(3600 * 1000);
  LetBusSettle();
  EXPECT_TRUE(notifications.sent.empty());
  EXPECT_EQ(calls, 0);
}

#include "day_test.moc"
