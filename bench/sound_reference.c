// The reference for bench/click_to_sound: a small SDL program that keeps its audio device open
// in Lumio's format (44100 Hz, 16 bits, stereo, 1024-sample buffers) and, on every key press,
// cuts what plays and queues the wave given on its command line. Its window is named
// "sound reference".
//
// Usage: sound_reference WAVE
#include <SDL.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: sound_reference WAVE\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    fprintf(stderr, "sound_reference: %s\n", SDL_GetError());
    return 2;
  }
  SDL_AudioSpec wanted = {0};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &wanted, NULL, 0);
  if (device == 0) {
    fprintf(stderr, "sound_reference: %s\n", SDL_GetError());
    return 2;
  }
  SDL_AudioSpec format;
  Uint8* samples = NULL;
  Uint32 length = 0;
  if (!SDL_LoadWAV(argv[1], &format, &samples, &length)) {
    fprintf(stderr, "sound_reference: %s\n", SDL_GetError());
    return 2;
  }
  SDL_AudioCVT convert;
  SDL_BuildAudioCVT(&convert, format.format, format.channels, format.freq, AUDIO_S16SYS, 2, 44100);
  convert.len = (int)length;
  convert.buf = SDL_malloc((size_t)length * (size_t)(convert.len_mult > 0 ? convert.len_mult : 1));
  SDL_memcpy(convert.buf, samples, length);
  SDL_FreeWAV(samples);
  if (convert.needed) SDL_ConvertAudio(&convert);
  const Uint32 soundBytes = (Uint32)convert.len_cvt;

  SDL_Window* window = SDL_CreateWindow("sound reference", 0, 0, 175, 160, SDL_WINDOW_SHOWN);
  if (!window) {
    fprintf(stderr, "sound_reference: %s\n", SDL_GetError());
    return 2;
  }
  SDL_PauseAudioDevice(device, 0);
  for (SDL_Event event; SDL_WaitEvent(&event);) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
      SDL_LockAudioDevice(device);
      SDL_ClearQueuedAudio(device);
      SDL_QueueAudio(device, convert.buf, soundBytes);
      SDL_UnlockAudioDevice(device);
    }
  }
  SDL_CloseAudioDevice(device);
  SDL_Quit();
  return 0;
}
