/*
 * Decides, from the crying reported to TickCried, when a baby out of sight should call, and sends
 * that call. The first hard cry that finds the window not plainly visible sets calledThisSpell,
 * runs the attention request and sends an asynchronous D-Bus notification. The id in the reply
 * goes to NotificationAnswers, which compares later clicks with it and shows the window. A tick
 * without hard crying, or ForgetCalls, rearms the call.
 */
#include "day/BabyCalls.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "toolkit/Application.h"
#include "toolkit/SessionBus.h"
#include "toolkit/WindowSight.h"

namespace day {

namespace {

constexpr QLatin1String kService("org.freedesktop.Notifications");
constexpr QLatin1String kPath("/org/freedesktop/Notifications");
constexpr QLatin1String kInterface("org.freedesktop.Notifications");

bool calledThisSpell = false;
std::function<void(QWidget*)> attentionRequest = sight::AskForAttention;

void ShowAndRaise() {
  if (!Form1) return;
  Form1->showNormal();
  Form1->raise();
  Form1->activateWindow();
}

// Hears what becomes of the notifications sent: a click on one shows the window.
class NotificationAnswers : public QObject {
  Q_OBJECT

 public:
  static NotificationAnswers& Get() {
    static auto* answers = new NotificationAnswers;
    return *answers;
  }

  void Sent(uint id) {
    // Connected once, at the first notification that gets an id; nothing listens on the bus before
    // then.
    if (!listening_) {
      listening_ = true;
      QDBusConnection bus = QDBusConnection::sessionBus();
      bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(ActionInvoked(uint, QString)));
    }
    id_ = id;
  }

 public slots:
  void ActionInvoked(uint id, const QString& action) {
    // Only the latest id is kept, so a click on an older notification is ignored; 0 is the value
    // before one was sent.
    if (id == id_ && id != 0 && action == QLatin1String("default")) ShowAndRaise();
  }

 private:
  bool listening_ = false;
  uint id_ = 0;
};

void SendNotification() {
  if (!SessionBusNamed()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("io.github.lumio.lumio")},
                          {QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}};
  // D-Bus marshals arguments by their C++ type, hence the explicit uint and int here and the uchar
  // for the urgency.
  notify << App().TitleText() << uint(0) << QStringLiteral("lumio") << CallSummary()
         << CallBody(ToQString(BabyState.BabyName))
         << QStringList{QStringLiteral("default"), QString::fromUtf8("去看寶寶")} << hints << int(-1);
  // No service, or one that fails: the player is simply not told, and nothing is reported.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* done) {
    QDBusPendingReply<uint> reply = *done;
    if (!reply.isError()) NotificationAnswers::Get().Sent(reply.value());
    done->deleteLater();
  });
}

}  // namespace

QString CallSummary() { return QString::fromUtf8("寶寶在哭"); }

QString CallBody(const QString& babyName) { return babyName + QString::fromUtf8("哭得很厲害,快回來照顧!"); }

void SetAttentionRequest(std::function<void(QWidget*)> request) {
  // An empty function restores the default, so attentionRequest can be called unchecked.
  attentionRequest = request ? std::move(request) : sight::AskForAttention;
}

void ForgetCalls() { calledThisSpell = false; }

void TickCried(bool hard) {
  if (!hard) {
    calledThisSpell = false;
    return;
  }
  // A visible window returns before the flag is set, so the spell can still call later: hard and
  // visible, hard and hidden, hard and hidden gives one call, at the second tick.
  if (calledThisSpell || !Form1 || sight::PlainlyVisible(Form1)) return;
  calledThisSpell = true;
  attentionRequest(Form1);
  SendNotification();
}

}  // namespace day

#include "BabyCalls.moc"
