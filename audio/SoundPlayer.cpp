#include "audio/SoundPlayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <QLoggingCategory>

#include "audio/AudioProtocol.h"
#include "files/Errors.h"

namespace protocol = audio_protocol;

namespace {

std::string SystemText(int error) { return std::strerror(error); }

// "exit status 2", "signal 9": how a helper ended, from its wait status.
std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

// A helper's numbers are taken as no more than these before anything is computed from them: a
// helper that is broken (or not ours) cannot make the game's arithmetic overflow.
constexpr std::uint64_t kMostBytesPerSecond = std::uint64_t{1} << 32;
constexpr std::uint64_t kMostSoundBytes = std::uint64_t{1} << 40;
constexpr std::uint64_t kLongestSoundMs = 3'600'000;

// Decimal digits as a number no greater than most; what is not a number is 0.
std::uint64_t Number(std::string_view digits, std::uint64_t most) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) return most;
  return std::min(value, most);
}

// A helper started before the event loop, waiting to be taken over.
std::optional<SoundHelperClient>& Prepared() {
  static std::optional<SoundHelperClient> prepared;
  return prepared;
}

std::uint32_t Little32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t Little16(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// Whether SDL plays samples of this kind: plain and floating-point PCM, its two ADPCM forms, A-law and mu-law.
bool Playable(std::uint16_t tag, std::uint16_t bits) {
  switch (tag) {
    case 1:  // PCM
      return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case 3:  // IEEE float
      return bits == 32 || bits == 64;
    case 2:     // Microsoft ADPCM
    case 0x11:  // IMA ADPCM
      return bits == 4;
    case 6:  // A-law
    case 7:  // mu-law
      return bits == 8;
    default: return false;
  }
}

}  // namespace

SoundPlayer::SoundPlayer(SoundPlayerHost host, std::string helper, int answerTimeoutMs, int lingerMs)
    : host_(std::move(host)),
      helperProgram_(std::move(helper)),
      answerTimeoutMs_(answerTimeoutMs),
      lingerMs_(lingerMs),
      answerTimer_([this] { NoAnswer(); }, answerTimeoutMs, false),
      lingerTimer_([this] { LetGo(false); }, lingerMs, false) {}

// The program ends: every helper goes at once, which stops its sound.
SoundPlayer::~SoundPlayer() {
  socketWatch_.reset();
  processWatch_.reset();
  helper_.Kill();
  for (Leaving& leaving : leaving_) {
    leaving.watch.reset();
    leaving.helper.Kill();
  }
}

pid_t SoundPlayer::Prepare(const std::string& helper) {
  DropPrepared();
  SoundHelperClient prepared;
  if (!prepared.Start(helper).empty() || !prepared.Send(std::string(1, protocol::kWarmUp))) return 0;
  const pid_t process = prepared.Process();
  Prepared() = std::move(prepared);
  return process;
}

void SoundPlayer::DropPrepared() { Prepared().reset(); }

void SoundPlayer::CheckWave(const std::string& path) {
  if (path.size() >= protocol::kMaxMessage)
    throw EMCIDeviceError("Couldn't open " + path + ": " + SystemText(ENAMETOOLONG));
  // Not blocking: a FIFO or a device in the file's place must not hold the handler.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file < 0) throw EMCIDeviceError("Couldn't open " + path + ": " + SystemText(errno));
  struct stat info {};
  if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(file);
    throw EMCIDeviceError(path + " is not an ordinary file");
  }
  // The headers lie before the samples; a few kilobytes hold them in any file SDL reads.
  std::vector<unsigned char> head(65536);
  ssize_t got;
  do {
    got = pread(file, head.data(), head.size(), 0);
  } while (got < 0 && errno == EINTR);
  const int readError = errno;
  close(file);
  if (got < 0) throw EMCIDeviceError("Couldn't read " + path + ": " + SystemText(readError));
  head.resize(static_cast<std::size_t>(got));
  if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
    throw EMCIDeviceError(path + " is not a wave file");
  }
  bool format = false;
  for (std::size_t at = 12; at + 8 <= head.size();) {
    const unsigned char* chunk = head.data() + at;
    const std::uint32_t size = Little32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || at + 8 + 16 > head.size()) throw EMCIDeviceError(path + " has a broken wave format");
      std::uint16_t tag = Little16(chunk + 8);
      const std::uint16_t channels = Little16(chunk + 10);
      const std::uint32_t rate = Little32(chunk + 12);
      const std::uint16_t bits = Little16(chunk + 22);
      // An extensible format names its real one in the first two bytes of its sub-format.
      if (tag == 0xFFFE && size >= 40 && at + 8 + 26 <= head.size()) tag = Little16(chunk + 8 + 24);
      if (!Playable(tag, bits)) {
        throw EMCIDeviceError(path + " holds sound in a form that cannot be played (format " + std::to_string(tag) +
                              ", " + std::to_string(bits) + " bits)");
      }
      if (channels < 1 || channels > 8 || rate == 0) {
        throw EMCIDeviceError(path + " has a broken wave format (" + std::to_string(channels) + " channels, " +
                              std::to_string(rate) + " Hz)");
      }
      format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) throw EMCIDeviceError(path + " has its sound before its format");
      return;
    }
    // Chunks are padded to an even length.
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  throw EMCIDeviceError(path + (format ? " holds no sound" : " has no wave format"));
}

