// lumio-audio: plays the game's wave files through SDL in a process of its own, started by the
// game for a sound and let go when nothing is left to hear. SDL and what it pulls in (PulseAudio
// and its codecs, which can never be unloaded again) thus never enter the game's memory, and
// opening the device runs beside the game's start instead of before its window.
//
// Plain C++ on libc: SDL is loaded at run time, so the helper starts without it and a machine
// without SDL gets the loader's text as the reason there is no device.
#include <SDL.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/AudioProtocol.h"

namespace {

#define LUMIO_SDL_FUNCTIONS(F)                                                                   \
  F(GetError) F(ClearError) F(SetHint) F(InitSubSystem) F(OpenAudioDevice) F(CloseAudioDevice)   \
  F(PauseAudioDevice) F(QueueAudio) F(ClearQueuedAudio) F(GetQueuedAudioSize) F(RWFromFile)      \
  F(LoadWAV_RW) F(FreeWAV) F(NewAudioStream) F(AudioStreamPut) F(AudioStreamFlush)               \
  F(AudioStreamAvailable) F(AudioStreamGet) F(FreeAudioStream)

struct SdlLibrary {
  void* handle = nullptr;
#define LUMIO_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  LUMIO_SDL_FUNCTIONS(LUMIO_SDL_POINTER)
#undef LUMIO_SDL_POINTER

  // Empty when loaded, else why not.
  std::string Load() {
    if (handle) return {};
    // Lazily bound: of the fifty libraries SDL pulls in, the few not linked for immediate binding
    // keep the symbols nobody calls unresolved, which makes each sound's start cheaper.
    handle = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      const char* error = dlerror();
      return error && *error ? error : "Unknown error code";
    }
#define LUMIO_SDL_LOOKUP(name)                                          \
  name = reinterpret_cast<decltype(name)>(dlsym(handle, "SDL_" #name)); \
  if (!name) return "SDL_" #name " is missing from libSDL2-2.0.so.0";
    LUMIO_SDL_FUNCTIONS(LUMIO_SDL_LOOKUP)
#undef LUMIO_SDL_LOOKUP
    return {};
  }
};

SdlLibrary sdl;
SDL_AudioDeviceID device = 0;
SDL_AudioSpec deviceFormat{};
std::vector<Uint8> sound;  // the opened sound in the device's format

std::string SdlError() {
  const char* text = sdl.GetError();
  return text && *text ? text : "Unknown error code";
}

// Empty when the device is open, else the audio system's text.
std::string OpenDevice() {
  if (device != 0) return {};
  std::string error = sdl.Load();
  if (!error.empty()) return error;
  // SDL would turn SIGINT and SIGTERM into events that nobody reads, and the helper would not stop.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL connects to the session bus at every start, for what only windows use (the screen saver,
  // input methods), and with no bus libdbus first forks to try to start one: a few milliseconds
  // of every sound. An address of a kind libdbus does not know makes it give up at once.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  sdl.ClearError();
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return SdlError();
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;  // the rate of our own sounds: no resampling
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  // 46 ms a buffer: soon enough for a sound that answers a click, and the audio thread wakes
  // half as often as with 1024.
  wanted.samples = 2048;
  device = sdl.OpenAudioDevice(nullptr, 0, &wanted, &deviceFormat, 0);
  return device == 0 ? SdlError() : std::string();
}

// Empty when the samples were converted into sound, else SDL's text.
std::string Convert(const SDL_AudioSpec& from, const Uint8* samples, Uint32 length) {
  SDL_AudioStream* stream = sdl.NewAudioStream(from.format, from.channels, from.freq, deviceFormat.format,
                                               deviceFormat.channels, deviceFormat.freq);
  if (!stream) return SdlError();
  std::string error;
  if (sdl.AudioStreamPut(stream, samples, static_cast<int>(length)) == 0 && sdl.AudioStreamFlush(stream) == 0) {
    sound.resize(static_cast<std::size_t>(sdl.AudioStreamAvailable(stream)));
    const int got = sdl.AudioStreamGet(stream, sound.data(), static_cast<int>(sound.size()));
    sound.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  } else {
    error = SdlError();
  }
  sdl.FreeAudioStream(stream);
  return error;
}

// Empty when the file's samples are in sound, else SDL's text.
std::string ReadSound(const std::string& path) {
  sdl.ClearError();
  // Opening the file first gives SDL's real reason when it is missing.
  SDL_RWops* file = sdl.RWFromFile(path.c_str(), "rb");
  if (!file) return SdlError();
  SDL_AudioSpec waveFormat{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!sdl.LoadWAV_RW(file, 1, &waveFormat, &samples, &length)) return SdlError();
  std::string error = Convert(waveFormat, samples, length);
  sdl.FreeWAV(samples);
  return error;
}

void Answer(char kind, const std::string& text) {
  std::string message(1, kind);
  message += text;
  // A game that is gone is seen at the next receive.
  send(audio_protocol::kSocketFd, message.data(), message.size(), MSG_NOSIGNAL);
}

void Open(const std::string& path) {
  if (device != 0) {
    // The earlier sound is cut off.
    sdl.PauseAudioDevice(device, 1);
    sdl.ClearQueuedAudio(device);
  }
  std::vector<Uint8>().swap(sound);
  if (std::string error = OpenDevice(); !error.empty()) {
    Answer(audio_protocol::kNoDevice, error);
    return;
  }
  if (std::string error = ReadSound(path); !error.empty()) {
    std::vector<Uint8>().swap(sound);
    Answer(audio_protocol::kBadSound, error);
    return;
  }
  const unsigned long bytesPerSecond = static_cast<unsigned long>(deviceFormat.freq) * deviceFormat.channels *
                                       (SDL_AUDIO_BITSIZE(deviceFormat.format) / 8);
  Answer(audio_protocol::kOpened, std::to_string(bytesPerSecond) + " " + std::to_string(sound.size()));
}

void Play() {
  // A failure to start playback is not reported.
  if (device == 0 || sound.empty()) return;
  sdl.QueueAudio(device, sound.data(), static_cast<Uint32>(sound.size()));
  sdl.PauseAudioDevice(device, 0);
}

// The sound stops with the device; the rest goes with the process.
[[noreturn]] void Leave() {
  if (device != 0) sdl.CloseAudioDevice(device);
  _exit(0);
}

}  // namespace

int main() {
  using namespace audio_protocol;
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(kSocketFd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_SEQPACKET) {
    std::fputs("lumio-audio plays Lumio's sounds; Lumio starts it itself when a sound is to be heard.\n", stderr);
    return 2;
  }
  std::vector<char> buffer(kMaxMessage);
  for (;;) {
    // Waiting here, also while a sound plays, is what notices that the game has gone.
    const ssize_t got = recv(kSocketFd, buffer.data(), buffer.size(), MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Leave();
    if (static_cast<std::size_t>(got) > buffer.size()) {
      if (buffer[0] == kOpen) Answer(kBadSound, std::strerror(ENAMETOOLONG));
      continue;
    }
    switch (buffer[0]) {
      case kOpen:
        Open(std::string(buffer.data() + 1, static_cast<std::size_t>(got) - 1));
        break;
      case kPlay:
        Play();
        break;
      case kQueued:
        Answer(kQueuedBytes, std::to_string(device == 0 ? 0 : sdl.GetQueuedAudioSize(device)));
        break;
      default:
        break;
    }
  }
}
