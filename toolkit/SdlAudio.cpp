#include "toolkit/SdlAudio.h"

#include <SDL.h>
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>

#include "toolkit/Errors.h"

#define LUMIO_SDL_FUNCTIONS(F)                                                                              \
  F(GetError) F(ClearError) F(SetHint) F(InitSubSystem) F(QuitSubSystem) F(WasInit) F(Quit)                 \
  F(OpenAudioDevice) F(CloseAudioDevice) F(PauseAudioDevice) F(QueueAudio) F(GetQueuedAudioSize)            \
  F(RWFromFile) F(LoadWAV_RW) F(FreeWAV) F(NewAudioStream) F(AudioStreamPut) F(AudioStreamFlush)            \
  F(AudioStreamAvailable) F(AudioStreamGet) F(FreeAudioStream)

// SDL is loaded while the device is awake and unloaded when it sleeps: linked in, it and what it
// pulls in (ALSA, PulseAudio and its codecs, Wayland, DRM) would stay resident through hours of
// silence, about 2 MB, and would be loaded before the window could show.
struct SdlLibrary {
  void* handle = nullptr;
#define LUMIO_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  LUMIO_SDL_FUNCTIONS(LUMIO_SDL_POINTER)
#undef LUMIO_SDL_POINTER

  // Empty when loaded, else why not.
  std::string Load() {
    if (handle) return {};
    handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = dlerror();
      return error && *error ? error : "Unknown error code";
    }
#define LUMIO_SDL_LOOKUP(name)                                                      \
  name = reinterpret_cast<decltype(name)>(dlsym(handle, "SDL_" #name));             \
  if (!name) {                                                                      \
    Unload();                                                                       \
    return "SDL_" #name " is missing from libSDL2-2.0.so.0";                       \
  }
    LUMIO_SDL_FUNCTIONS(LUMIO_SDL_LOOKUP)
#undef LUMIO_SDL_LOOKUP
    return {};
  }

  void Unload() {
    if (!handle) return;
    // SDL_Quit also drops the hints and the error text, so nothing points into the library any
    // more; another player that still has audio keeps SDL as it is.
    if (Quit && WasInit && WasInit(0) == 0) Quit();
    dlclose(handle);
    *this = SdlLibrary{};
  }
};

namespace {

[[noreturn]] void RaiseDeviceError(const SdlLibrary& sdl) {
  std::string text = sdl.GetError();
  throw EMCIDeviceError(text.empty() ? "Unknown error code" : text);
}

// A wave file's samples, converted to the device's format.
std::vector<Uint8> ConvertedSamples(const SdlLibrary& sdl, const SDL_AudioSpec& from, const Uint8* samples,
                                    Uint32 length, const SDL_AudioSpec& to) {
  SDL_AudioStream* stream = sdl.NewAudioStream(from.format, from.channels, from.freq, to.format, to.channels, to.freq);
  if (!stream) RaiseDeviceError(sdl);
  std::vector<Uint8> converted;
  if (sdl.AudioStreamPut(stream, samples, static_cast<int>(length)) == 0 && sdl.AudioStreamFlush(stream) == 0) {
    converted.resize(static_cast<std::size_t>(sdl.AudioStreamAvailable(stream)));
    int got = sdl.AudioStreamGet(stream, converted.data(), static_cast<int>(converted.size()));
    converted.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    sdl.FreeAudioStream(stream);
    return converted;
  }
  sdl.FreeAudioStream(stream);
  RaiseDeviceError(sdl);
}

struct OpenedDevice {
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec format{};
  std::string error;  // SDL's text when the device did not open
};

// Opens the device; when it cannot, SDL's text says why.
OpenedDevice OpenAudioDevice(SdlLibrary& sdl) {
  OpenedDevice opened;
  opened.error = sdl.Load();
  if (!opened.error.empty()) return opened;
  // SDL would turn SIGINT and SIGTERM into events that nobody reads, and the program would not stop.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl.ClearError();
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
    opened.error = sdl.GetError();
    sdl.Unload();
    return opened;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;  // the rate of our own sounds: no resampling
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  opened.device = sdl.OpenAudioDevice(nullptr, 0, &wanted, &opened.format, 0);
  if (opened.device == 0) {
    opened.error = sdl.GetError();
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    sdl.Unload();
  }
  return opened;
}

}  // namespace

// Time the device may still take to play what has left the queue.
constexpr int kDeviceLatencyMs = 250;

SdlAudio::SdlAudio()
    : sdl_(std::make_unique<SdlLibrary>()), silenceCheck_([this] { SleepWhenSilent(); }, kDeviceLatencyMs, false) {}

SdlAudio::~SdlAudio() { CloseDevice(); }

bool SdlAudio::LibraryLoaded() const { return sdl_->handle != nullptr; }

void SdlAudio::CloseDevice() {
  silenceCheck_.SetEnabled(false);
  if (device_ == 0) return;
  sdl_->CloseAudioDevice(device_);
  sdl_->QuitSubSystem(SDL_INIT_AUDIO);
  sdl_->Unload();
  device_ = 0;
  // The samples are read again if the sound is played once more; in silence they would only sit
  // in memory. What the sound, SDL and the start freed goes back to the system with them.
  std::vector<Uint8>().swap(sound_);
  malloc_trim(0);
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
  OpenedDevice opened = OpenAudioDevice(*sdl_);
  // A device that cannot be opened at all is told apart from a sound that cannot be read.
  if (opened.device == 0) throw ENoAudioDevice(opened.error.empty() ? "Unknown error code" : opened.error);
  device_ = opened.device;
  deviceFormat_ = opened.format;
}

void SdlAudio::Open(const std::string& path) {
  Close();
  OpenDevice();
  // A sound that is opened but never played lets the device sleep again soon.
  silenceCheck_.SetInterval(kDeviceLatencyMs);
  silenceCheck_.SetEnabled(true);
  ReadSound(path);
  path_ = path;
}

void SdlAudio::ReadSound(const std::string& path) {
  sdl_->ClearError();
  // Opening the file first gives SDL's real reason when it is missing.
  SDL_RWops* file = sdl_->RWFromFile(path.c_str(), "rb");
  if (!file) RaiseDeviceError(*sdl_);
  SDL_AudioSpec waveFormat{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!sdl_->LoadWAV_RW(file, 1, &waveFormat, &samples, &length)) RaiseDeviceError(*sdl_);
  try {
    sound_ = ConvertedSamples(*sdl_, waveFormat, samples, length, deviceFormat_);
  } catch (...) {
    sdl_->FreeWAV(samples);
    throw;
  }
  sdl_->FreeWAV(samples);
}

void SdlAudio::Play() {
  // A failure to start playback is not reported.
  if (path_.empty()) return;
  if (device_ == 0) {
    // The device slept since the sound was opened: wake it and read the sound again for it.
    try {
      OpenDevice();
      ReadSound(path_);
    } catch (const EMCIDeviceError&) {
      CloseDevice();
      return;
    }
  }
  if (sound_.empty()) return;
  sdl_->QueueAudio(device_, sound_.data(), static_cast<Uint32>(sound_.size()));
  sdl_->PauseAudioDevice(device_, 0);
  SleepWhenSilent();
}

void SdlAudio::Close() {
  path_.clear();
  CloseDevice();
}

std::size_t SdlAudio::QueuedBytes() const { return device_ == 0 ? 0 : sdl_->GetQueuedAudioSize(device_); }
