#include "toolkit/QtPlatform.h"

#include <QApplication>
#include <algorithm>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QWindow>
#include <QImageReader>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QTimer>
#include <malloc.h>

#include <cstdlib>

#include "toolkit/TForm.h"

namespace {

class QtTimerBackend : public TimerBackend {
 public:
  explicit QtTimerBackend(std::function<void()> onExpiry) : timer_(new QTimer) {
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, std::move(onExpiry));
  }
  // The owner may release its timer from inside the timer's own expiry.
  ~QtTimerBackend() override {
    timer_->stop();
    timer_->deleteLater();
  }
  QtTimerBackend(const QtTimerBackend&) = delete;
  QtTimerBackend& operator=(const QtTimerBackend&) = delete;
  void Start(int periodMs) override { timer_->start(periodMs); }
  void Stop() override { timer_->stop(); }
  int RemainingMs() const override { return std::max(0, timer_->remainingTime()); }

 private:
  QTimer* timer_;
};

class QtDescriptorWatch : public DescriptorWatch {
 public:
  QtDescriptorWatch(int fd, std::function<void()> onReadable)
      : notifier_(new QSocketNotifier(fd, QSocketNotifier::Read)) {
    QObject::connect(notifier_, &QSocketNotifier::activated, std::move(onReadable));
  }
  // The owner may end its watch from inside the watch's own handler.
  ~QtDescriptorWatch() override {
    notifier_->setEnabled(false);
    notifier_->deleteLater();
  }
  QtDescriptorWatch(const QtDescriptorWatch&) = delete;
  QtDescriptorWatch& operator=(const QtDescriptorWatch&) = delete;

 private:
  QSocketNotifier* notifier_;
};

// The platform's style, with the OK and Cancel buttons' own icons read as the PNG files they
// are. Qt's style lets the reader guess, and to guess it loads every image format plugin (and
// libjpeg) for the rest of the run.
class StyleReadingButtonIconsDirectly : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    const char* name = icon == SP_DialogOkButton ? "ok" : icon == SP_DialogCancelButton ? "cancel" : nullptr;
    // An icon theme's own icon comes first, as in Qt's style.
    if (!name || !QIcon::fromTheme(QStringLiteral("dialog-") + QLatin1String(name)).isNull()) {
      return QProxyStyle::standardIcon(icon, option, widget);
    }
    QIcon read;
    for (int size : {16, 32, 128}) {
      QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-%1-%2.png")
                              .arg(QLatin1String(name))
                              .arg(size),
                          "png");
      reader.setAutoDetectImageFormat(false);
      const QImage image = reader.read();
      if (!image.isNull()) read.addPixmap(QPixmap::fromImage(image));
    }
    return read.isNull() ? QProxyStyle::standardIcon(icon, option, widget) : read;
  }
};

// A box or dialog leaves about a megabyte of freed heap behind it, which malloc keeps unless asked,
// while the program may sit idle for hours.
void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace

namespace {

// Takes name out of the environment; its value, if it had one. Through Qt's own functions, which
// hold the lock Qt's threads read the environment under (the xcb plugin's reader runs by then).
std::optional<std::string> TakeOut(const char* name) {
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  std::string kept = qgetenv(name).toStdString();
  qunsetenv(name);
  return kept;
}

void PutBack(const char* name, const std::optional<std::string>& value) {
  if (value) qputenv(name, QByteArray::fromStdString(*value));
}

}  // namespace

LooksOfItsOwn::LooksOfItsOwn() : theme_(TakeOut("QT_QPA_PLATFORMTHEME")) {
  QGuiApplication::setDesktopSettingsAware(false);
  // The one setting Qt then leaves at its own default instead of the generic theme's.
  QApplication::setEffectEnabled(Qt::UI_General, false);
}

LooksOfItsOwn::~LooksOfItsOwn() { PutBack("QT_QPA_PLATFORMTHEME", theme_); }

void PutStartupIdLastInEnvironment() {
  const char* id = std::getenv("DESKTOP_STARTUP_ID");
  if (id == nullptr) return;
  const std::string kept = id;
  // A name that is not there is added at the end.
  unsetenv("DESKTOP_STARTUP_ID");
  setenv("DESKTOP_STARTUP_ID", kept.c_str(), 1);
}

void UseStyleReadingButtonIconsDirectly() { QApplication::setStyle(new StyleReadingButtonIconsDirectly); }

std::unique_ptr<TimerBackend> QtScheduler::CreateTimer(std::function<void()> onExpiry) {
  return std::make_unique<QtTimerBackend>(std::move(onExpiry));
}

std::unique_ptr<DescriptorWatch> QtScheduler::WatchReadable(int fd, std::function<void()> onReadable) {
  return std::make_unique<QtDescriptorWatch>(fd, std::move(onReadable));
}

FreshKeysOnly::FreshKeysOnly(QWidget& window) : window_(window) { qApp->installEventFilter(this); }

FreshKeysOnly::~FreshKeysOnly() { qApp->removeEventFilter(this); }

bool FreshKeysOnly::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::ShortcutOverride) {
    // A held key's repeat must not reach a button's shortcut either: accepted here, it is no shortcut.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &window_ || !key->isAutoRepeat() || pressedHere_.contains(key->key())) {
      return false;
    }
    event->accept();
    return true;
  }
  // Seen once per key, where the window system hands it to the window.
  if (watched != static_cast<QObject*>(window_.windowHandle())) return false;
  if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
    pressedHere_.insert(key->key());
    return false;
  }
  const bool fresh = pressedHere_.contains(key->key());
  if (type == QEvent::KeyRelease && !key->isAutoRepeat()) pressedHere_.remove(key->key());
  return !fresh;
}

ModalResult QtDialogs::MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) {
  const ModalResult answer = AskInBox(text, caption, buttons, icon, false);
  ReturnFreedMemory();
  return answer;
}

void QtDialogs::ShowReport(const QString& text, const QString& caption, MsgIcon icon) {
  AskInBox(text, caption, MsgButtons::Ok, icon, true);
  ReturnFreedMemory();
}

void QtDialogs::PutReportAside() {
  // Its loop ends once the game's box, opened inside it, has been answered.
  if (reportBox_) reportBox_->done(QMessageBox::Cancel);
}

ModalResult QtDialogs::AskInBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon,
                                bool report) {
  QMessageBox box;
  if (report) reportBox_ = &box;
  FreshKeysOnly freshKeys(box);
  box.setWindowTitle(caption);
  box.setText(text);
  box.setIcon(icon == MsgIcon::Stop          ? QMessageBox::Critical
              : icon == MsgIcon::Information ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
  if (buttons == MsgButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  int answer = box.exec();
  return answer == QMessageBox::Ok ? ModalResult::Ok : ModalResult::Cancel;
}

void QtDialogs::ShowModal(TForm& form) {
  QPointer<TForm> guard(&form);
  FreshKeysOnly freshKeys(form);
  QEventLoop loop;
  QObject::connect(&form, &TForm::Closed, &loop, &QEventLoop::quit);
  form.setWindowModality(Qt::ApplicationModal);
  form.show();
  form.raise();
  form.activateWindow();
  loop.exec();
  if (guard) form.setWindowModality(Qt::NonModal);
  ReturnFreedMemory();
}
