#pragma once
// What the game and its sound helper, lumio-audio, say to each other: one message a packet on
// a SOCK_SEQPACKET socket, which the helper finds as its file descriptor kSocketFd. The first
// byte says what the message is, the rest is its argument. The game closing its end, or ending,
// tells the helper to stop the sound and leave at once.
#include <cstddef>

namespace audio_protocol {

inline constexpr int kSocketFd = 3;
inline constexpr std::size_t kMaxMessage = 65536;

// Requests of the game.
inline constexpr char kOpen = 'O';    // + a wave file's path: cut off what plays, open the device, read the file
inline constexpr char kPlay = 'P';    // start the opened sound; not answered
inline constexpr char kQueued = 'Q';  // how much is left to hear

// Answers of the helper.
inline constexpr char kOpened = 'K';    // + the device's bytes per second and the sound's bytes, in decimal
inline constexpr char kNoDevice = 'N';  // + the audio system's text: no device could be opened
inline constexpr char kBadSound = 'E';  // + the audio system's text: the device is open, the file is not a sound
inline constexpr char kQueuedBytes = 'B';  // + the bytes still waiting to be heard, in decimal

}  // namespace audio_protocol
