/*
 * Plays a wave file on the application's audio output, with open_ true only between a successful
 * Open and the next Close; otherwise Play and Close do nothing.
 */
#include "toolkit/TMediaPlayer.h"

#include "toolkit/Application.h"
#include "files/Errors.h"

TMediaPlayer::~TMediaPlayer() { Close(); }

void TMediaPlayer::Open() {
  Close();
  if (App().AudioDeviceMissing()) return;
  try {
    App().GetAudio().Open(FileName);
  } catch (const ENoAudioDevice& error) {
    // Other exceptions go on to the caller, with open_ still false.
    App().ReportMissingAudioDevice(error);
    return;
  }
  open_ = true;
}

void TMediaPlayer::Play() {
  if (open_) App().GetAudio().Play();
}

void TMediaPlayer::Close() {
  if (!open_) return;
  open_ = false;
  App().GetAudio().Close();
}
