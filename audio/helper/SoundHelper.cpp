// lumio-audio: plays the game's wave files through SDL in a process of its own, started by the
// game for a sound and kept for the next ones while they come. SDL and what it pulls in
// (PulseAudio and its codecs, which can never be unloaded again) thus never enter the game's
// memory, and nothing the sound system does can hold the game's window. The device is open only
// while there is something to hear: an open SDL device runs a thread of its own even in silence.
//
// Plain C++ on libc: SDL is loaded at run time, so the helper starts without it and a machine
// without SDL gets the loader's text as the reason there is no device.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/AudioProtocol.h"

namespace {

// clang-format off
#define LUMIO_SDL_FUNCTIONS(F)                                                                             \
  F(GetError) F(ClearError) F(SetHint) F(InitSubSystem) F(OpenAudioDevice) F(CloseAudioDevice)             \
  F(PauseAudioDevice) F(QueueAudio) F(ClearQueuedAudio) F(GetQueuedAudioSize) F(RWFromFile)                \
  F(LockAudioDevice) F(UnlockAudioDevice) F(LoadWAV_RW) F(FreeWAV) F(NewAudioStream) F(AudioStreamPut)      \
  F(AudioStreamFlush) F(AudioStreamAvailable) F(AudioStreamGet) F(FreeAudioStream)
// clang-format on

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
bool initialised = false;
SDL_AudioDeviceID device = 0;  // the one that plays, or played last

namespace protocol = audio_protocol;

// Samples a buffer: 23 ms. Fewer cost more and start later: SDL's disk driver, for one,
// gathers two smaller buffers into each write, so a device's first write comes a buffer late,
// at twice the CPU of a sound.
constexpr Uint16 kBufferSamples = 1024;
// A device stays open this long after its queue has run dry, so that what the device and the
// sound server still hold is heard to its end before the device closes (closing drops it).
constexpr int kTailMs = 200;

std::string SdlError() {
  const char* text = sdl.GetError();
  return text && *text ? text : "Unknown error code";
}

// Empty when the audio system is ready, else its text.
std::string Initialise() {
  if (initialised) return {};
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
  initialised = true;
  return {};
}

// A device opened for exactly this format (SDL converts to the hardware's), or 0 with the
// audio system's text in error.
SDL_AudioDeviceID OpenNewDevice(std::string& error) {
  if (error = Initialise(); !error.empty()) return 0;
  SDL_AudioSpec wanted{};
  wanted.freq = protocol::kRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = protocol::kChannels;
  wanted.samples = kBufferSamples;
  sdl.ClearError();
  const SDL_AudioDeviceID opened = sdl.OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (opened == 0) error = SdlError();
  return opened;
}

// Waits for the device's thread to end: up to two buffers.
void Close(SDL_AudioDeviceID closing) {
  if (closing != 0) sdl.CloseAudioDevice(closing);
}

// Stops the device's thread; the audio system stays loaded for the next sound.
void CloseDevice() {
  Close(device);
  device = 0;
  // What the sounds' reading and SDL's queue took goes back to the system between sounds.
  malloc_trim(0);
}

// Silences the device at once: what it still holds is not heard.
void Silence(SDL_AudioDeviceID playing) {
  if (playing == 0) return;
  sdl.LockAudioDevice(playing);
  sdl.ClearQueuedAudio(playing);
  sdl.UnlockAudioDevice(playing);
  sdl.PauseAudioDevice(playing, 1);
}

// Empty when the samples were converted into sound, else SDL's text.
std::string Convert(const SDL_AudioSpec& from, const Uint8* samples, Uint32 length, std::vector<Uint8>& into) {
  SDL_AudioStream* stream =
      sdl.NewAudioStream(from.format, from.channels, from.freq, AUDIO_S16SYS, protocol::kChannels, protocol::kRate);
  if (!stream) return SdlError();
  std::string error;
  if (sdl.AudioStreamPut(stream, samples, static_cast<int>(length)) == 0 && sdl.AudioStreamFlush(stream) == 0) {
    into.resize(static_cast<std::size_t>(sdl.AudioStreamAvailable(stream)));
    const int got = sdl.AudioStreamGet(stream, into.data(), static_cast<int>(into.size()));
    into.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  } else {
    error = SdlError();
  }
  sdl.FreeAudioStream(stream);
  return error;
}

// Empty when the file's samples are in into, else SDL's text.
std::string ReadSound(const std::string& path, std::vector<Uint8>& into) {
  sdl.ClearError();
  SDL_RWops* file = sdl.RWFromFile(path.c_str(), "rb");
  if (!file) return SdlError();
  SDL_AudioSpec waveFormat{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!sdl.LoadWAV_RW(file, 1, &waveFormat, &samples, &length)) return SdlError();
  std::string error = Convert(waveFormat, samples, length, into);
  sdl.FreeWAV(samples);
  return error;
}

void Answer(char kind, const std::string& text) {
  std::string message(1, kind);
  message += text;
  // A game that is gone is seen at the next receive.
  send(protocol::kSocketFd, message.data(), message.size(), MSG_NOSIGNAL);
}

void Cut() { Silence(device); }

// No device is opened ahead: the first sound opens its own, and one left open beside it would
// only write silence next to it.
void WarmUp() {
  if (std::string error = Initialise(); !error.empty()) {
    Answer(protocol::kNoDevice, error);
    return;
  }
  Answer(protocol::kPlaying, std::to_string(protocol::kBytesPerSecond) + " 0");
}

// Each sound gets a device opened for it. SDL runs an open device one or two buffers ahead of
// what is heard, so a sound queued on one that already runs waits behind that silence or the
// sound it cuts (up to 46 ms), while a new device's first buffer is the sound. The one that
// played before is silenced first and closed once the new one plays; where the system allows
// one open device only, it is closed before the new one opens.
void Play(const std::string& path) {
  Cut();
  if (std::string error = Initialise(); !error.empty()) {
    Answer(protocol::kNoDevice, error);
    return;
  }
  // Read before the device opens, so that its first buffer can carry the sound.
  std::vector<Uint8> next;
  if (std::string error = ReadSound(path, next); !error.empty()) {
    Answer(protocol::kBadSound, error);
    return;
  }
  std::string error;
  SDL_AudioDeviceID opened = OpenNewDevice(error);
  if (opened == 0 && device != 0) {
    CloseDevice();
    opened = OpenNewDevice(error);
  }
  if (opened == 0) {
    Answer(protocol::kNoDevice, error);
    return;
  }
  sdl.QueueAudio(opened, next.data(), static_cast<Uint32>(next.size()));
  sdl.PauseAudioDevice(opened, 0);
  Answer(protocol::kPlaying, std::to_string(protocol::kBytesPerSecond) + " " + std::to_string(next.size()));
  Close(device);  // the one before, silenced above
  device = opened;
}

// Milliseconds until the device should be looked at again, -1 when it is closed. Once the queue
// has been empty for kTailMs the device closes.
int LookAtDevice() {
  static std::optional<std::chrono::steady_clock::time_point> emptySince;
  if (device == 0) {
    emptySince.reset();
    return -1;
  }
  const Uint32 queued = sdl.GetQueuedAudioSize(device);
  if (queued > 0) {
    emptySince.reset();
    return static_cast<int>(static_cast<unsigned long>(queued) * 1000 / protocol::kBytesPerSecond) + 1;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!emptySince) emptySince = now;
  const auto empty = std::chrono::duration_cast<std::chrono::milliseconds>(now - *emptySince).count();
  if (empty < kTailMs) return static_cast<int>(kTailMs - empty);
  CloseDevice();
  emptySince.reset();
  return -1;
}

// The sound stops with the device; the rest goes with the process.
[[noreturn]] void Leave() {
  if (device != 0) sdl.CloseAudioDevice(device);
  _exit(0);
}

// The sound system's libraries write their complaints to the terminal (ALSA with no card writes
// eight lines); unless asked for, they go nowhere.
void SilenceLibraries() {
  const char* debug = std::getenv(protocol::kDebugVariable);
  if (debug && std::string(debug) == "1") return;
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  dup2(nowhere, STDOUT_FILENO);
  dup2(nowhere, STDERR_FILENO);
  close(nowhere);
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
  // No program the sound system starts keeps the game's socket, and with it this helper, alive.
  fcntl(kSocketFd, F_SETFD, FD_CLOEXEC);
  SilenceLibraries();
  std::vector<char> buffer(kMaxMessage);
  for (;;) {
    // Waiting here, also while a sound plays, is what notices that the game has gone.
    pollfd request{kSocketFd, POLLIN, 0};
    const int ready = poll(&request, 1, LookAtDevice());
    if (ready <= 0) continue;
    const ssize_t got = recv(kSocketFd, buffer.data(), buffer.size(), MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Leave();
    if (static_cast<std::size_t>(got) > buffer.size()) {
      if (buffer[0] == kPlay) Answer(kBadSound, std::strerror(ENAMETOOLONG));
      continue;
    }
    switch (buffer[0]) {
      case kWarmUp: WarmUp(); break;
      case kPlay: Play(std::string(buffer.data() + 1, static_cast<std::size_t>(got) - 1)); break;
      case kCut: Cut(); break;
      default: break;
    }
  }
}
