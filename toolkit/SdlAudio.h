#pragma once
#include <SDL_audio.h>

#include <memory>
#include <vector>

#include "toolkit/Application.h"
#include "toolkit/TTimer.h"

// Plays wave files through SDL's audio device. Each sound is read, converted to the device's
// format and queued. An open SDL device runs a thread of its own even in silence, so the device
// is open only for a sound: Open opens it (its errors come there, as always), and once nothing is
// left to hear it is closed again until the next sound. Errors carry SDL's own text, or
// "Unknown error code" when it has none.
struct SdlLibrary;

class SdlAudio : public AudioOutput {
 public:
  SdlAudio();
  ~SdlAudio() override;
  void Open(const std::string& path) override;
  void Play() override;
  void Close() override;
  // Bytes of the sound still waiting to be heard.
  std::size_t QueuedBytes() const;
  // Whether the device is open, that is awake.
  bool DeviceOpen() const { return device_ != 0; }
  // Whether SDL is loaded: only while the device is awake.
  bool LibraryLoaded() const;

 private:
  void OpenDevice();
  // Reads the wave file into sound_ in the open device's format.
  void ReadSound(const std::string& path);
  void CloseDevice();
  // Closes the device once the queue has run dry; until then looks again when it should have.
  void SleepWhenSilent();

  std::unique_ptr<SdlLibrary> sdl_;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec deviceFormat_{};
  std::string path_;          // the open sound's file, empty when none is open
  std::vector<Uint8> sound_;  // its samples in the device's format, while the device is awake
  TTimer silenceCheck_;
};
