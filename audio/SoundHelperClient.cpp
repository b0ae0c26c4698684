#include "audio/SoundHelperClient.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/AudioProtocol.h"

extern char** environ;

namespace protocol = audio_protocol;

namespace {

std::string SystemText(int error) { return std::strerror(error); }

// The environment helpers are started with, once kept.
struct KeptEnvironment {
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

std::optional<KeptEnvironment>& Kept() {
  static std::optional<KeptEnvironment> kept;
  return kept;
}

char** EnvironmentForHelpers() { return Kept() ? Kept()->pointers.data() : environ; }

// The helpers that run, for EndEveryHelper: plain atomics, so that a signal handler may read them.
constexpr std::size_t kMostHelpers = 64;
std::atomic<pid_t> running[kMostHelpers];

void Started(pid_t pid) {
  for (std::atomic<pid_t>& slot : running) {
    pid_t none = 0;
    if (slot.compare_exchange_strong(none, pid)) return;
  }
}

void Ended(pid_t pid) {
  for (std::atomic<pid_t>& slot : running) {
    pid_t ended = pid;
    if (slot.compare_exchange_strong(ended, 0)) return;
  }
}

void KillWithGroup(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

}  // namespace

SoundHelperClient::SoundHelperClient(SoundHelperClient&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      socket_(std::exchange(other.socket_, -1)) {}

SoundHelperClient& SoundHelperClient::operator=(SoundHelperClient&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, 0);
    pidfd_ = std::exchange(other.pidfd_, -1);
    socket_ = std::exchange(other.socket_, -1);
  }
  return *this;
}

std::string SoundHelperClient::Start(const std::string& program) {
  Kill();
  if (program.empty()) return std::string("Cannot start ") + kProgramName + ": " + SystemText(ENOENT);
  int ends[2];
  // Close-on-exec on both ends: no other program this process starts keeps the helper alive.
  // The game's end never blocks: it is read when the event loop says it is readable.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return std::string("Cannot start ") + kProgramName + ": " + SystemText(errno);
  }
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  int theirs = ends[1];
  // dup2 onto the same number would keep close-on-exec set: move that end out of the way first.
  if (theirs == protocol::kSocketFd) {
    theirs = fcntl(ends[1], F_DUPFD_CLOEXEC, protocol::kSocketFd + 1);
    const int error = errno;
    close(ends[1]);
    if (theirs < 0) {
      close(ends[0]);
      return std::string("Cannot start ") + kProgramName + ": " + SystemText(error);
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
  // A group of its own, which is ended with it.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn, not fork: safe from a process with threads, and it reports a failed exec.
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, EnvironmentForHelpers());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(theirs);
  if (error != 0) {
    close(ends[0]);
    return "Cannot start " + program + ": " + SystemText(error);
  }
  pid_ = pid;
  Started(pid);
  socket_ = ends[0];
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd_ >= 0) fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
  return {};
}

bool SoundHelperClient::Send(std::string_view message) {
  if (socket_ < 0) return false;
  ssize_t sent;
  do {
    sent = send(socket_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  if (sent >= 0) return true;
  return errno == EAGAIN || errno == EWOULDBLOCK;
}

SoundHelperClient::Received SoundHelperClient::Receive(std::string& message) {
  if (socket_ < 0) return Received::Gone;
  // One buffer for every answer, never cleared: an answer is a few bytes, the buffer 64 KB.
  static thread_local std::unique_ptr<char[]> buffer(new char[protocol::kMaxMessage]);
  ssize_t got;
  do {
    got = recv(socket_, buffer.get(), protocol::kMaxMessage, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::Nothing;
  if (got <= 0) return Received::Gone;
  message.assign(buffer.get(), static_cast<std::size_t>(got));
  return Received::Message;
}

void SoundHelperClient::CloseSocket() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

int SoundHelperClient::Reap() {
  if (pid_ <= 0) return 0;
  // Seen ended but not yet reaped, its number cannot be taken by another process: what it
  // started is ended before it is reaped.
  siginfo_t info{};
  int waited;
  do {
    waited = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0 && info.si_pid == 0) return -1;
  if (waited == 0) kill(-pid_, SIGKILL);
  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(pid_, &status, WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == 0) return -1;
  Ended(pid_);
  pid_ = 0;
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  CloseSocket();
  return reaped < 0 ? 0 : status;
}

void SoundHelperClient::Kill() {
  CloseSocket();
  if (pid_ <= 0) return;
  KillWithGroup(pid_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  Ended(pid_);
  pid_ = 0;
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
}

void SoundHelperClient::KillGroup() const { KillWithGroup(pid_); }

void SoundHelperClient::EndEveryHelper() {
  for (std::atomic<pid_t>& slot : running) KillWithGroup(slot.load());
}

std::string SoundHelperClient::InstalledProgram() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path beside = folder / kProgramName;
  if (std::filesystem::is_regular_file(beside, error)) return beside.string();
  return (folder / LUMIO_AUDIO_HELPER_FROM_BIN / kProgramName).lexically_normal().string();
}

void SoundHelperClient::KeepEnvironment() {
  KeptEnvironment kept;
  for (char** entry = environ; *entry; ++entry) kept.strings.emplace_back(*entry);
  for (std::string& entry : kept.strings) kept.pointers.push_back(entry.data());
  kept.pointers.push_back(nullptr);
  Kept() = std::move(kept);
}
