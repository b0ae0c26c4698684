#pragma once
// What the handlers show, say and play to the player: the baby's strip, the banner's text and
// the sounds, all through the main window; pictures and sounds named by the catalogue.
#include "assets/Catalogue.h"
#include "toolkit/Text.h"

// WorkDir, "/" and the asset's file name ("/4013.bmp"), cut at 255 bytes.
Text AssetPath(Picture picture);
Text AssetPath(PlayButtonGlyph glyph);
Text AssetPath(Sound sound);
// Loads the strip into the baby animation in place and sets it playing.
void ShowPicture(Picture picture);
// Replaces the banner text; the banner starts scrolling it anew.
void Say(const Text& text);
// Plays a wave file when the sound is on; an earlier sound is cut off.
void PlaySound(Sound sound);
// The same without looking at SoundOn (the start sound).
void PlaySoundAlways(Sound sound);
