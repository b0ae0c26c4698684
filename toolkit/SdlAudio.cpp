#include "toolkit/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "toolkit/Errors.h"

namespace {

[[noreturn]] void RaiseDeviceError() {
  std::string text = SDL_GetError();
  throw EMCIDeviceError(text.empty() ? "Unknown error code" : text);
}

}  // namespace

SdlAudio::~SdlAudio() {
  Close();
  if (deviceOpen_) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudio::Open(const std::string& path) {
  Close();
  SDL_ClearError();
  if (!deviceOpen_) {
    // SDL would turn SIGINT and SIGTERM into events that nobody reads, and the program would not stop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) RaiseDeviceError();
    if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
      std::string text = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      throw EMCIDeviceError(text.empty() ? "Unknown error code" : text);
    }
    deviceOpen_ = true;
  }
  // Opening the file first gives SDL's real reason when it is missing.
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) RaiseDeviceError();
  chunk_ = Mix_LoadWAV_RW(file, 1);
  if (!chunk_) RaiseDeviceError();
}

void SdlAudio::Play() {
  // A failure to start playback is not reported.
  if (chunk_) Mix_PlayChannel(0, chunk_, 0);
}

void SdlAudio::Close() {
  if (!chunk_) return;
  Mix_HaltChannel(0);
  Mix_FreeChunk(chunk_);
  chunk_ = nullptr;
}
