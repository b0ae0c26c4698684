#include "toolkit/SdlAudio.h"

#include <SDL.h>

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

}  // namespace

SdlAudio::~SdlAudio() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::OpenDevice() {
  // SDL would turn SIGINT and SIGTERM into events that nobody reads, and the program would not stop.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::string text = SDL_GetError();
    throw ENoAudioDevice(text.empty() ? "Unknown error code" : text);
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;  // the rate of our own sounds: no resampling
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &deviceFormat_, 0);
  if (device_ == 0) {
    std::string text = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw ENoAudioDevice(text.empty() ? "Unknown error code" : text);
  }
}

void SdlAudio::Open(const std::string& path) {
  Close();
  SDL_ClearError();
  if (device_ == 0) OpenDevice();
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
  if (device_ == 0 || sound_.empty()) return;
  SDL_QueueAudio(device_, sound_.data(), static_cast<Uint32>(sound_.size()));
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::Close() {
  if (device_ != 0) SDL_ClearQueuedAudio(device_);
  sound_.clear();
}

std::size_t SdlAudio::QueuedBytes() const { return device_ == 0 ? 0 : SDL_GetQueuedAudioSize(device_); }
