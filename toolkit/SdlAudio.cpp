#include "toolkit/SdlAudio.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "toolkit/AudioProtocol.h"
#include "toolkit/Errors.h"

extern char** environ;

namespace protocol = audio_protocol;

namespace {

constexpr const char* kHelperName = "lumio-audio";
constexpr int kLeaveMs = AudioHelper::kLeaveMs;

std::string SystemText(int error) { return std::strerror(error); }

// Whether the process ends within ms; false too when that cannot be watched.
bool EndsWithin(pid_t pid, int ms) {
  if (ms <= 0) return false;
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return false;
  pollfd ended{process, POLLIN, 0};
  int ready;
  do {
    ready = poll(&ended, 1, ms);
  } while (ready < 0 && errno == EINTR);
  close(process);
  return ready > 0;
}

// "exit status 2", "signal 9": how a helper ended, from its wait status.
std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

std::string NoAnswer(int timeoutMs) {
  return std::string(kHelperName) + " gave no answer within " + std::to_string(timeoutMs) + " ms";
}

std::size_t Number(std::string_view digits) {
  std::size_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// A helper started for the start sound before anything else, waiting to be taken over.
struct PreparedHelper {
  AudioHelper helper;
  std::string path;
};

std::optional<PreparedHelper>& Prepared() {
  static std::optional<PreparedHelper> prepared;
  return prepared;
}

}  // namespace

AudioHelper::AudioHelper(AudioHelper&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), socket_(std::exchange(other.socket_, -1)) {}

AudioHelper& AudioHelper::operator=(AudioHelper&& other) noexcept {
  if (this != &other) {
    Stop();
    pid_ = std::exchange(other.pid_, 0);
    socket_ = std::exchange(other.socket_, -1);
  }
  return *this;
}

std::string AudioHelper::Start(const std::string& program) {
  Stop();
  if (program.empty()) return std::string("Cannot start ") + kHelperName + ": " + SystemText(ENOENT);
  int ends[2];
  // Close-on-exec on both ends: no other program this process starts keeps the helper alive.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return std::string("Cannot start ") + kHelperName + ": " + SystemText(errno);
  }
  int theirs = ends[1];
  // dup2 onto the same number would keep close-on-exec set: move that end out of the way first.
  if (theirs == protocol::kSocketFd) {
    theirs = fcntl(ends[1], F_DUPFD_CLOEXEC, protocol::kSocketFd + 1);
    const int error = errno;
    close(ends[1]);
    if (theirs < 0) {
      close(ends[0]);
      return std::string("Cannot start ") + kHelperName + ": " + SystemText(error);
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs, protocol::kSocketFd);
  // Nothing else of this process's reaches the helper but the standard streams.
  posix_spawn_file_actions_addclosefrom_np(&actions, protocol::kSocketFd + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn, not fork: safe from a process with threads, and it reports a failed exec.
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(theirs);
  if (error != 0) {
    close(ends[0]);
    return "Cannot start " + program + ": " + SystemText(error);
  }
  pid_ = pid;
  socket_ = ends[0];
  return {};
}

bool AudioHelper::Send(std::string_view message) {
  if (socket_ < 0) return false;
  ssize_t sent;
  do {
    sent = send(socket_, message.data(), message.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(message.size());
}

std::optional<std::string> AudioHelper::Receive(int timeoutMs, bool& timedOut) {
  timedOut = false;
  if (socket_ < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd answer{socket_, POLLIN, 0};
    const int ready = poll(&answer, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::nullopt;
    if (ready == 0) {
      timedOut = true;
      return std::nullopt;
    }
    std::string message(2 * protocol::kMaxMessage, '\0');
    const ssize_t got = recv(socket_, message.data(), message.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;  // the helper has gone
    message.resize(static_cast<std::size_t>(got));
    return message;
  }
}

int AudioHelper::Stop(int graceMs) {
  if (pid_ <= 0) return 0;
  close(socket_);
  socket_ = -1;
  // The end of its socket stops the helper at once; one stuck in the sound system is killed.
  if (!EndsWithin(pid_, graceMs)) kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = 0;
  return status;
}

// Time the device may still take to play what has left the queue.
constexpr int kDeviceLatencyMs = 250;
// Asking what is left happens on the event loop: a helper that is slow to say is let go sooner.
constexpr int kQueryTimeoutMs = 1000;

SdlAudio::SdlAudio(std::string helper, int answerTimeoutMs)
    : helperProgram_(std::move(helper)),
      answerTimeoutMs_(answerTimeoutMs),
      silenceCheck_([this] { SleepWhenSilent(); }, kDeviceLatencyMs, false) {}

SdlAudio::~SdlAudio() { StopHelper(); }

std::string SdlAudio::InstalledHelper() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path beside = folder / kHelperName;
  if (std::filesystem::is_regular_file(beside, error)) return beside.string();
  return (folder / LUMIO_AUDIO_HELPER_FROM_BIN / kHelperName).lexically_normal().string();
}

pid_t SdlAudio::Prepare(const std::string& path, const std::string& helper) {
  DropPrepared();
  PreparedHelper prepared{AudioHelper(), path};
  if (path.size() >= protocol::kMaxMessage || !prepared.helper.Start(helper).empty() ||
      !prepared.helper.Send(protocol::kOpen + path)) {
    return 0;
  }
  const pid_t process = prepared.helper.Process();
  Prepared() = std::move(prepared);
  return process;
}

void SdlAudio::DropPrepared() {
  // Busy opening a sound that nobody will hear: it need not be asked to leave.
  if (Prepared()) Prepared()->helper.Stop(0);
  Prepared().reset();
}

void SdlAudio::StopHelper() {
  const bool awake = helper_.Running() || deviceOpen_;
  silenceCheck_.SetEnabled(false);
  helper_.Stop();
  deviceOpen_ = false;
  // The sound's memory left with the helper; what the start freed here goes back to the system
  // with it, rather than sitting in the heap through the silence.
  if (awake) malloc_trim(0);
}

std::string SdlAudio::AskNewHelper(const std::string& message) {
  if (std::string error = helper_.Start(helperProgram_); !error.empty()) throw ENoAudioDevice(error);
  helper_.Send(message);  // a helper that has gone already is seen at the answer
  bool timedOut = false;
  if (std::optional<std::string> answer = helper_.Receive(answerTimeoutMs_, timedOut)) return *answer;
  // A sound server that hangs must not hang the game: the helper is killed.
  const int status = helper_.Stop(timedOut ? 0 : kLeaveMs);
  throw ENoAudioDevice(timedOut ? NoAnswer(answerTimeoutMs_)
                                : std::string(kHelperName) + " ended without an answer (" + HowItEnded(status) + ")");
}

std::string SdlAudio::OpenInHelper(const std::string& path) {
  const std::string request = protocol::kOpen + path;
  bool asked = false;
  if (std::optional<PreparedHelper>& prepared = Prepared()) {
    // Only the first Open looks at the prepared helper: it is taken over for its own path.
    if (prepared->path == path && !helper_.Running()) {
      helper_ = std::move(prepared->helper);
      asked = true;
    }
    DropPrepared();
  }
  if (!asked && helper_.Running()) asked = helper_.Send(request);
  if (asked) {
    bool timedOut = false;
    if (std::optional<std::string> answer = helper_.Receive(answerTimeoutMs_, timedOut)) return *answer;
    if (timedOut) {
      helper_.Stop(0);
      throw ENoAudioDevice(NoAnswer(answerTimeoutMs_));
    }
  }
  // None runs, or the one that ran has gone since (crashed, killed): a new one.
  helper_.Stop();
  return AskNewHelper(request);
}

void SdlAudio::Open(const std::string& path) {
  path_.clear();
  silenceCheck_.SetEnabled(false);
  // Longer than any path the system can open.
  if (path.size() >= protocol::kMaxMessage) throw EMCIDeviceError(SystemText(ENAMETOOLONG));
  const std::string answer = OpenInHelper(path);
  const char kind = answer.empty() ? '\0' : answer[0];
  const std::string text = answer.empty() ? std::string() : answer.substr(1);
  // A device that cannot be opened at all is told apart from a sound that cannot be read.
  if (kind == protocol::kNoDevice || (kind != protocol::kOpened && kind != protocol::kBadSound)) {
    StopHelper();
    throw ENoAudioDevice(text.empty() ? "Unknown error code" : text);
  }
  deviceOpen_ = true;
  // A sound that is opened but never played lets the helper go again soon.
  silenceCheck_.SetInterval(kDeviceLatencyMs);
  silenceCheck_.SetEnabled(true);
  if (kind == protocol::kBadSound) throw EMCIDeviceError(text.empty() ? "Unknown error code" : text);
  TakeOpened(answer);
  path_ = path;
}

void SdlAudio::Play() {
  // A failure to start playback is not reported.
  if (path_.empty()) return;
  const std::string play(1, protocol::kPlay);
  if (!helper_.Running() || !helper_.Send(play)) {
    // Let go since the sound was opened, or gone: started again and the sound read again for it.
    StopHelper();
    std::optional<std::string> answer;
    try {
      answer = AskNewHelper(protocol::kOpen + path_);
    } catch (const EMCIDeviceError&) {
    }
    if (!answer || answer->empty() || (*answer)[0] != protocol::kOpened || !helper_.Send(play)) {
      StopHelper();
      return;
    }
    deviceOpen_ = true;
    TakeOpened(*answer);
  }
  // The sound's length says when to look: asking the helper now would wait for it to start.
  LookAgainAfter(soundBytes_);
}

void SdlAudio::TakeOpened(std::string_view answer) {
  const std::string_view numbers = answer.substr(1);
  const std::size_t space = numbers.find(' ');
  bytesPerSecond_ = Number(numbers.substr(0, space));
  soundBytes_ = space == std::string_view::npos ? 0 : Number(numbers.substr(space + 1));
}

void SdlAudio::Close() {
  path_.clear();
  StopHelper();
}

std::size_t SdlAudio::QueuedBytes() const {
  if (!helper_.Running()) return 0;
  bool timedOut = false;
  std::optional<std::string> answer;
  if (helper_.Send(std::string(1, protocol::kQueued))) {
    answer = helper_.Receive(std::min(answerTimeoutMs_, kQueryTimeoutMs), timedOut);
  }
  if (!answer || answer->empty() || (*answer)[0] != protocol::kQueuedBytes) {
    // Gone, or hanging: the device is gone with it.
    helper_.Stop(timedOut ? 0 : kLeaveMs);
    return 0;
  }
  return Number(std::string_view(*answer).substr(1));
}

void SdlAudio::SleepWhenSilent() {
  const std::size_t queued = QueuedBytes();
  if (queued == 0) {
    StopHelper();
    return;
  }
  LookAgainAfter(queued);
}

void SdlAudio::LookAgainAfter(std::size_t queued) {
  const int remainingMs = static_cast<int>(queued * 1000 / std::max<std::size_t>(1, bytesPerSecond_));
  silenceCheck_.SetEnabled(false);
  silenceCheck_.SetInterval(remainingMs + kDeviceLatencyMs);
  silenceCheck_.SetEnabled(true);
}
