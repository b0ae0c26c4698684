#include "toolkit/TMediaPlayer.h"

#include "toolkit/Application.h"

TMediaPlayer::~TMediaPlayer() { Close(); }

void TMediaPlayer::Open() {
  Close();
  App().GetAudio().Open(FileName);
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
