/*
 * Turns lock signals from two D-Bus buses into one callback, with true for locked and false for
 * unlocked. FollowScreenLock owns a single LockWatch: making one connects the signals, deleting it
 * disconnects them. The screen savers are connected at once on the session bus, while logind must
 * first say which session this process belongs to before its Lock and Unlock can be connected.
 */
#include "day/ScreenLock.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include "toolkit/SessionBus.h"

namespace day {

namespace {

constexpr QLatin1String kLogind("org.freedesktop.login1");
constexpr QLatin1String kLogindSession("org.freedesktop.login1.Session");

// The screen savers' names for the same signal: freedesktop's, GNOME's, MATE's, Cinnamon's.
constexpr const char* kScreenSavers[][2] = {
    {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    {"/org/mate/ScreenSaver", "org.mate.ScreenSaver"},
    {"/org/cinnamon/ScreenSaver", "org.cinnamon.ScreenSaver"},
};

// The sources are not merged: a desktop that signals through both a screen saver and logind makes
// changed_ run twice with the same value, so the callback has to tolerate repeats.
class LockWatch : public QObject {
  Q_OBJECT

 public:
  explicit LockWatch(std::function<void(bool)> changed) : changed_(std::move(changed)) {
    if (SessionBusNamed()) {
      QDBusConnection session = QDBusConnection::sessionBus();
      for (const auto& saver : kScreenSavers) {
        // The empty service name accepts the signal from any sender with this path and interface.
        session.connect(QString(), QLatin1String(saver[0]), QLatin1String(saver[1]), QStringLiteral("ActiveChanged"),
                        this, SLOT(ActiveChanged(bool)));
      }
    }
    // Only this login session's lock: its object is asked for first, without waiting for it.
    QDBusConnection system = QDBusConnection::systemBus();
    // Without a system bus, only the screen savers above can report.
    if (!system.isConnected()) return;
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                                      QStringLiteral("org.freedesktop.login1.Manager"),
                                                      QStringLiteral("GetSessionByPID"));
    ask << uint(getpid());
    // As a child of this object the watcher goes with it, so an answer that arrives after the
    // watch was deleted reaches nobody.
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
      QDBusPendingReply<QDBusObjectPath> reply = *done;
      done->deleteLater();
      if (reply.isError()) return;
      session_ = reply.value().path();
      QDBusConnection bus = QDBusConnection::systemBus();
      bus.connect(kLogind, session_, kLogindSession, QStringLiteral("Lock"), this, SLOT(Locked()));
      bus.connect(kLogind, session_, kLogindSession, QStringLiteral("Unlock"), this, SLOT(Unlocked()));
    });
  }

  ~LockWatch() override {
    if (SessionBusNamed()) {
      QDBusConnection session = QDBusConnection::sessionBus();
      for (const auto& saver : kScreenSavers) {
        session.disconnect(QString(), QLatin1String(saver[0]), QLatin1String(saver[1]), QStringLiteral("ActiveChanged"),
                           this, SLOT(ActiveChanged(bool)));
      }
    }
    // session_ is set only once logind has answered; while it is empty, Lock and Unlock were never
    // connected.
    if (!session_.isEmpty()) {
      QDBusConnection bus = QDBusConnection::systemBus();
      bus.disconnect(kLogind, session_, kLogindSession, QStringLiteral("Lock"), this, SLOT(Locked()));
      bus.disconnect(kLogind, session_, kLogindSession, QStringLiteral("Unlock"), this, SLOT(Unlocked()));
    }
  }

 public slots:
  void ActiveChanged(bool active) { changed_(active); }
  void Locked() { changed_(true); }
  void Unlocked() { changed_(false); }

 private:
  std::function<void(bool)> changed_;
  QString session_;
};

LockWatch* watch = nullptr;

}  // namespace

void FollowScreenLock(std::function<void(bool locked)> changed) {
  // The old watch goes before the new one connects, so two never report together. The callback
  // must not call this function itself: that would delete the LockWatch whose changed_ is still
  // running.
  delete watch;
  watch = changed ? new LockWatch(std::move(changed)) : nullptr;
}

bool FollowingScreenLock() { return watch != nullptr; }

}  // namespace day

#include "ScreenLock.moc"
