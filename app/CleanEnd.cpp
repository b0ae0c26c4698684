#include "app/CleanEnd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QString>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "audio/SoundHelperClient.h"

// libX11's, declared here: its header's macros (Status, Bool) break Qt's.
extern "C" {
struct _XDisplay;
using XIOErrorHandler = int (*)(_XDisplay*);
XIOErrorHandler XSetIOErrorHandler(XIOErrorHandler handler);
}

namespace desktop {

namespace {

// The lines, made before they may be needed: the end may come on any thread, in libX11's
// handler, where nothing may be allocated.
char lostLine[512];
char cannotOpenLine[512];
std::atomic<bool> ending = false;
// Qt starts on X11: what goes wrong while it starts is the display's doing.
bool onX11 = false;

[[noreturn]] void EndWith(const char* line) {
  if (ending.exchange(true)) {
    // Another thread is writing the line and ends the process.
    for (;;) pause();
  }
  SoundHelperClient::EndEveryHelper();
  std::size_t length = 0;
  while (line[length]) ++length;
  for (std::size_t written = 0; written < length;) {
    const ssize_t wrote = write(STDERR_FILENO, line + written, length - written);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    written += static_cast<std::size_t>(wrote);
  }
  _exit(1);
}

int DisplayLost(_XDisplay*) { EndWith(lostLine); }

// The local display's socket, abstract and in the file system; unused when the display is elsewhere.
sockaddr_un displaySockets[2];
bool displayIsLocal = false;

void FindDisplaySockets(const char* display) {
  if (!display) return;
  std::string name = display;
  if (name.rfind("unix:", 0) == 0) name.erase(0, 4);
  if (name.empty() || name[0] != ':') return;
  const std::string number =
      name.substr(1, name.find('.') == std::string::npos ? std::string::npos : name.find('.') - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return;
  const std::string path = "/tmp/.X11-unix/X" + number;
  for (sockaddr_un& address : displaySockets) {
    address = {};
    address.sun_family = AF_UNIX;
  }
  std::snprintf(displaySockets[0].sun_path + 1, sizeof displaySockets[0].sun_path - 1, "%s", path.c_str());
  std::snprintf(displaySockets[1].sun_path, sizeof displaySockets[1].sun_path, "%s", path.c_str());
  displayIsLocal = true;
}

// Whether the local X server still takes connections; only system calls, for a signal handler.
bool DisplayAnswers() {
  for (int which = 0; which < 2; ++which) {
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return true;
    const socklen_t length = which == 0 ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                                                 __builtin_strlen(displaySockets[0].sun_path + 1))
                                        : static_cast<socklen_t>(sizeof displaySockets[1]);
    const int connected = connect(probe, reinterpret_cast<const sockaddr*>(&displaySockets[which]), length);
    close(probe);
    if (connected == 0) return true;
  }
  return false;
}

// Qt's xcb plugin can crash while it connects to a server that goes away meanwhile. A crash
// then, with the server gone, is the display lost; any other crash stays a crash.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};

void OnCrashWhileQtStarts(int signal) {
  if (displayIsLocal && !DisplayAnswers()) EndWith(lostLine);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

std::atomic<xcb_connection_t*> connection = nullptr;

struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString message;
};
std::mutex heldLock;
bool holding = false;
std::vector<HeldMessage> held;
QtMessageHandler next = nullptr;

bool SaysTheConnectionBroke(const QString& message) {
  return message.startsWith(QLatin1String("The X11 connection broke"));
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  xcb_connection_t* watched = connection.load();
  if (SaysTheConnectionBroke(message) || (watched && xcb_connection_has_error(watched))) EndWith(lostLine);
  {
    std::lock_guard lock(heldLock);
    if (holding) {
      // The only fatal message while Qt starts on a display that was there: its platform
      // could not start on it.
      if (type == QtFatalMsg && onX11) EndWith(cannotOpenLine);
      held.push_back({type, context.category ? context.category : "", message});
      return;
    }
  }
  next(type, context, message);
}

int endPipe[2] = {-1, -1};

void OnEndSignal(int) {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(endPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void EndAtOnceWhenTheDisplayIsLost(const char* display) {
  std::snprintf(lostLine, sizeof lostLine, "Lumio: lost the display %s; start Lumio on a graphical desktop.\n",
                display ? display : "");
  std::snprintf(cannotOpenLine, sizeof cannotOpenLine,
                "Lumio: cannot open the display %s; start Lumio on a graphical desktop.\n", display ? display : "");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  onX11 = platform && std::string(platform) == "xcb";
  if (onX11) FindDisplaySockets(display);
  XSetIOErrorHandler(DisplayLost);
  if (!next) next = qInstallMessageHandler(Filter);
}

void HoldQtMessages() {
  {
    std::lock_guard lock(heldLock);
    holding = true;
  }
  struct sigaction action {};
  action.sa_handler = OnCrashWhileQtStarts;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : kCrashSignals) sigaction(signal, &action, nullptr);
}

void ReleaseHeldQtMessages() {
  for (int signal : kCrashSignals) ::signal(signal, SIG_DFL);
  std::vector<HeldMessage> messages;
  {
    std::lock_guard lock(heldLock);
    holding = false;
    messages.swap(held);
  }
  for (const HeldMessage& each : messages) {
    const QMessageLogContext context(nullptr, 0, nullptr, each.category.empty() ? nullptr : each.category.c_str());
    Filter(each.type, context, each.message);
  }
}

void EndIfTheDisplayIsLost() {
  xcb_connection_t* watched = connection.load();
  if (watched && xcb_connection_has_error(watched)) EndWith(lostLine);
}

void WatchTheDisplayConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11) connection = x11->connection();
}

void EndOnSignals() {
  if (endPipe[0] >= 0 || pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void ServeEndSignals(std::function<void()> end) {
  if (endPipe[0] < 0 || !qGuiApp) return;
  auto* notifier = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, qGuiApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qGuiApp, [end = std::move(end)] {
    char bytes[64];
    while (read(endPipe[0], bytes, sizeof bytes) > 0) {
    }
    end();
  });
}

}  // namespace desktop
