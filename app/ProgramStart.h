#pragma once
// Program start beside Qt's own: every thread and process the start runs, and their order, in
// one place. ProgramStart's members are its steps, made in the order they are declared, each
// from the one before it, so that no step can be made early; they end in the reverse order, so
// that every thread is joined before the application object goes.
#include <QApplication>
#include <QString>
#include <future>
#include <optional>
#include <thread>

#include "toolkit/QtPlatform.h"

// What is got ready on threads of its own while the window is made, so that the window waits for
// no font to load and no bus to answer: the application font's family (looking it up loads the
// font), the banner's first text, which the banner takes when it is made, and the session bus,
// which the accessibility bridge connects to at the window's first accessible name (asked only when
// the environment names one: see toolkit/SessionBus.h). Made from the application object, so only once Qt is up.
class WindowPreparation {
 public:
  explicit WindowPreparation(const QApplication& application);
  // Withdraws the banner's text if the window did not take it, and waits for the threads.
  ~WindowPreparation();
  WindowPreparation(const WindowPreparation&) = delete;
  WindowPreparation& operator=(const WindowPreparation&) = delete;

  // Waits for it; once only.
  QString ApplicationFontFamily();

 private:
  std::future<QString> family_;
  std::future<void> fonts_;
  std::future<void> sessionBus_;
};

class ProgramStart {
 public:
  // argc and argv are the program's own: the application object keeps them.
  ProgramStart(int& argc, char** argv);
  ProgramStart(const ProgramStart&) = delete;
  ProgramStart& operator=(const ProgramStart&) = delete;

  QApplication& Application() { return qt_.application; }
  // The application font's family, looked up beside the window's making; waits for it, once.
  QString ApplicationFontFamily() { return window_.ApplicationFontFamily(); }

 private:
  // 1. Before any thread runs: the environment the sound helpers get is copied (Qt changes it
  // while it starts). Then the start sound's helper is started from a thread of its own, since
  // starting a process waits for its exec; it loads SDL and starts the audio system in its own
  // process while Qt starts.
  struct SoundHelperStarted {
    SoundHelperStarted();
    ~SoundHelperStarted() { Wait(); }
    void Wait();
    std::thread thread;
  };
  // 2. The environment as Qt may change it while other threads read it: Qt's choice of theme
  // made Lumio's own, and the startup id, which Qt takes out, put where its removal moves nothing.
  struct EnvironmentReadyForQt {
    explicit EnvironmentReadyForQt(const SoundHelperStarted& helper);
    std::optional<LooksOfItsOwn> looksOfItsOwn;
  };
  // 3. Beside Qt's start: the font configuration, which the first text needs, read on a thread
  // of its own; it takes about as long as Qt's start, and Qt finds it in place.
  struct FontConfiguration {
    explicit FontConfiguration(const EnvironmentReadyForQt& environment);
    ~FontConfiguration() { Wait(); }
    void Wait();
    std::thread thread;
  };
  // 4. Qt's application object. Once it is made and the font configuration read, nothing else
  // reads the environment, and the theme's variable is put back.
  struct QtStarted {
    QtStarted(const FontConfiguration& fonts, int& argc, char** argv);
    QApplication application;
  };
  struct DesktopNameBack {
    DesktopNameBack(const QtStarted& qt, FontConfiguration& fonts, EnvironmentReadyForQt& environment);
  };
  // 5. The start sound's helper is running, so that the window's first sound finds it.
  struct SoundHelperReady {
    SoundHelperReady(const DesktopNameBack& qt, SoundHelperStarted& helper);
  };

  SoundHelperStarted soundHelper_;
  EnvironmentReadyForQt environment_;
  FontConfiguration fontConfiguration_;
  QtStarted qt_;
  DesktopNameBack desktopNameBack_;
  SoundHelperReady soundHelperReady_;
  // 6. Beside the window's making: see WindowPreparation.
  WindowPreparation window_;
};
