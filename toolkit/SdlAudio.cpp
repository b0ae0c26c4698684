#include "toolkit/SdlAudio.h"

#include <SDL.h>

#include <algorithm>

#include "toolkit/Errors.h"

namespace {

[[noreturn]] void RaiseDeviceError() {
  std::string text = SDL_GetError();
  throw EMCIDeviceError(text.empty() ? "Unknown error code" : text);
}

// A wave file's samples, converted to the device's format.
std::vector<Uint8> ConvertedSamples(const SDL_AudioSpec& from, const Uint8* samples, Uint32 length,
                                    const SDL_AudioSpec& to) {
  SDL_AudioStream* stream = SDL_NewAudioStream(from.format, from.channels, from.freq, to.format, to.channels, to.freq);
  if (!stream) RaiseDeviceError();
  std::vector<Uint8> converted;
  if (SDL_AudioStreamPut(stream, samples, static_cast<int>(length)) == 0 && SDL_AudioStreamFlush(stream) == 0) {
    converted.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
    int got = SDL_AudioStreamGet(stream, converted.data(), static_cast<int>(converted.size()));
    converted.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    SDL_FreeAudioStream(stream);
    return converted;
  }
  SDL_FreeAudioStream(stream);
  RaiseDeviceError();
}

struct OpenedDevice {
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec format{};
  std::string error;  // SDL's text when the device did not open
};

// Opens the device; when it cannot, SDL's text says why.
OpenedDevice OpenAudioDevice() {
  // SDL would turn SIGINT and SIGTERM into events that nobody reads, and the program would not stop.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  OpenedDevice opened;
  SDL_ClearError();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    opened.error = SDL_GetError();
    return opened;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;  // the rate of our own sounds: no resampling
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  opened.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &opened.format, 0);
  if (opened.device == 0) {
    opened.error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return opened;
}

}  // namespace

// Time the device may still take to play what has left the queue.
constexpr int kDeviceLatencyMs = 250;

SdlAudio::SdlAudio() : silenceCheck_([this] { SleepWhenSilent(); }, kDeviceLatencyMs, false) {}

SdlAudio::~SdlAudio() { CloseDevice(); }

void SdlAudio::CloseDevice() {
  silenceCheck_.SetEnabled(false);
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
}

void SdlAudio::SleepWhenSilent() {
  const std::size_t queued = QueuedBytes();
  if (queued == 0) {
    CloseDevice();
    return;
  }
  const std::size_t bytesPerSecond = static_cast<std::size_t>(deviceFormat_.freq) * deviceFormat_.channels *
                                     (SDL_AUDIO_BITSIZE(deviceFormat_.format) / 8);
  const int remainingMs = static_cast<int>(queued * 1000 / std::max<std::size_t>(1, bytesPerSecond));
  silenceCheck_.SetEnabled(false);
  silenceCheck_.SetInterval(remainingMs + kDeviceLatencyMs);
  silenceCheck_.SetEnabled(true);
}

void SdlAudio::OpenDevice() {
  OpenedDevice opened = OpenAudioDevice();
  // A device that cannot be opened at all is told apart from a sound that cannot be read.
  if (opened.device == 0) throw ENoAudioDevice(opened.error.empty() ? "Unknown error code" : opened.error);
  device_ = opened.device;
  deviceFormat_ = opened.format;
}

void SdlAudio::Open(const std::string& path) {
  Close();
  SDL_ClearError();
  OpenDevice();
  // A sound that is opened but never played lets the device sleep again soon.
  silenceCheck_.SetInterval(kDeviceLatencyMs);
  silenceCheck_.SetEnabled(true);
  // Opening the file first gives SDL's real reason when it is missing.
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) RaiseDeviceError();
  SDL_AudioSpec waveFormat{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(file, 1, &waveFormat, &samples, &length)) RaiseDeviceError();
  try {
    sound_ = ConvertedSamples(waveFormat, samples, length, deviceFormat_);
  } catch (...) {
    SDL_FreeWAV(samples);
    throw;
  }
  SDL_FreeWAV(samples);
}

void SdlAudio::Play() {
  // A failure to start playback is not reported.
  if (sound_.empty()) return;
  if (device_ == 0) {
    // The device slept between Open and Play: wake it in the format the sound was made for.
    const SDL_AudioSpec format = deviceFormat_;
    try {
      OpenDevice();
    } catch (const EMCIDeviceError&) {
      return;
    }
    if (deviceFormat_.freq != format.freq || deviceFormat_.format != format.format ||
        deviceFormat_.channels != format.channels) {
      return;
    }
  }
  SDL_QueueAudio(device_, sound_.data(), static_cast<Uint32>(sound_.size()));
  SDL_PauseAudioDevice(device_, 0);
  SleepWhenSilent();
}

void SdlAudio::Close() {
  sound_.clear();
  CloseDevice();
}

std::size_t SdlAudio::QueuedBytes() const { return device_ == 0 ? 0 : SDL_GetQueuedAudioSize(device_); }
