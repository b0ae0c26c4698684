#pragma once
// The application object: its title, the scheduler behind every timer, modal boxes, audio,
// and the one dispatch point through which every event reaches a handler.
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/RegionalFormats.h"

class TForm;
class TTimer;
class Exception;

// One countdown of the scheduler; Start restarts it with a period, Stop ends it.
class TimerBackend {
 public:
  virtual ~TimerBackend() = default;
  virtual void Start(int periodMs) = 0;
  virtual void Stop() = 0;
  // Milliseconds until the running countdown ends.
  virtual int RemainingMs() const = 0;
};

// A file descriptor watched by the event loop; the watch ends when this is destroyed.
class DescriptorWatch {
 public:
  virtual ~DescriptorWatch() = default;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual std::unique_ptr<TimerBackend> CreateTimer(std::function<void()> onExpiry) = 0;
  // Calls onReadable from the event loop, one handler at a time like a timer's, whenever fd has
  // something to read (or has been closed at the other end).
  virtual std::unique_ptr<DescriptorWatch> WatchReadable(int fd, std::function<void()> onReadable) = 0;
};

enum class MsgButtons { Ok, OkCancel };
enum class MsgIcon { None, Stop, Information };
enum class ModalResult { None, Ok, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual ModalResult MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) = 0;
  // Shows the form modally and returns once it has been closed.
  virtual void ShowModal(TForm& form) = 0;
  // One of the program's own reports, with one OK button; by default a message box like the rest.
  virtual void ShowReport(const QString& text, const QString& caption, MsgIcon icon) {
    MessageBox(text, caption, MsgButtons::Ok, icon);
  }
  // A box or dialog of the game is about to open over the report being shown: takes it off the
  // screen so that it never covers the game's. The report comes again once that is answered.
  virtual void PutReportAside() {}
};

// The wave-audio device. Open cuts off an earlier sound first, then opens the device on the
// file; it raises EMCIDeviceError with what is wrong with the file, ENoAudioDevice when it knows
// at once that the device itself cannot be opened. Play returns at once. A device found missing
// later is reported through Application::ReportMissingAudioDevice.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void Open(const std::string& path) = 0;
  virtual void Play() = 0;
  virtual void Close() = 0;
};

// The program's own sound, installed by the audio subsystem: how its device is made at the first
// sound, got ready while the program starts, and let go at the end. With none, sounds are silent.
struct AudioSystem {
  std::function<std::unique_ptr<AudioOutput>()> make;
  std::function<void()> prepare;
  std::function<void()> dropPrepared;
};

class Application {
 public:
  static Application& Instance();

  // "Lumio" from ".../Lumio": no folder, no extension, first letter kept, rest lower case, 63 bytes.
  void SetTitleFromExecutable(const std::string& executablePath);
  const std::string& Title() const { return title_; }
  QString TitleText() const { return QString::fromStdString(title_); }

  // Replaceable for tests; when none is set the Qt event loop, Qt's boxes and the installed
  // sound system (the sound helper's player, in a process of its own) are used.
  void SetScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }
  void SetDialogs(Dialogs* dialogs);
  void SetAudio(AudioOutput* audio);
  void SetAudioSystem(AudioSystem system) { audioSystem_ = std::move(system); }
  Scheduler& GetScheduler();
  // Whether timers run on the program's own event loop rather than a clock a test sets.
  bool HasOwnScheduler() const { return scheduler_ == nullptr; }
  Dialogs& GetDialogs();
  AudioOutput& GetAudio();
  // Gets the audio device ready for the sounds to come while the program starts; nothing when a
  // test has set its own audio. Safe on another thread before the event loop runs.
  void PrepareAudio();
  // Replaces what PrepareAudio does, for a test of the program's start; nullptr puts it back.
  // Set before the start's threads run.
  void SetAudioPreparation(std::function<void()> prepare) { audioPreparation_ = std::move(prepare); }

  // The game's boxes and dialogs; while one is open, the program's own reports wait.
  ModalResult MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon);
  void ShowModal(TForm& form);
  // Runs once, just before the program's first box or dialog is made (never for a test's
  // boxes): what boxes need and the main window does not, such as the application font.
  void BeforeFirstBox(std::function<void()> prepare) { beforeFirstBox_ = std::move(prepare); }

  // The date and time of day; tests fix them through the seam.
  void SetWallClock(std::function<QDateTime()> now) { wallClock_ = std::move(now); }
  QDateTime Now() const { return wallClock_ ? wallClock_() : QDateTime::currentDateTime(); }

  // Read once when the program starts; until then (in tests) the system's formats.
  void SetRegionalFormats(const RegionalFormats& formats) { formats_ = formats; }
  const RegionalFormats& Formats();

  // Runs an event's handler; an error it raises is shown by the standard error report.
  void Dispatch(const std::function<void()>& handler);
  // The standard error report: caption the title, stop icon, one OK button, message and ".".
  void ShowException(const Exception& error);

  // A report of the program's own, not one of the game's boxes (no sound device, a diary set
  // aside). It comes from the event loop once the main window (the first form made) is on
  // screen, never while a box or dialog of the game is open nor while SetReportsWait says so,
  // one report at a time, in the order they were made.
  void Report(const QString& text, const QString& caption, MsgIcon icon);
  // While wait() is true the reports wait: the main window holds them back until the start-up
  // sequence, so that the game's own question comes first. Empty: they wait for nothing more.
  void SetReportsWait(std::function<bool()> wait) { reportsWait_ = std::move(wait); }

  // A machine without a sound device must not keep the player from the game: the first time
  // the device cannot be opened the run becomes silent, as if the sound were switched off, and
  // a report says so in Chinese with the audio system's text below.
  void ReportMissingAudioDevice(const Exception& error);
  bool AudioDeviceMissing() const { return audioMissing_; }
  // The form the program's boxes wait for; the first form made registers itself.
  void SetMainForm(TForm* form);
  TForm* MainForm() const;

  // Releases the audio device, also a prepared one; called when the program ends.
  void Shutdown();

 private:
  Application();
  std::string title_ = "Lumio";
  Scheduler* scheduler_ = nullptr;
  Dialogs* dialogs_ = nullptr;
  AudioOutput* audio_ = nullptr;
  bool audioMissing_ = false;

  struct OwnReport {
    QString text;
    QString caption;
    MsgIcon icon;
  };
  // Counts a box or dialog of the game while it is open, and takes a report shown off the screen.
  class GameBoxOpen {
   public:
    explicit GameBoxOpen(Application& application);
    ~GameBoxOpen();
    GameBoxOpen(const GameBoxOpen&) = delete;
    GameBoxOpen& operator=(const GameBoxOpen&) = delete;

   private:
    Application& application_;
  };
  void ShowNextReportWhenFree();
  void DropReports();
  std::deque<OwnReport> reports_;        // not shown yet
  std::unique_ptr<TTimer> reportTimer_;  // looks for a free moment while reports wait
  std::function<bool()> reportsWait_;
  int gameBoxesOpen_ = 0;
  bool reportOpen_ = false;
  bool reportSetAside_ = false;  // the report open was taken off the screen for a game's box
  QPointer<TForm> mainForm_;
  std::unique_ptr<Scheduler> qtScheduler_;
  std::unique_ptr<Dialogs> qtDialogs_;
  std::function<void()> beforeFirstBox_;
  std::function<void()> audioPreparation_;
  AudioSystem audioSystem_;
  std::unique_ptr<AudioOutput> soundPlayer_;
  std::function<QDateTime()> wallClock_;
  std::optional<RegionalFormats> formats_;
};

inline Application& App() { return Application::Instance(); }
