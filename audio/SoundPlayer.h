#pragma once
// The game's wave-audio device: sounds played by the sound helper, never waited for.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "toolkit/Application.h"
#include "audio/SoundHelperClient.h"
#include "toolkit/TTimer.h"

// Plays wave files through SDL's audio device, which lives in the sound helper: SDL never enters
// this process, and the event loop never waits for the helper. Open checks the file here, so that
// a missing or broken wave fails its handler at once; Play hands it to the helper and returns.
// What the helper answers, or that it gives no answer, ends or hangs, comes through the event
// loop: a device that cannot be opened, or a helper that cannot be started or gives no answer,
// is reported once (through the host's reportMissing) and the run goes on in silence.
// A running helper is kept for the next sound, which cuts what plays; once lingerMs have passed
// with nothing to hear it is let go.
// What the player needs of the program around it, handed in so that it stands on no global.
struct SoundPlayerHost {
  // Asked at each use, so that a scheduler set later is the one watched on.
  std::function<Scheduler&()> scheduler;
  // Runs a handler the way the event loop runs every handler.
  std::function<void(const std::function<void()>&)> dispatch;
  // Tells the player, once a run, that the game goes on in silence.
  std::function<void(const Exception&)> reportMissing;
};

class SoundPlayer : public AudioOutput {
 public:
  // helper: the lumio-audio to run, by default the one installed with this executable.
  explicit SoundPlayer(SoundPlayerHost host, std::string helper = SoundHelperClient::InstalledProgram(),
                       int answerTimeoutMs = kAnswerTimeoutMs, int lingerMs = kLingerMs);
  ~SoundPlayer() override;
  void Open(const std::string& path) override;
  void Play() override;
  void Close() override;

  // The helper's process, 0 when none runs.
  pid_t HelperProcess() const { return helper_.Process(); }
  // Whether an answer of the helper is awaited.
  bool AwaitingAnswer() const { return awaiting_ > 0; }
  // Sounds the helper has said it plays, since this was made.
  int SoundsStarted() const { return soundsStarted_; }
  // Helpers let go whose end has not been seen yet.
  std::size_t HelpersLeaving() const { return leaving_.size(); }

  // Raises EMCIDeviceError, with the file's name and what is wrong, unless path is a wave file
  // the helper can play. Reads only the file's headers, and never blocks on what is not a file.
  static void CheckWave(const std::string& path);

  // Starts a helper that loads the audio system and starts it while the rest of the
  // program starts; the first Play takes it over. Safe on another thread before the event loop
  // runs. Returns the helper's process, 0 when it could not be started (Play then starts one).
  static pid_t Prepare(const std::string& helper = SoundHelperClient::InstalledProgram());
  // Lets a prepared helper go that no Play took over.
  static void DropPrepared();

  static constexpr int kAnswerTimeoutMs = 5000;
  // A helper keeps its audio system loaded this long after the last sound, ready for the next.
  static constexpr int kLingerMs = 60000;
  // Time a helper that was let go may take to leave before it is killed.
  static constexpr int kLeaveMs = 500;
  // Answers read at most each time the event loop finds the socket readable.
  static constexpr int kAnswersPerTurn = 8;

 private:
  struct Leaving {
    SoundHelperClient helper;
    std::unique_ptr<DescriptorWatch> watch;
    std::unique_ptr<TTimer> deadline;
  };

  // Starts (or takes over) a helper; false, with the reason reported, when none could be started.
  bool EnsureHelper();
  void Watch();
  void Cut();
  void ReadAnswers();
  void Answered(const std::string& answer);
  void HelperEnded();
  void NoAnswer();
  void Linger(int soundMs);
  // Lets the running helper go: killed at once when it hangs, else given kLeaveMs to leave.
  void LetGo(bool kill);
  void Reaped(Leaving* leaving);
  void Report(const std::string& text);

  SoundPlayerHost host_;
  std::string helperProgram_;
  int answerTimeoutMs_;
  int lingerMs_;
  SoundHelperClient helper_;
  std::unique_ptr<DescriptorWatch> socketWatch_;
  std::unique_ptr<DescriptorWatch> processWatch_;
  int awaiting_ = 0;      // answers the running helper still owes
  bool mayPlay_ = false;  // a sound was asked for and not cut since
  int soundsStarted_ = 0;
  std::string path_;  // the open sound's file, empty when none is open
  TTimer answerTimer_;
  TTimer lingerTimer_;
  std::list<Leaving> leaving_;
};

// Makes the helper's player the application's sound system (Application::SetAudioSystem).
void UseSoundPlayer();