// The player is told once a run; each cause leaves a trace for a developer
// (QT_LOGGING_RULES="lumio.audio.info=true").
Q_LOGGING_CATEGORY(lumioAudio, "lumio.audio", QtWarningMsg)

void SoundPlayer::Report(const std::string& text) {
  qCInfo(lumioAudio, "no sound device: %s", text.c_str());
  host_.reportMissing(ENoAudioDevice(text));
}

bool SoundPlayer::EnsureHelper() {
  if (helper_.Running()) return true;
  if (Prepared()) {
    // Its answer to the warm-up is still owed, or waits on the socket.
    helper_ = std::move(*Prepared());
    Prepared().reset();
    awaiting_ = 1;
  } else if (std::string error = helper_.Start(helperProgram_); !error.empty()) {
    Report(error);
    return false;
  } else {
    awaiting_ = 0;
  }
  Watch();
  if (awaiting_ > 0) {
    answerTimer_.SetEnabled(false);
    answerTimer_.SetEnabled(true);
  }
  return true;
}

void SoundPlayer::Watch() {
  Scheduler& scheduler = host_.scheduler();
  socketWatch_ = scheduler.WatchReadable(helper_.SocketFd(), [this] { host_.dispatch([this] { ReadAnswers(); }); });
  processWatch_.reset();
  if (helper_.ProcessFd() >= 0) {
    processWatch_ = scheduler.WatchReadable(helper_.ProcessFd(), [this] { host_.dispatch([this] { HelperEnded(); }); });
  }
}

void SoundPlayer::Cut() {
  if (mayPlay_ && helper_.Running()) helper_.Send(std::string(1, protocol::kCut));
  mayPlay_ = false;
}

void SoundPlayer::Open(const std::string& path) {
  path_.clear();
  // An earlier sound is cut off first, also when this file turns out not to play.
  Cut();
  CheckWave(path);
  path_ = path;
}

void SoundPlayer::Play() {
  // A failure to start playback is not reported.
  if (path_.empty()) return;
  const bool wasRunning = helper_.Running();
  if (!EnsureHelper()) return;
  const std::string request = protocol::kPlay + path_;
  if (!helper_.Send(request) && wasRunning) {
    // Gone since the last sound (crashed, killed): its end is seen by its watch; a new one plays.
    LetGo(false);
    if (!EnsureHelper()) return;
    helper_.Send(request);
  }
  // A new helper already gone still owes this answer: its end, seen from the event loop, is
  // reported with how it ended, instead of a new one being started at every sound.
  mayPlay_ = true;
  lingerTimer_.SetEnabled(false);
  if (awaiting_++ == 0) answerTimer_.SetEnabled(true);
}

void SoundPlayer::Close() {
  path_.clear();
  Cut();
}

void SoundPlayer::ReadAnswers() {
  // A few at a time: a helper that floods answers gets no more of the event loop than that,
  // and the rest wait for the next turn.
  for (int answers = 0; answers < kAnswersPerTurn; ++answers) {
    std::string answer;
    switch (helper_.Receive(answer)) {
      case SoundHelperClient::Received::Message:
        Answered(answer);
        if (!helper_.Running()) return;
        break;
      case SoundHelperClient::Received::Nothing: return;
      case SoundHelperClient::Received::Gone:
        // What it still owed is told once the process is reaped, with how it ended.
        socketWatch_.reset();
        helper_.CloseSocket();
        if (helper_.ProcessFd() < 0) HelperEnded();
        return;
    }
  }
}

