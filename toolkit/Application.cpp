#include "toolkit/Application.h"

#include <cctype>

#include "toolkit/Errors.h"
#include "toolkit/QtPlatform.h"
#include "toolkit/SdlAudio.h"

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
  if (!qtDialogs_) qtDialogs_ = std::make_unique<QtDialogs>();
  return *qtDialogs_;
}

AudioOutput& Application::GetAudio() {
  if (audio_) return *audio_;
  if (!sdlAudio_) sdlAudio_ = std::make_unique<SdlAudio>();
  return *sdlAudio_;
}

void Application::PrepareAudio(const std::string& path) {
  if (!audio_) SdlAudio::Prepare(path);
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
  ShowException(error);
}

void Application::Shutdown() {
  if (sdlAudio_) sdlAudio_->Close();
  sdlAudio_.reset();
  SdlAudio::DropPrepared();
}
