#include "toolkit/Application.h"

#include <QWindow>
#include <cctype>
#include <utility>

#include "toolkit/Errors.h"
#include "toolkit/QtPlatform.h"
#include "toolkit/SoundPlayer.h"
#include "toolkit/TForm.h"
#include "toolkit/TTimer.h"

Application& Application::Instance() {
  static Application application;
  return application;
}

Application::Application() = default;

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
    if (beforeFirstBox_) std::exchange(beforeFirstBox_, nullptr)();
    qtDialogs_ = std::make_unique<QtDialogs>();
  }
  return *qtDialogs_;
}

AudioOutput& Application::GetAudio() {
  if (audio_) return *audio_;
  if (!soundPlayer_) soundPlayer_ = std::make_unique<SoundPlayer>();
  return *soundPlayer_;
}

void Application::SetAudio(AudioOutput* audio) {
  audio_ = audio;
  audioMissing_ = false;
  audioReport_.reset();
  audioReportTimer_.reset();
}

void Application::PrepareAudio() {
  if (audioPreparation_) {
    audioPreparation_();
  } else if (!audio_) {
    SoundPlayer::Prepare();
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
  if (audioMissing_) return;
  audioMissing_ = true;
  audioReport_ = error.Message();
  // Looked at from the event loop, never from inside the handler that found it.
  audioReportTimer_ = std::make_unique<TTimer>([this] { ShowAudioReportOnceOnScreen(); }, 50, true);
}

void Application::ShowAudioReportOnceOnScreen() {
  TForm* form = MainForm();
  if (!audioReport_ || !form || !form->isVisible() || !form->windowHandle() || !form->windowHandle()->isExposed()) {
    return;
  }
  const std::string text = *std::exchange(audioReport_, std::nullopt);
  audioReportTimer_->SetEnabled(false);
  MessageBox(QString::fromUtf8("無法開啟音效裝置，寶寶會安靜地陪你玩。\n") + QString::fromStdString(text + "."), TitleText(),
             MsgButtons::Ok, MsgIcon::Stop);
}

void Application::SetMainForm(TForm* form) { mainForm_ = form; }

TForm* Application::MainForm() const { return mainForm_.data(); }

void Application::Shutdown() {
  audioReportTimer_.reset();
  if (soundPlayer_) soundPlayer_->Close();
  soundPlayer_.reset();
  SoundPlayer::DropPrepared();
}