void SoundPlayer::Answered(const std::string& answer) {
  if (awaiting_ > 0) --awaiting_;
  answerTimer_.SetEnabled(false);
  if (awaiting_ > 0) answerTimer_.SetEnabled(true);
  const char kind = answer.empty() ? '\0' : answer[0];
  const std::string text = answer.empty() ? std::string() : answer.substr(1);
  if (kind == protocol::kPlaying) {
    const std::size_t space = text.find(' ');
    const std::uint64_t bytesPerSecond = std::max<std::uint64_t>(1, Number(text.substr(0, space), kMostBytesPerSecond));
    const std::uint64_t bytes = space == std::string::npos ? 0 : Number(text.substr(space + 1), kMostSoundBytes);
    if (bytes > 0) ++soundsStarted_;
    Linger(static_cast<int>(std::min(bytes * 1000 / bytesPerSecond, kLongestSoundMs)));
  } else if (kind == protocol::kNoDevice) {
    Report(text.empty() ? "Unknown error code" : text);
    LetGo(false);
  } else if (awaiting_ == 0) {
    // The file changed since Open checked it: not reported, as any failure to start playing.
    Linger(0);
  }
}

void SoundPlayer::Linger(int soundMs) {
  if (awaiting_ > 0) return;
  lingerTimer_.SetEnabled(false);
  lingerTimer_.SetInterval(soundMs + lingerMs_);
  lingerTimer_.SetEnabled(true);
}

void SoundPlayer::HelperEnded() {
  const int status = helper_.Reap();
  if (status < 0) return;
  socketWatch_.reset();
  processWatch_.reset();
  answerTimer_.SetEnabled(false);
  lingerTimer_.SetEnabled(false);
  mayPlay_ = false;
  // A helper that ends mid-sound takes only its sound along; one that owed an answer is a
  // device that cannot be opened.
  if (std::exchange(awaiting_, 0) > 0) {
    Report(std::string(SoundHelperClient::kProgramName) + " ended without an answer (" + HowItEnded(status) + ")");
  }
}

void SoundPlayer::NoAnswer() {
  if (awaiting_ == 0 || !helper_.Running()) return;
  awaiting_ = 0;
  // A sound system that hangs must not hang the game: the helper is killed.
  LetGo(true);
  Report(std::string(SoundHelperClient::kProgramName) + " gave no answer within " + std::to_string(answerTimeoutMs_) +
         " ms");
}

void SoundPlayer::LetGo(bool kill) {
  answerTimer_.SetEnabled(false);
  lingerTimer_.SetEnabled(false);
  socketWatch_.reset();
  processWatch_.reset();
  awaiting_ = 0;
  mayPlay_ = false;
  if (!helper_.Running()) return;
  helper_.CloseSocket();
  if (kill) helper_.KillGroup();
  leaving_.push_back({std::move(helper_), nullptr, nullptr});
  Leaving* leaving = &leaving_.back();
  if (leaving->helper.Reap() >= 0) {
    leaving_.pop_back();
    return;
  }
  Scheduler& scheduler = host_.scheduler();
  if (leaving->helper.ProcessFd() >= 0) {
    leaving->watch = scheduler.WatchReadable(leaving->helper.ProcessFd(),
                                             [this, leaving] { host_.dispatch([this, leaving] { Reaped(leaving); }); });
  }
  // One stuck in the sound system, or stopped, is killed; without a pidfd this is also when it is reaped.
  leaving->deadline = std::make_unique<TTimer>(
      [this, leaving] {
        leaving->helper.KillGroup();
        leaving->deadline->SetInterval(50);
        Reaped(leaving);
      },
      kLeaveMs, true);
}

void SoundPlayer::Reaped(Leaving* leaving) {
  if (leaving->helper.Reap() < 0) return;
  leaving_.remove_if([leaving](const Leaving& each) { return &each == leaving; });
}

namespace {

// The application's own scheduler, event loop and report to the player.
SoundPlayerHost ApplicationSoundPlayerHost() {
  return {[]() -> Scheduler& { return App().GetScheduler(); },
          [](const std::function<void()>& handler) { App().Dispatch(handler); },
          [](const Exception& error) { App().ReportMissingAudioDevice(error); }};
}

}  // namespace

void UseSoundPlayer() {
  App().SetAudioSystem({[] { return std::make_unique<SoundPlayer>(ApplicationSoundPlayerHost()); },
                        [] { SoundPlayer::Prepare(); }, [] { SoundPlayer::DropPrepared(); }});
}
