#pragma once
// What the game and its sound helper, lumio-audio, say to each other: one message a packet on
// a SOCK_SEQPACKET socket, which the helper finds as its file descriptor kSocketFd. The first
// byte says what the message is, the rest is its argument. The game never waits for an answer:
// it reads them from its event loop. The game closing its end, or ending, tells the helper to
// stop the sound and leave at once.
#include <cstddef>

namespace audio_protocol {

inline constexpr int kSocketFd = 3;
inline constexpr std::size_t kMaxMessage = 65536;

// Requests of the game.
inline constexpr char kWarmUp = 'W';  // load the audio system and start it; answered
inline constexpr char kPlay = 'S';    // + a wave file's path: cut off what plays, play the file; answered
inline constexpr char kCut = 'C';     // cut off what plays; not answered

// Answers of the helper, one to each request that is answered, in order.
inline constexpr char kPlaying = 'K';   // + the device's bytes per second and the sound's bytes, in decimal
inline constexpr char kNoDevice = 'N';  // + the audio system's text: no device could be opened
inline constexpr char kBadSound = 'E';  // + the audio system's text: the file could not be played

// The device's format: that of Lumio's own sounds, so that they need no conversion.
inline constexpr int kRate = 44100;
inline constexpr int kChannels = 2;
inline constexpr int kBytesPerSecond = kRate * kChannels * 2;

// Set to 1 in the environment, the helper's libraries may write to the terminal (the sound
// system's own complaints); otherwise they are silenced.
inline constexpr const char* kDebugVariable = "LUMIO_AUDIO_DEBUG";

}  // namespace audio_protocol
