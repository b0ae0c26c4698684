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

// Qt's xcb plugin takes DESKTOP_STARTUP_ID out of the environment while the application object
// is made, the only change Qt makes to it then. Put last, its removal moves no other entry, so a
// thread that reads the environment meanwhile (fontconfig's start) never misses one. Call before
// any thread is started.
void PutStartupIdLastInEnvironment();

// Qt picks its platform theme from the desktop it finds named in the environment (by several
// variables, differently in each version), and on GNOME, XFCE, MATE or Cinnamon loads its GTK 3
// theme with GTK and LLVM (some 70 MB); on KDE it takes KDE's colours. Lumio's look is its own:
// while one of these lives (around the making of the application object) Qt is told not to
// follow the desktop's settings, so that it asks for its generic theme alone, and the one
// variable that names a theme plugin outright is out of the environment. Made and ended while
// no other thread reads the environment but through Qt's own functions.
class LooksOfItsOwn {
 public:
  LooksOfItsOwn();
  ~LooksOfItsOwn();
  LooksOfItsOwn(const LooksOfItsOwn&) = delete;
  LooksOfItsOwn& operator=(const LooksOfItsOwn&) = delete;

 private:
  std::optional<std::string> theme_;
};

// The platform's widget style, with the dialog buttons' icons read without loading every image
// format plugin. Call once the application object exists.
void UseStyleReadingButtonIconsDirectly();
