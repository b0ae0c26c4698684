// A stand-in for libSDL2's audio, loaded by lumio-audio in place of the real one (found first
// on LD_LIBRARY_PATH): it writes what the helper asks of it, one line a call with the time in
// milliseconds, to the file FAKE_SDL_LOG, so that a test can see the order of the helper's calls.
// A device "plays" its queue in real time; FAKE_SDL_ONE_DEVICE=1 allows one open device only.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// 44100 frames of two 2-byte channels a second make 176.4 bytes a millisecond, so the default
// sound of 17640 bytes lasts 100 ms.
constexpr double kBytesPerMs = 44100 * 2 * 2 / 1000.0;

struct Device {
  // The bytes left at the moment since, not now; Left() works out the present amount.
  Uint32 queued = 0;
  bool paused = true;
  std::chrono::steady_clock::time_point since;  // when it last began to play its queue
  // Set once the empty queue has been logged, so that repeated size queries log it a single time;
  // new audio resets it.
  bool drained = false;
};

std::map<SDL_AudioDeviceID, Device> devices;
SDL_AudioDeviceID lastDevice = 0;
std::string error;
SDL_RWops file{};
char stream;
int streamBytes = 0;

long long Ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The file is opened and closed for each line, so lines already logged survive a killed helper.
void Log(const std::string& line) {
  const char* path = std::getenv("FAKE_SDL_LOG");
  if (!path) return;
  if (FILE* log = std::fopen(path, "a")) {
    std::fprintf(log, "%lld %s\n", Ms(), line.c_str());
    std::fclose(log);
  }
}

// A paused device keeps its amount. A playing one loses the time since then: of 17640 bytes, 40 ms
// play 7056 and leave 10584.
Uint32 Left(Device& device) {
  if (device.paused) return device.queued;
  const double played =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - device.since).count() * kBytesPerMs;
  return played >= device.queued ? 0 : device.queued - static_cast<Uint32>(played);
}

}  // namespace

extern "C" {

const char* SDL_GetError(void) { return error.c_str(); }
void SDL_ClearError(void) { error.clear(); }
SDL_bool SDL_SetHint(const char*, const char*) { return SDL_TRUE; }
int SDL_InitSubSystem(Uint32) {
  Log("init");
  return 0;
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int) {
  const char* one = std::getenv("FAKE_SDL_ONE_DEVICE");
  if (one && std::strcmp(one, "1") == 0 && !devices.empty()) {
    error = "the device is busy";
    Log("open refused");
    return 0;
  }
  const SDL_AudioDeviceID id = ++lastDevice;
  devices[id] = Device{};
  Log("open " + std::to_string(id));
  return id;
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID id) {
  Log("close " + std::to_string(id));
  devices.erase(id);
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID id, int pause) {
  Log("pause " + std::to_string(id) + " " + std::to_string(pause));
  Device& device = devices[id];
  // Settled under the old paused state, before the flag and start time change; otherwise the bytes
  // played so far would count as queued again.
  device.queued = Left(device);
  device.paused = pause != 0;
  device.since = std::chrono::steady_clock::now();
}

int SDL_QueueAudio(SDL_AudioDeviceID id, const void*, Uint32 length) {
  Log("queue " + std::to_string(id) + " " + std::to_string(length));
  Device& device = devices[id];
  // What is left is folded in before the clock restarts, so time already played isn't charged
  // against the new bytes.
  device.queued = Left(device) + length;
  device.since = std::chrono::steady_clock::now();
  device.drained = false;
  return 0;
}

void SDL_ClearQueuedAudio(SDL_AudioDeviceID id) {
  Log("clear " + std::to_string(id));
  devices[id].queued = 0;
}

Uint32 SDL_GetQueuedAudioSize(SDL_AudioDeviceID id) {
  Device& device = devices[id];
  const Uint32 left = Left(device);
  // The time logged is that of the query that finds the queue empty, which can be later than the
  // moment it ran out.
  if (left == 0 && !device.drained) {
    device.drained = true;
    Log("drained " + std::to_string(id));
  }
  return left;
}

void SDL_LockAudioDevice(SDL_AudioDeviceID) {}
void SDL_UnlockAudioDevice(SDL_AudioDeviceID) {}

SDL_RWops* SDL_RWFromFile(const char* path, const char*) {
  Log(std::string("read ") + path);
  return &file;
}

SDL_AudioSpec* SDL_LoadWAV_RW(SDL_RWops*, int, SDL_AudioSpec* wave, Uint8** samples, Uint32* length) {
  // The samples are silence, in the format kBytesPerMs assumes; FAKE_SDL_SOUND_BYTES sets another
  // length, and so another playing time.
  const char* bytes = std::getenv("FAKE_SDL_SOUND_BYTES");
  *length = bytes ? static_cast<Uint32>(std::atol(bytes)) : 17640;
  *samples = static_cast<Uint8*>(std::calloc(*length, 1));
  wave->freq = 44100;
  wave->format = AUDIO_S16SYS;
  wave->channels = 2;
  return wave;
}

void SDL_FreeWAV(Uint8* samples) { std::free(samples); }

SDL_AudioStream* SDL_NewAudioStream(const SDL_AudioFormat, const Uint8, const int, const SDL_AudioFormat, const Uint8,
                                    const int) {
  // All streams share this count, so a new one empties the one before.
  streamBytes = 0;
  return reinterpret_cast<SDL_AudioStream*>(&stream);
}
int SDL_AudioStreamPut(SDL_AudioStream*, const void*, int length) {
  streamBytes += length;
  return 0;
}
int SDL_AudioStreamFlush(SDL_AudioStream*) { return 0; }
int SDL_AudioStreamAvailable(SDL_AudioStream*) { return streamBytes; }
// Hands out silence, at most what was put in: with 10 bytes held, a request for 4096 gives 10 and
// the next gives 0.
int SDL_AudioStreamGet(SDL_AudioStream*, void* into, int length) {
  const int given = length < streamBytes ? length : streamBytes;
  std::memset(into, 0, static_cast<std::size_t>(given));
  streamBytes -= given;
  return given;
}
void SDL_FreeAudioStream(SDL_AudioStream*) {}

}  // extern "C"
