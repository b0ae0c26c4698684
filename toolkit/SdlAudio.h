#pragma once
#include "toolkit/Application.h"

struct Mix_Chunk;

// Plays wave files through SDL2_mixer. The device is opened on the first Open and kept;
// errors carry SDL's own text, or "Unknown error code" when it has none.
class SdlAudio : public AudioOutput {
 public:
  ~SdlAudio() override;
  void Open(const std::string& path) override;
  void Play() override;
  void Close() override;

 private:
  bool deviceOpen_ = false;
  Mix_Chunk* chunk_ = nullptr;
};
