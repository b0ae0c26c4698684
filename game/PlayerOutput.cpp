/*
 * Turns catalogue entries into paths under BabyState.WorkDir and hands them to Form1's animation
 * and media player, so Form1 must exist before anything is shown, said or played.
 */
#include "game/PlayerOutput.h"

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "toolkit/Bitmap.h"

namespace {

Text InWorkDir(const std::string& fileName) { return BabyState.WorkDir + Text("/" + fileName); }

}  // namespace

Text AssetPath(Picture picture) { return InWorkDir(FileName(picture)); }
Text AssetPath(PlayButtonGlyph glyph) { return InWorkDir(FileName(glyph)); }
Text AssetPath(Sound sound) { return InWorkDir(FileName(sound)); }

void ShowPicture(Picture picture) {
  Form1->Animated1->BitMap() = LoadBitmapFile(AssetPath(picture).Bytes());
  // A guess in a game leaves the strip stopped, so the new picture has to be started again.
  Form1->Animated1->SetPlay(true);
}

void Say(const Text& text) { Form1->Banner1->SetScrollText(text); }

void PlaySoundAlways(Sound sound) {
  Form1->MediaPlayer1.FileName = AssetPath(sound).Bytes();
  Form1->MediaPlayer1.Open();
  Form1->MediaPlayer1.Play();
}

void PlaySound(Sound sound) {
  if (!BabyState.SoundOn) return;
  PlaySoundAlways(sound);
}
