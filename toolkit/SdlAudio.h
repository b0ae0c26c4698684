#pragma once
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/Application.h"
#include "toolkit/TTimer.h"

// A running sound helper (lumio-audio) and the game's end of the socket to it.
class AudioHelper {
 public:
  AudioHelper() = default;
  AudioHelper(AudioHelper&& other) noexcept;
  AudioHelper& operator=(AudioHelper&& other) noexcept;
  ~AudioHelper() { Stop(); }

  // Starts program with the other end of a new socket; empty when it runs, else the system's text.
  std::string Start(const std::string& program);
  bool Running() const { return pid_ > 0; }
  pid_t Process() const { return pid_; }
  // False when the helper has gone.
  bool Send(std::string_view message);
  // The next message; none when the helper has gone or, with timedOut set, gave no answer in time.
  std::optional<std::string> Receive(int timeoutMs, bool& timedOut);
  // Closes the socket, which stops the sound and the helper at once, and reaps the helper; one
  // that has not left within graceMs is killed. The helper's wait status, 0 when none ran.
  int Stop(int graceMs = kLeaveMs);

  // Time a helper may take to leave once its socket is closed: it only has to close the device.
  static constexpr int kLeaveMs = 500;

 private:
  pid_t pid_ = 0;
  int socket_ = -1;
};

// Plays wave files through SDL's audio device, which lives in the sound helper: SDL never enters
// this process. The helper runs only while a sound is to be heard, as an open SDL device runs a
// thread of its own even in silence: Open starts it (its errors come there, as always), and once
// nothing is left to hear it is let go until the next sound. Errors carry SDL's own text, or
// "Unknown error code" when it has none; a helper that cannot be started, or does not answer, is
// a device that cannot be opened.
class SdlAudio : public AudioOutput {
 public:
  // helper: the lumio-audio to run, by default the one installed with this executable.
  explicit SdlAudio(std::string helper = InstalledHelper(), int answerTimeoutMs = kAnswerTimeoutMs);
  ~SdlAudio() override;
  void Open(const std::string& path) override;
  void Play() override;
  void Close() override;
  // Bytes of the sound still waiting to be heard.
  std::size_t QueuedBytes() const;
  // Whether the helper runs with an open device, that is awake.
  bool DeviceOpen() const { return helper_.Running() && deviceOpen_; }
  // Whether SDL is loaded anywhere for us: only while the helper runs.
  bool LibraryLoaded() const { return helper_.Running(); }
  // The helper's process, 0 when none runs.
  pid_t HelperProcess() const { return helper_.Process(); }

  // The helper beside this executable in the build tree, else where it is installed.
  static std::string InstalledHelper();
  // Starts a helper and opens path in it at once, so that the device gets ready while the rest
  // of the program starts. The first Open of exactly this path takes it over; the first Open of
  // another path lets it go. Returns the helper's process, 0 when it could not be started (the
  // Open then starts one itself and reports why not).
  static pid_t Prepare(const std::string& path, const std::string& helper = InstalledHelper());
  // Lets a prepared helper go that no Open took over.
  static void DropPrepared();

  static constexpr int kAnswerTimeoutMs = 5000;

 private:
  // Asks the helper, starting one when none runs, to open path; the helper's answer.
  std::string OpenInHelper(const std::string& path);
  // Starts a helper and asks it; its answer. Raises ENoAudioDevice when there is none.
  std::string AskNewHelper(const std::string& message);
  void StopHelper();
  // Takes the device's rate and the sound's length from the helper's answer to an open.
  void TakeOpened(std::string_view answer);
  // Lets the helper go once the queue has run dry; until then looks again when it should have.
  void SleepWhenSilent();
  // Looks again once queued bytes should have been heard.
  void LookAgainAfter(std::size_t queued);

  std::string helperProgram_;
  int answerTimeoutMs_;
  mutable AudioHelper helper_;
  bool deviceOpen_ = false;
  std::size_t bytesPerSecond_ = 0;
  std::size_t soundBytes_ = 0;  // the open sound's length in the device's format
  std::string path_;  // the open sound's file, empty when none is open
  TTimer silenceCheck_;
};
