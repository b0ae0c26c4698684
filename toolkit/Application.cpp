/*
 * Holds the one application object and hands out the services behind it: a scheduler, boxes and an
 * audio device. Each getter prefers the object set from outside and otherwise makes its own at
 * first use and keeps it. Event handlers run through Dispatch, which turns their errors into
 * message boxes. The program's own reports take a slower path: they queue up, and a timer shows
 * them one by one when no game box is open. GameBoxOpen links the two paths by counting open game
 * boxes and having a shown report put aside.
 */
#include "toolkit/Application.h"

#include <QWindow>
#include <cctype>
#include <utility>

#include "files/Errors.h"
#include "toolkit/QtPlatform.h"
#include "toolkit/TForm.h"
#include "toolkit/TTimer.h"

namespace {

// What plays when no sound system was installed.
class Silence : public AudioOutput {
 public:
  void Open(const std::string&) override {}
  void Play() override {}
  void Close() override {}
};

}  // namespace

Application& Application::Instance() {
  static Application application;
  return application;
}

Application::Application() = default;

// "/opt/LUMIO.EXE" becomes "LUMIO.EXE", then "LUMIO", then "Lumio". Without a slash, npos + 1
// wraps to 0 and the whole string is kept. A dot in first place is no extension, so ".lumio" stays
// whole.
void Application::SetTitleFromExecutable(const std::string& executablePath) {
  std::string name = executablePath.substr(executablePath.find_last_of('/') + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  for (std::size_t i = 1; i < name.size(); ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  title_ = name.substr(0, 63);
}

Scheduler& Application::GetScheduler() {
  if (scheduler_) return *scheduler_;
  if (!qtScheduler_) qtScheduler_ = std::make_unique<QtScheduler>();
  return *qtScheduler_;
}

Dialogs& Application::GetDialogs() {
  if (dialogs_) return *dialogs_;
  if (!qtDialogs_) {
    // The hook is emptied before it runs, so it cannot run a second time even if it asks for the
    // dialogs itself.
    if (beforeFirstBox_) std::exchange(beforeFirstBox_, nullptr)();
    qtDialogs_ = std::make_unique<QtDialogs>();
  }
  return *qtDialogs_;
}

AudioOutput& Application::GetAudio() {
  if (audio_) return *audio_;
  if (!soundPlayer_) soundPlayer_ = audioSystem_.make ? audioSystem_.make() : std::make_unique<Silence>();
  return *soundPlayer_;
}

void Application::SetAudio(AudioOutput* audio) {
  audio_ = audio;
  audioMissing_ = false;
  DropReports();
}

void Application::SetDialogs(Dialogs* dialogs) {
  dialogs_ = dialogs;
  DropReports();
}

void Application::DropReports() {
  reports_.clear();
  reportTimer_.reset();
}

Application::GameBoxOpen::GameBoxOpen(Application& application) : application_(application) {
  // Counted before the report is put aside, so the report timer already finds a game box open.
  // With nested boxes only the first one puts the report aside.
  ++application_.gameBoxesOpen_;
  if (application_.reportOpen_ && !application_.reportSetAside_) {
    application_.reportSetAside_ = true;
    application_.GetDialogs().PutReportAside();
  }
}

Application::GameBoxOpen::~GameBoxOpen() { --application_.gameBoxesOpen_; }

ModalResult Application::MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) {
  // Lives until the box has returned its result, and its destructor lowers the count even when the
  // box throws.
  GameBoxOpen open(*this);
  return GetDialogs().MessageBox(text, caption, buttons, icon);
}

void Application::ShowModal(TForm& form) {
  GameBoxOpen open(*this);
  GetDialogs().ShowModal(form);
}

void Application::PrepareAudio() {
  if (audioPreparation_) {
    audioPreparation_();
  } else if (!audio_ && audioSystem_.prepare) {
    audioSystem_.prepare();
  }
}

const RegionalFormats& Application::Formats() {
  if (!formats_) formats_ = RegionalFormats::FromLocale(QLocale::system());
  return *formats_;
}

void Application::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& error) {
    ShowException(error);
  } catch (const std::exception& error) {
    ShowException(Exception(error.what()));
  }
}

void Application::ShowException(const Exception& error) {
  MessageBox(QString::fromStdString(error.Message() + "."), TitleText(), MsgButtons::Ok, MsgIcon::Stop);
}

void Application::ReportMissingAudioDevice(const Exception& error) {
  // One failure is reported per run; only SetAudio clears the flag again.
  if (audioMissing_) return;
  audioMissing_ = true;
  Report(QString::fromUtf8("無法開啟音效裝置，寶寶會安靜地陪你玩。\n") + QString::fromStdString(error.Message() + "."),
         TitleText(), MsgIcon::Stop);
}

void Application::Report(const QString& text, const QString& caption, MsgIcon icon) {
  reports_.push_back({text, caption, icon});
  // Looked at from the event loop, never from inside the handler that made the report.
  if (!reportTimer_) reportTimer_ = std::make_unique<TTimer>([this] { ShowNextReportWhenFree(); }, 50, false);
  reportTimer_->SetEnabled(true);
}

void Application::ShowNextReportWhenFree() {
  if (reports_.empty()) {
    reportTimer_->SetEnabled(false);
    return;
  }
  TForm* form = MainForm();
  if (reportOpen_ || gameBoxesOpen_ > 0 || (reportsWait_ && reportsWait_()) || !form || !form->isVisible() ||
      !form->windowHandle() || !form->windowHandle()->isExposed()) {
    return;
  }
  // A copy, because the queue entry goes now and the text is still needed while the report is open
  // and perhaps afterwards.
  const OwnReport report = reports_.front();
  reports_.pop_front();
  // Keeps a timer tick that comes while this report is open from showing the next one over it.
  reportOpen_ = true;
  reportSetAside_ = false;
  GetDialogs().ShowReport(report.text, report.caption, report.icon);
  reportOpen_ = false;
  // Taken off the screen for a box of the game: it comes again once that has been answered.
  if (std::exchange(reportSetAside_, false)) reports_.push_front(report);
  // The timer may have gone with a test's dialogs while the report was open.
  if (reportTimer_) reportTimer_->SetEnabled(!reports_.empty());
}

void Application::SetMainForm(TForm* form) { mainForm_ = form; }

TForm* Application::MainForm() const { return mainForm_.data(); }

void Application::Shutdown() {
  // Reports go first, then the player is closed before it is destroyed, and a prepared device is
  // let go last.
  DropReports();
  if (soundPlayer_) soundPlayer_->Close();
  soundPlayer_.reset();
  if (audioSystem_.dropPrepared) audioSystem_.dropPrepared();
}
