#pragma once
// The wave player: one open device at a time on the application's audio output.
#include <string>

class TMediaPlayer {
 public:
  ~TMediaPlayer();
  std::string FileName;
  // Closes an open device first (cutting its sound off), then opens the device on FileName.
  // Without a sound device the file is not touched (see Application::ReportMissingAudioDevice).
  void Open();
  // Starts playback and returns at once.
  void Play();
  void Close();

 private:
  bool open_ = false;
};
