#pragma once
// The program's own scheduler and boxes: precise Qt timers on the event loop, Qt message boxes,
// and modal forms in a nested event loop in which timers keep firing.
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <optional>
#include <string>

#include "toolkit/Application.h"

class QtScheduler : public Scheduler {
 public:
  std::unique_ptr<TimerBackend> CreateTimer(std::function<void()> onExpiry) override;
  std::unique_ptr<DescriptorWatch> WatchReadable(int fd, std::function<void()> onReadable) override;
};

class QtDialogs : public Dialogs {
 public:
  ModalResult MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) override;
  void ShowModal(TForm& form) override;
  void ShowReport(const QString& text, const QString& caption, MsgIcon icon) override;
  void PutReportAside() override;

 private:
  ModalResult AskInBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon, bool report);
  QPointer<QMessageBox> reportBox_;  // the program's own report on screen, if any
};

// While it lives, only keys pressed while the window is up reach it: a key already held down
// when it appeared (an auto-repeated Return meant for another window) goes on repeating into
// nothing, so that it never answers a box.
class FreshKeysOnly : public QObject {
 public:
  explicit FreshKeysOnly(QWidget& window);
  ~FreshKeysOnly() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  QSet<int> pressedHere_;
};

// Qt 6.4 loads its GTK 3 platform theme, and GTK and LLVM with it (some 70 MB), whenever
// XDG_CURRENT_DESKTOP names GNOME, XFCE or another GTK desktop, whatever QT_QPA_PLATFORMTHEME
// asks for. Lumio's look is its own, so while one of these lives (around the making of the
// application object; made and ended while no other thread reads the environment) the desktop's
// name is hidden from Qt.
// Qt's xcb plugin takes DESKTOP_STARTUP_ID out of the environment while the application object
// is made, the only change Qt makes to it then. Put last, its removal moves no other entry, so a
// thread that reads the environment meanwhile (fontconfig's start) never misses one. Call before
// any thread is started.
void PutStartupIdLastInEnvironment();

class DesktopNameHiddenFromQt {
 public:
  DesktopNameHiddenFromQt();
  ~DesktopNameHiddenFromQt();
  DesktopNameHiddenFromQt(const DesktopNameHiddenFromQt&) = delete;
  DesktopNameHiddenFromQt& operator=(const DesktopNameHiddenFromQt&) = delete;

 private:
  std::optional<std::string> current_;
  std::optional<std::string> session_;
};

// The platform's widget style, with the dialog buttons' icons read without loading every image
// format plugin. Call once the application object exists.
void UseStyleReadingButtonIconsDirectly();
