#pragma once
#include <SDL_audio.h>

#include <vector>

#include "toolkit/Application.h"

// Plays wave files through SDL's audio device. The device is opened on the first Open and kept;
// each sound is read, converted to the device's format and queued. Errors carry SDL's own text,
// or "Unknown error code" when it has none.
class SdlAudio : public AudioOutput {
 public:
  ~SdlAudio() override;
  void Open(const std::string& path) override;
  void Play() override;
  void Close() override;
  // Bytes of the sound still waiting to be heard.
  std::size_t QueuedBytes() const;

 private:
  void OpenDevice();

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec deviceFormat_{};
  std::vector<Uint8> sound_;  // the open sound in the device's format
};
